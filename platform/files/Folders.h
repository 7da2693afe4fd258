#pragma once

// What the writers and the journal of unfinished saves both do with folders.

#include <string>

namespace platform::files {

// The folder a path lies in; "." for a bare name.
std::string FolderOf(const std::string& path);

// Puts the folder's entries on the disk. A folder the user may write but not read (a drop box)
// cannot be opened to be synced, and that is no failure: the system writes it out in its own time.
bool SyncFolder(const std::string& folder);

}  // namespace platform::files
