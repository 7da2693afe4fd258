#pragma once

#include <QString>
#include <QTemporaryDir>

#include <sys/resource.h>

// A folder whose disk runs full, for the faults a full disk causes. For the superuser it is a
// small tmpfs mounted for the test, so writes fail as on a full disk (ENOSPC). Where no mount is
// allowed, a file-size limit of the process makes every write beyond the room fail (EFBIG), which
// the program meets the same way.
class FullDisk {
public:
    FullDisk();
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    QString folder() const { return dir_.path(); }
    // True on a tmpfs of its own, false on the file-size limit.
    bool mounted() const { return mounted_; }
    // From now on at most room more bytes fit (on the tmpfs rounded to whole pages).
    void fill(qint64 room = 0);
    // Room again, as after freeing the disk.
    void free();

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
    bool limited_ = false;
    rlimit before_{};
};
