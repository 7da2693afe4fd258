/*
 * Makes a folder run out of room: for the superuser, a 256 KiB tmpfs mounted over the temporary
 * folder; otherwise, a file-size limit of the process. fill takes the room away, free gives it
 * back, and the destructor frees and unmounts.
 */
#include "tests/support/FullDisk.h"

#include <QFile>

#include <sys/mount.h>
#include <unistd.h>

#include <csignal>
#include <vector>

namespace {

constexpr const char* kFiller = "/.filler";

}  // namespace

FullDisk::FullDisk() {
    // The limit as it was, which free restores.
    getrlimit(RLIMIT_FSIZE, &before_);
    if (geteuid() == 0) {
        const QByteArray path = dir_.path().toLocal8Bit();
        mounted_ = mount("tmpfs", path.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                         "size=256k,mode=0700") == 0;
    }
}

FullDisk::~FullDisk() {
    free();
    if (mounted_) umount2(dir_.path().toLocal8Bit().constData(), MNT_DETACH);
}

void FullDisk::fill(qint64 room) {
    if (!mounted_) {
        // A write beyond the limit would otherwise end the process.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = before_;
        small.rlim_cur = static_cast<rlim_t>(room);
        limited_ = setrlimit(RLIMIT_FSIZE, &small) == 0;
        return;
    }
    QFile filler(folder() + kFiller);
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    const std::vector<char> page(4096, 'x');
    // Writes whole pages until a write or its flush fails, which on the tmpfs means it is full.
    while (filler.write(page.data(), static_cast<qint64>(page.size())) > 0 && filler.flush()) {
    }
    filler.close();
    // Shrinking the filler by room gives that much space back.
    if (room > 0) filler.resize(std::max<qint64>(0, filler.size() - room));
}

void FullDisk::free() {
    if (limited_) setrlimit(RLIMIT_FSIZE, &before_);
    limited_ = false;
    if (mounted_) QFile::remove(folder() + kFiller);
}
