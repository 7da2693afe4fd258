#pragma once

#include <functional>
#include <string>
#include <vector>

// Files made through the C library's open, changed and watched while an OpenHooks lives: a file
// system or kernel without unnamed files, where open with O_TMPFILE fails as it fails there, and
// every file made by name, in order, with a call right after each is made. Only one lives at a
// time.
class OpenHooks {
public:
    OpenHooks();
    ~OpenHooks();
    OpenHooks(const OpenHooks&) = delete;
    OpenHooks& operator=(const OpenHooks&) = delete;

    // From now on open with O_TMPFILE fails with error: EOPNOTSUPP on a file system without
    // unnamed files (FAT, NFS, the overlayfs of older kernels), EISDIR on a kernel before 3.11. 0
    // lets it through.
    void refuseUnnamed(int error);
    // Called with the path of each file made by name (O_CREAT), once it is made; not again for
    // the files it makes itself.
    void onMade(std::function<void(const std::string&)> call);
    // The paths of the files made by name.
    std::vector<std::string> made() const;
};
