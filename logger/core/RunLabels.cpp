/*
 * Builds the labels of the open project from its globals, and keeps one snapshot of them, taken at
 * each Start, in a function-local optional. RingLabels hands back that snapshot while the ring
 * holds readings and fresh project labels otherwise, and ForgetRunLabels clears the snapshot.
 */
#include "logger/core/RunLabels.h"

#include "logger/core/Function.h"

#include <algorithm>
#include <optional>

namespace {

// Those of the last Start; none before the first.
std::optional<RunLabels>& TakenLabels() {
    // Created empty on first use and kept for the life of the process.
    static std::optional<RunLabels> labels;
    return labels;
}

ItemLabels LabelsOf(std::int16_t function, std::int16_t channel, std::int16_t range) {
    ItemLabels labels;
    labels.MeasFunc = function;
    labels.Channel = ChannelKey(channel).toStdString();
    labels.Function = MeasFunctionName(function).toStdString();
    labels.Range = RangeName(function, range).toStdString();
    return labels;
}

}  // namespace

const ItemLabels* RunLabels::Task(std::int16_t itemCode) const {
    if (itemCode < ScanItemBase) return nullptr;
    // Codes from the last kind's base on all belong to it, as far as a row reaches.
    const int kind = std::min((itemCode - ScanItemBase) / 100, UsedTaskKinds - 1);
    const int row = itemCode - ScanItemBase - 100 * kind;
    if (row >= MaxTaskCount) return nullptr;
    return &Tasks[static_cast<std::size_t>(kind)][static_cast<std::size_t>(row)];
}

RunLabels ProjectLabels() {
    RunLabels labels;
    labels.Mode = ProjectType;
    // The item name adds DatalogItemBase to the stored item number.
    labels.DatalogItem = "Item" + std::to_string(DatalogItemBase + DataLogConfig.ItemNo);
    labels.Rate = SampleRateName(DataLogConfig.RateIndex).toStdString();
    labels.Datalog = LabelsOf(DataLogConfig.MeasFunc, DataLogConfig.Channel, DataLogConfig.Range);
    // Every slot is labelled, including rows beyond the task counts, so any row's code finds its
    // labels.
    for (std::size_t kind = 0; kind < labels.Tasks.size(); ++kind) {
        for (std::size_t row = 0; row < MaxTaskCount; ++row) {
            const TaskRecord& task = Tasks[kind][row];
            ItemLabels& item = labels.Tasks[kind][row];
            item = LabelsOf(task.MeasFunc, task.Channel, task.Range);
            item.Resolution = ResolutionName(task.Resolution, task.MeasFunc).toStdString();
            item.Limits = task.Params;
        }
    }
    return labels;
}

void TakeRunLabels() {
    TakenLabels() = ProjectLabels();
}

RunLabels RingLabels() {
    const std::optional<RunLabels>& taken = TakenLabels();
    if (taken && SampleRingCount > 0) return *taken;
    return ProjectLabels();
}

void ForgetRunLabels() {
    TakenLabels().reset();
}
