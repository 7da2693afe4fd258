#pragma once

// What the save commands check before they write a file the user chose: that timed saving is not
// writing it, and that the user agrees to write over a file already there.

#include <QString>

// The file timed saving appends to during a run is never written over: any other save would
// leave it holding readings the next append writes again. True, with a message, when path names
// that file, by any spelling.
bool RefuseTimedSaveFile(const QString& path);

// Asks "Write over the existed file? " when a file is at path; true when it may be written.
bool MayWriteOver(const QString& path);
