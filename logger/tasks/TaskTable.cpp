/*
 * Edits the scan task table held in the shared globals Tasks, TaskCount and TotalTaskCount, one
 * row per call. Each kind k keeps its tasks packed in Tasks[k][0] to Tasks[k][TaskCount[k] - 1].
 * Adding appends, inserting shifts the later rows down one, deleting shifts them up one, and
 * moving swaps two neighbours; each rewrites ItemNo to match the row. Rows and Timer start order
 * are checked before anything is written, so a refused call leaves the table as it was. Item codes
 * in list texts map back to rows through KindItemBase.
 */
#include "logger/tasks/TaskTable.h"

#include <utility>

namespace {

bool IsUsedKind(std::int16_t kind) {
    return kind >= 0 && kind < UsedTaskKinds;
}

// The kind is checked first, so TaskCount is only indexed with a used kind. A row equal to the
// count lies past the last task and is refused.
bool IsTaskRow(std::int16_t kind, int row) {
    return IsUsedKind(kind) && row >= 0 && row < TaskCount[kind];
}

// The fields every save writes; limits and the start time have rules of their own.
void WriteSettings(TaskRecord& task, const TaskEntry& entry) {
    task.Channel = entry.Channel;
    task.MeasFunc = entry.MeasFunc;
    task.Range = entry.Range;
    task.Resolution = entry.Resolution;
    task.Params.SampleCount = entry.Params.SampleCount;
    task.Params.SampleInterval = entry.Params.SampleInterval;
    task.Params.LastInterval = entry.Params.LastInterval;
    task.Params.GroupNo = entry.Params.GroupNo;
}

// A limit that is off keeps the value the row held.
void WriteSwitchedLimits(TaskParams& p, const TaskParams& entry) {
    p.UpLimitOn = entry.UpLimitOn;
    if (entry.UpLimitOn == 1) p.UpLimit = entry.UpLimit;
    p.DnLimitOn = entry.DnLimitOn;
    if (entry.DnLimitOn == 1) p.DnLimit = entry.DnLimit;
}

bool UsesStartTime(std::int16_t kind) {
    return kind == KindAuto || kind == KindTimer;
}

}  // namespace

// Kind 1 gives a base of 300, so ItemText shows its row 5 as Item305.
std::int16_t KindItemBase(std::int16_t kind) {
    return static_cast<std::int16_t>(ScanItemBase + 100 * kind);
}

QString ItemText(std::int16_t kind, std::int16_t row) {
    return QStringLiteral("Item") + QString::number(KindItemBase(kind) + row);
}

// The three characters after Item are read as the code, and the kind's base is subtracted: Item305
// with kind 1 gives row 5. Item205 with kind 1 gives -95, which is refused.
std::optional<int> TaskRowFromItemText(const QString& text, std::int16_t kind) {
    if (!IsUsedKind(kind) || !text.startsWith(QLatin1String("Item"))) return std::nullopt;
    bool number = false;
    const int code = text.mid(4, 3).toInt(&number);
    if (!number) return std::nullopt;
    const int row = code - KindItemBase(kind);
    if (!IsTaskRow(kind, row)) return std::nullopt;
    return row;
}

// The new row is TaskCount[kind], and fields not written here keep whatever that slot held before.
// A Timer task must start strictly after the current last one: with the last starting at 100, a
// start of 100 is refused.
TableResult AddTask(std::int16_t kind, const TaskEntry& entry) {
    if (!IsUsedKind(kind)) return TableResult::NoSuchRow;
    if (TotalTaskCount >= MaxTaskCount) return TableResult::TableFull;
    const int row = TaskCount[kind];
    if (kind == KindTimer && row > 0 &&
        entry.Params.StartTime <= Tasks[kind][row - 1].Params.StartTime)
        return TableResult::TimerNotAfterLast;

    TaskRecord& task = Tasks[kind][row];
    task.State = StateWaiting;
    task.Enabled = FlagTrue;
    task.ItemNo = static_cast<std::int16_t>(row);
    task.Kind = kind;
    WriteSettings(task, entry);
    if (UsesStartTime(kind)) task.Params.StartTime = entry.Params.StartTime;
    WriteSwitchedLimits(task.Params, entry.Params);
    ++TaskCount[kind];
    ++TotalTaskCount;
    return TableResult::Done;
}

