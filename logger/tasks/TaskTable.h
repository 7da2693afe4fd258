#pragma once

// The operations on the scan task table (Tasks, TaskCount, TotalTaskCount) that the task list and
// the task editor run: add, insert, edit, delete and move one task, with the Timer start order and
// the item code read back from a list row. Widget-free, so each can be checked on its own; the
// windows show the messages and refresh the lists.
//
// Every operation keeps the table's invariants: rows 0 to TaskCount(k) - 1 of kind k hold its tasks
// with ItemNo = row and Kind = k; TotalTaskCount is the sum of kinds 0 to 3 and at most 100; the
// Timer tasks start strictly one after the other.

#include "logger/core/DataDefine.h"

#include <QString>

#include <optional>

enum class TableResult {
    Done,
    Unchanged,              // a move with no neighbour that way
    TableFull,              // 100 tasks in all kinds together
    TimerNotAfterLast,      // an added Timer task does not start after the last one
    TimerNotBeforeNext,     // an edited Timer task does not start before the next one
    TimerNotAfterPrevious,  // an edited Timer task does not start after the previous one
    TimerNoInsert,          // Timer tasks keep their start order, so none is inserted or moved
    NoSuchRow,              // the row names no task of the kind
};

// The base of a kind's item codes: 200, 300, 400, 500.
std::int16_t KindItemBase(std::int16_t kind);
// "Item" and the item code of a task row.
QString ItemText(std::int16_t kind, std::int16_t row);
// The task row behind a list row's text ("Item" and three digits), found by its item code whatever
// order the list shows; nothing when the text names no task of the kind.
std::optional<int> TaskRowFromItemText(const QString& text, std::int16_t kind);

// The values the editor read from its controls. StartTime is written only for Auto and Timer
// tasks; Enabled, ItemNo, Kind and State are the table's own.
using TaskEntry = TaskRecord;

// Appends a task to its kind. A limit whose switch is off keeps what the row held.
TableResult AddTask(std::int16_t kind, const TaskEntry& entry);
// Puts a task before row; the rows from there on move one further. Limits are taken whatever
// their switches say.
TableResult InsertTask(std::int16_t kind, int row, const TaskEntry& entry);
// Changes a task in place; Enabled, ItemNo and State stay. A Timer task must stay between its
// neighbours.
TableResult EditTask(std::int16_t kind, int row, const TaskEntry& entry);
// Removes a task; the rows after it move one back. The row just past the new count keeps its old
// contents.
TableResult DeleteTask(std::int16_t kind, int row);
// Exchanges a task with its neighbour above (up) or below. The task that arrives at row 0 gets no
// last interval. Unchanged when there is no neighbour that way.
TableResult MoveTask(std::int16_t kind, int row, bool up);
