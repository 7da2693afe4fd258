#pragma once

#include <functional>
#include <string>
#include <vector>

// What a file system does without, as the calls that need it fail there (0: it has it).
struct FileSystemKind {
    const char* what;
    int unnamed;  // open with O_TMPFILE
    int modes;    // chmod and fchmod; DropsModes: they succeed and change nothing
    int locks;    // flock
    int links;    // link and linkat
};
constexpr int DropsModes = -1;

// The kinds of file system a desktop user saves to, each as its calls fail: ext4, XFS, Btrfs and
// tmpfs have everything; the kernel's vfat and exfat, exfat-fuse and fusefat (every USB stick),
// NFS and SMB shares, ntfs-3g, and kernels or FUSE file systems between them lack some of it.
const std::vector<FileSystemKind>& FileSystemKinds();

// Whether the file system modelled now refuses a link, with errno set as it does. The one
// stand-in for linkat (SyncLog.cpp) asks it first.
bool LinkRefused();

// Files made through the C library's open, changed and watched while an OpenHooks lives: a file
// system or kernel without unnamed files, modes, locks or links, where the calls that need them
// fail as they fail there, and every file made by name, in order, with a call right after each is
// made. Only one lives at a time.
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
    // From now on every call fails as on a file system of kind fs; the journal of unfinished saves
    // keeps its locks, as it lives on the user's local disk.
    void model(const FileSystemKind& fs);
    // From now on a lock of the journal of unfinished saves cannot be tried, failing with error.
    void refuseJournalLocks(int error);
    // From now on no new file, named or unnamed, is made in folder (an absolute path): the open
    // that would make one fails with error, as in a folder that takes no more files (ENOSPC), a
    // process out of descriptors (EMFILE), a folder that may not be written (EACCES, EROFS) or a
    // stick gone (ENOTCONN). Files there are still opened; 0 lets new ones be made again.
    void refuseNewFiles(const std::string& folder, int error);
    // From now on the system gives no notices of writes into files: inotify_init1 fails with
    // instanceError (EMFILE: the user's instances used up), or where that is 0, inotify_add_watch
    // fails with watchError (ENOSPC: the user's watches used up). 0 and 0 give them again.
    void refuseNotices(int instanceError, int watchError);
    // Called with the path of each file made by name (O_CREAT), once it is made; not again for
    // the files it makes itself.
    void onMade(std::function<void(const std::string&)> call);
    // The paths of the files made by name.
    std::vector<std::string> made() const;
};