// Only an existing row can be the insertion point, so adding after the last task goes through
// AddTask.
TableResult InsertTask(std::int16_t kind, int row, const TaskEntry& entry) {
    if (TotalTaskCount >= MaxTaskCount) return TableResult::TableFull;
    if (kind == KindTimer) return TableResult::TimerNoInsert;
    if (!IsTaskRow(kind, row)) return TableResult::NoSuchRow;

    // The copies run from the last row down to row, so each row is copied before it is
    // overwritten. The slot just past the old count receives the old last task.
    for (int i = TaskCount[kind] - 1; i >= row; --i) {
        Tasks[kind][i + 1] = Tasks[kind][i];
        Tasks[kind][i + 1].ItemNo = static_cast<std::int16_t>(i + 1);
    }
    TaskRecord& task = Tasks[kind][row];
    task.Enabled = FlagTrue;
    task.ItemNo = static_cast<std::int16_t>(row);
    task.State = StateWaiting;
    task.Kind = kind;
    WriteSettings(task, entry);
    // Timer tasks are refused above, so Auto is the only kind that takes a start time here.
    if (kind == KindAuto) task.Params.StartTime = entry.Params.StartTime;
    task.Params.UpLimitOn = entry.Params.UpLimitOn;
    task.Params.DnLimitOn = entry.Params.DnLimitOn;
    task.Params.UpLimit = entry.Params.UpLimit;
    task.Params.DnLimit = entry.Params.DnLimit;
    ++TaskCount[kind];
    ++TotalTaskCount;
    return TableResult::Done;
}

TableResult EditTask(std::int16_t kind, int row, const TaskEntry& entry) {
    if (!IsTaskRow(kind, row)) return TableResult::NoSuchRow;
    // The new start must lie strictly between the neighbours' starts. With neighbours at 100 and
    // 200, a start of 150 passes, 100 fails as TimerNotAfterPrevious and 200 fails as
    // TimerNotBeforeNext. The first row has no earlier neighbour to check, and the last row has no
    // later one.
    if (kind == KindTimer) {
        const std::int32_t t = entry.Params.StartTime;
        const int last = TaskCount[kind] - 1;
        if (row > 0 && t <= Tasks[kind][row - 1].Params.StartTime)
            return TableResult::TimerNotAfterPrevious;
        if (row < last && t >= Tasks[kind][row + 1].Params.StartTime)
            return TableResult::TimerNotBeforeNext;
    }
    TaskRecord& task = Tasks[kind][row];
    // Enabled, ItemNo and State are left as the row held them.
    task.Kind = kind;
    if (UsesStartTime(kind)) task.Params.StartTime = entry.Params.StartTime;
    WriteSettings(task, entry);
    WriteSwitchedLimits(task.Params, entry.Params);
    return TableResult::Done;
}

TableResult DeleteTask(std::int16_t kind, int row) {
    if (!IsTaskRow(kind, row)) return TableResult::NoSuchRow;
    // ItemNo is lowered on the source before the copy, so each moved task arrives with its new row
    // number.
    for (int i = row + 1; i < TaskCount[kind]; ++i) {
        --Tasks[kind][i].ItemNo;
        Tasks[kind][i - 1] = Tasks[kind][i];
    }
    --TaskCount[kind];
    --TotalTaskCount;
    return TableResult::Done;
}

TableResult MoveTask(std::int16_t kind, int row, bool up) {
    if (kind == KindTimer) return TableResult::TimerNoInsert;
    if (!IsTaskRow(kind, row)) return TableResult::NoSuchRow;
    const int other = up ? row - 1 : row + 1;
    if (!IsTaskRow(kind, other)) return TableResult::Unchanged;
    // The swap carries ItemNo along with the records, so both rows get their numbers rewritten
    // afterwards.
    std::swap(Tasks[kind][row], Tasks[kind][other]);
    Tasks[kind][row].ItemNo = static_cast<std::int16_t>(row);
    Tasks[kind][other].ItemNo = static_cast<std::int16_t>(other);
    // Row 0 is read after the swap, so the task that arrived at row 0 is the one whose
    // LastInterval becomes 0.
    if (row == 0 || other == 0) Tasks[kind][0].Params.LastInterval = 0;
    return TableResult::Done;
}
