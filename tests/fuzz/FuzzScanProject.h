#pragma once

#include "logger/core/DataDefine.h"

#include <cstdint>

namespace fuzzsupport {

// The scan project whose run the acquisition corpus records and the acquisition target replays:
// one task of each kind, two Auto ones, the Auto table twice. Both must see the same table.
inline void ScanProject() {
    ProjectType = ProjectModeScan;
    ScanRunConfig.AutoStartMode = ScanStartByButton;
    ScanRunConfig.AutoEndMode = ScanEndAfterLoops;
    ScanRunConfig.AutoLoopCount = 2;
    ScanRunConfig.TableLoopInterval = 1;
    ScanRunConfig.ManualExecRule = ExecOneItem;
    ScanRunConfig.ExtExecRule = ExecOneItem;
    ScanRunConfig.ExtTriggerEdge = EdgeFalling;
    TaskCount.fill(0);
    TotalTaskCount = 0;
    const struct {
        std::int16_t kind, channel, function, range;
    } tasks[] = {{KindAuto, 1, FuncDCV, 0},
                 {KindAuto, 2, FuncCAP, 3},
                 {KindManual, 3, Func2WR, 3},
                 {KindExt, 4, FuncDCI, 2},
                 {KindTimer, 5, FuncACV, 2}};
    for (const auto& t : tasks) {
        const std::int16_t row = TaskCount[t.kind]++;
        Tasks[t.kind][row] = {FlagTrue, row,    t.channel, t.function,  t.range,
                              0,        t.kind, {},        StateWaiting};
        Tasks[t.kind][row].Params.SampleCount = 2;
        Tasks[t.kind][row].Params.SampleInterval = 1;
        Tasks[t.kind][row].Params.LastInterval = 1;
        ++TotalTaskCount;
    }
}

}  // namespace fuzzsupport
