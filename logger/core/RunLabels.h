#pragma once

// What the saved files print beside the readings of the ring: the item, channel, function, range,
// resolution, rate, unit and limits of the run that took them, as they stood at its Start. The
// ring keeps a run's readings until the next Start, while another project may be opened or the
// task table edited, so the files never take these from the project as it stands at the save.
// They are kept as the texts the files print, so that neither the open project's type nor the
// range names of another meter can change them either.

#include "logger/core/DataDefine.h"

#include <array>
#include <cstdint>
#include <string>

// The labels of one item's readings: the datalog's, or a scan task's.
struct ItemLabels {
    std::int16_t MeasFunc = 0;  // also the unit of the readings
    std::string Channel;
    std::string Function;
    std::string Range;
    std::string Resolution;  // a scan task's
    TaskParams Limits;       // a scan task's, checked reading by reading
};

struct RunLabels {
    std::uint8_t Mode = 0;  // ProjectMode: the layout of the files
    std::string DatalogItem;
    std::string Rate;
    ItemLabels Datalog;
    // Every slot of the four kinds, listed or not: a reading keeps the item code of its task,
    // whatever row the table shows it in.
    std::array<std::array<ItemLabels, MaxTaskCount>, UsedTaskKinds> Tasks;

    // The labels of the task an item code names; nullptr for a code that names none.
    const ItemLabels* Task(std::int16_t itemCode) const;
};

// The labels of the open project as it stands now.
RunLabels ProjectLabels();

// At Start, as the ring is emptied for the run: its readings are the open project's from now on.
void TakeRunLabels();

// The labels of the ring's readings: those taken at the last Start. While the ring holds none,
// or no run has started since the program did, those of the open project.
RunLabels RingLabels();

// No run has started; for ResetGlobalState.
void ForgetRunLabels();
