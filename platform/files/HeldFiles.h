#pragma once

// The files runs hold open to append to, so that no save takes the place of one while its run
// goes on, by whatever name the save reaches it.

#include "platform/files/FileBytes.h"

#include <sys/types.h>

#include <string>

namespace platform::files {

// A file a run holds, known by the run's path to it and by the file that path named when the run
// made it.
struct HeldFile {
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;

    // Whether facts are of the file itself.
    bool is(const FileFacts& facts) const { return facts.device == device && facts.inode == inode; }
    // Whether path (a native one) names the file itself now, through its links.
    bool namedBy(const std::string& path) const;
    // Whether path names the file now, also in other capitals on a file system that ignores them.
    // Once it is deleted, or deleted and made anew by another program, no name does.
    bool reachedBy(const std::string& path) const;
};

// From now on IsHeld tells of file, which must stay as it is until it is let go.
void Hold(const HeldFile& file);
void LetGo(const HeldFile& file);

// Whether path (a native one) reaches a file held now.
bool IsHeld(const std::string& path);

}  // namespace platform::files
