#pragma once

// The .mpj project file, one packed little-endian record of the whole project, and the two
// configuration images a project can be exported as: .clt (datalog settings) and .cst (scan
// tables). Files written by the Windows program open here and the other way round.

#include "logger/core/DataDefine.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <functional>

constexpr std::size_t ProjectFileSize = 20601;
constexpr std::size_t ScanTransferFileSize = 16501;
inline constexpr char ProjectFileMarker[] = "asdfsfljsldfjsohhgfd";

struct ProjectFileRecord {
    std::uint8_t ProjectType = 0;
    DataLogConfigRecord DataLog;
    SaveConfig DataLogSave;
    ScanRunConfigRecord ScanRun;
    SaveConfig ScanSave;
    TaskCountTable TaskCount{};
    TaskTable Tasks;
};

QByteArray EncodeProjectFile(const ProjectFileRecord& record);
// False for bytes that are no sound project: wrong size or marker, or a code, count or interval
// that the program could not have written for the part of the project the file holds.
bool DecodeProjectFile(const QByteArray& bytes, ProjectFileRecord& record);

// Writes the project (.mpj) or one of its images (.clt, .cst), chosen by the path's ending in any
// case. The old file stays whole until the new one is complete. False, with nothing shown, when
// the ending is none of the three or the file could not be written.
bool WriteProjectFile(const QString& path);
// Writes record as the .mpj file at path, the old file staying whole until the new one is
// complete. False, with nothing shown, when it could not be written.
bool WriteProjectRecord(const QString& path, const ProjectFileRecord& record);
// WriteProjectFile, with "Save file unsuccessfully!" shown whenever nothing was written: a save
// that wrote nothing is never passed over in silence.
bool SaveProjectFile(const QString& path);

// Takes the project over from a .mpj file. The whole file is checked first, and a refused file
// changes nothing: a damaged one is refused with "The file is invalid! ", a scan project on a
// meter without scanning with "This DMM type can not support scan!". Once the file is accepted,
// and before anything of it is taken, accepted runs: an opener that starts the project from a new
// project's state resets it there, so a refused file never ends the open project.
bool LoadProjectFile(const QString& path, const std::function<void()>& accepted = {});

// The timed-save timer values of a project's timed-save setting.
void SetSaveTimerFromConfig(const SaveConfig& save);
