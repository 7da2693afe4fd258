#pragma once

// The contract of the text list between the window that builds it (TextFrm) and the acquisition
// that writes its reading cells in place: rows numbered from 1, column 0 the row's own text, and
// these fixed column numbers whether or not a column is shown.

#include "logger/core/Function.h"

#include <QString>

#include <cstdint>
#include <optional>

// Datalog list: one row, "Item 101".
constexpr int DatalogTimeColumn = 5;
constexpr int DatalogValueColumn = 6;

// Scan list: one row per task, "Item" followed by its item code.
constexpr int ScanMeasureColumn = 1;
constexpr int ScanTriggerColumn = 2;
constexpr int ScanStatusColumn = 3;
constexpr int ScanTimeColumn = 4;
constexpr int ScanValueColumn = 5;
constexpr int ScanTotalColumn = 6;
constexpr int ScanLimitColumn = 7;

class TextListCells {
public:
    virtual ~TextListCells() = default;
    virtual int RowCount() const = 0;
    virtual QString Cell(int row, int column) const = 0;
    virtual void SetCell(int row, int column, const QString& text) = 0;
    // A reading's date and time; a window shows it in the user's language, and again after a
    // switch of language.
    virtual void SetTimeCell(int row, int column, double date) {
        SetCell(row, column, DateTimeText(date));
    }
    // A scan row's status: the state of its task, or none ("---").
    virtual void SetStatusCell(int row, std::optional<std::uint8_t> state) {
        SetCell(row, ScanStatusColumn, state ? TaskStateName(*state) : QStringLiteral("---"));
    }
};
