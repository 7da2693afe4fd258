#pragma once

#include "platform/ui/Ui.h"
#include "sensor/model/CodeModule.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The sensor project file (.spj): text, one item a line, 50 lines of sensor properties and point
// count, then four lines per reference point. Written in UTF-8; read as UTF-8, or as GBK (the code
// page of files made on Chinese Windows) when it is not UTF-8.

// The whole file of a project: its sensor definition and the rows 1..n of its table, n being its
// last used row.
QByteArray SensorProjectFileText(const SensorProj& proj, const RefTable& table);

// Reads a project file's text into proj and table (rows 1..500, ordered and compacted). The input
// scale is taken from the input unit. False when the text is not a whole project file: too short,
// a point count outside 0..500, or an item that is not a number of its field's range.
bool ReadSensorProjectText(const QByteArray& bytes, SensorProj& proj, RefTable& table);

// The text of a file's bytes: UTF-8 when they are UTF-8, else GBK.
QString DecodeProjectText(const QByteArray& bytes);
// A text file's bytes without the UTF-8 byte-order mark that some programs write before the text
// (spreadsheets saving "CSV UTF-8", editors saving UTF-8 "with BOM").
QByteArrayView WithoutByteOrderMark(QByteArrayView bytes);

// The file-name field of the main window's file dialog for projects, kept from one use to the
// next unless a command empties it.
QString& ProjectDialogFileName();

// The folder every file dialog of the program opens in: that of the file last chosen in one, kept
// in the settings store, or the user's documents folder while there is none or it is gone.
QString FileDialogFolder();
enum class FileDialogKind { Open, Save };
// Shows the open or save dialog of the request in that folder and keeps the folder of the file
// chosen for the next one. Empty when cancelled.
QString AskFileName(platform::ui::FileDialogRequest request, FileDialogKind kind);

// True when a normal file (not a folder) exists at the path.
bool PathExists(const QString& path);

// The file name without its folder and without everything from its first point on.
QString ProjectBaseName(const QString& path);

// Saves a slot's project, asking for a file when it has none. False when it was not saved:
// cancelled, refused or failed (the failure shown).
bool SaveProject(int slot);
// Writes a copy of a slot's project to a file the user chooses; the project keeps its own file.
// False as for SaveProject.
bool SaveProjectAs(int slot);
// Lets the user choose a project file and opens it in the first free slot.
void OpenProject();

// The work of the File commands on the active project.
void FileOpenCommand();
void FileSaveCommand();
void FileSaveAsCommand();
void FileSaveAllCommand();
