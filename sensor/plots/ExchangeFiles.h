#pragma once

#include "sensor/model/CodeModule.h"

#include <QByteArray>
#include <QString>

#include <string>

// The files Tallowprobe exchanges with other programs: reference tables (written and read back)
// and measured data (written). No widgets here; the project window's handlers ask the questions
// and show the messages.

inline constexpr int PrintZoneWidth = 14;

// The file-type filters of the save and open dialogs, counted from 1 as the dialogs report them.
enum ExchangeFilter { FilterCsv = 1, FilterText = 2 };

// The dialogs' filter text of those two entries, in the program's language. Linux names are
// case-sensitive: each entry lists its ending in both cases, so a "points.csv" shows beside a
// "points.CSV".
QString ExchangeDialogFilter();

// A number as the exchange files write it: a blank or "-", the magnitude to 15 significant digits
// (no leading zero before the point, exponent form outside 1E-4 up to 1E15), one blank.
QString PrintedNumberText(double value);
void AppendPrintedNumber(std::string& out, double value);

// Appends an item to a line in print zones: the item starts at the beginning of the zone after
// the one the line ends in; the first item of a line starts at column 1. An item that fills its
// zone exactly is followed by one empty zone, so neighbouring items never touch.
void AppendPrintZoneItem(std::string& line, std::string_view item);

// The name a file chosen in a save dialog is written under: the filter's ending (".CSV" or ".txt")
// in place of its own, or added when its file-name part has none, so that the open dialog's filter
// shows the file. An ending that differs from the filter's only in letter case is kept, since
// Linux names are case-sensitive: a chosen "points.csv" stays "points.csv".
QString ApplyFilterExtension(const QString& name, int filterIndex);

// The reference-table file of rows 1..n of a table, in the filter's variant, lines ended by CR LF.
QByteArray RefPointFileText(const RefTable& table, int n, int filterIndex);

// What reading a reference-table file gives. Only Accepted carries a table; every other result
// names the line at fault, but for a file that ends too soon.
struct RefPointImport {
    enum Result {
        Accepted,
        BadCount,       // the first line holds no count of points and nothing else (empty file too)
        BadNumber,      // an input or output value that is not a number
        OutOfRange,     // a value the point editor would refuse (ValueMagnitudeAccepted)
        OverLimit,      // an input value over the meter's input limit
        RepeatedInput,  // an input value an earlier point of the file has
        BadSegment,     // a segment flag that is neither True nor False
        BadAlgorithm,   // an algorithm that is neither 0 nor 1
        Incomplete,     // the file ends before its count of points
    };
    Result result = BadCount;
    int line = 0;      // counted from 1; 0 when no line is at fault
    RefTable table{};  // rows 1..count used, in file order
    int count = 0;
};

// What a reference-table file is read of: its count line and the lines of the most points a table
// holds; any further lines are left unread. Those lines may take up to MaxRefPointFileBytes, far
// more than they need, whatever the blanks between their items.
inline constexpr int RefPointFileLines = MaxRefPoints + 1;
inline constexpr qint64 MaxRefPointFileBytes = 2048 * RefPointFileLines;

// Reads a whole file into a fresh table: every item is checked before anything is accepted, by
// the rules the point editor stores a row by. A byte-order mark before the count is no part of the
// file. inputLimit: the largest input magnitude the meter takes in the project's input unit,
// negative when it sets none.
RefPointImport ParseRefPointFile(const QByteArray& bytes, int filterIndex, double inputLimit);

// The measured-data file of a recording: a header of the units, then one line per sample with the
// time (reading plot's Index × Period), the reading and the sensor value. A missed reading's line
// holds its time alone (in the comma-separated variant followed by two empty items).
std::string MeasuredDataFileText(const WaveView& meas, const WaveView& value, const QString& inUnit,
                                 const QString& outUnit, int filterIndex);
