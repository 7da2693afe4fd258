#include "platform/files/HeldFiles.h"

#include "platform/files/SameFile.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

namespace platform::files {

namespace {

std::mutex heldMutex;
std::vector<const HeldFile*> heldFiles;

}  // namespace

bool HeldFile::namedBy(const std::string& name) const {
    const std::optional<FileFacts> facts = FactsOf(name);
    return facts && is(*facts);
}

// Through FUSE each spelling of a name may get an inode number of its own: another spelling of
// the run's path names the held file only while the run's path itself does.
bool HeldFile::reachedBy(const std::string& name) const {
    return namedBy(name) || (namedBy(path) && SameFile(name, path));
}

void Hold(const HeldFile& file) {
    const std::lock_guard lock(heldMutex);
    heldFiles.push_back(&file);
}

void LetGo(const HeldFile& file) {
    const std::lock_guard lock(heldMutex);
    std::erase(heldFiles, &file);
}

bool IsHeld(const std::string& path) {
    const std::lock_guard lock(heldMutex);
    return std::any_of(heldFiles.begin(), heldFiles.end(),
                       [&](const HeldFile* file) { return file->reachedBy(path); });
}

}  // namespace platform::files
