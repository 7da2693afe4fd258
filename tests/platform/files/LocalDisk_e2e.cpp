// Appending onto a real ext4 disk that the kernel mounts, as the desktop's own disk is: what an
// append proves it stored is what the disk gives back once the append's sync has returned.

#include "platform/files/AppendingFile.h"
#include "tests/platform/files/Saves.h"
#include "tests/support/DiskMount.h"
#include "tests/support/FileChecks.h"
#include "tests/support/SyncLog.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <cerrno>

namespace {

using filechecks::Contents;
using filechecks::Entries;
using platform::files::AppendTarget;
using saves::Append;

// A disk that acknowledged an append's write and its sync and lost its last piece at the sync:
// the append fails as a failed sync does. Zeros where the disk kept nothing of the piece are
// taken back; other bytes are left as the disk holds them, and every later append fails.
TEST(LocalDisk, AnAppendTheDiskLostAtItsSyncFails) {
    // A run and an append of 1,000 readings each, as at 1,000 readings a second: the system keeps
    // the append's write in folios of pages that begin well before its last piece.
    const auto line = [](int k) {
        return QByteArray::number(k).rightJustified(5, '0') + ",2024-05-01 10:00:00,1.250\r\n";
    };
    QByteArray run;
    QByteArray lines;
    for (int k = 0; k < 1000; ++k) {
        run += line(k);
        lines += line(1000 + k);
    }
    // From the file's last multiple of 512 bytes on.
    const QByteArray lastPiece = lines.right((run.size() + lines.size()) % 512);
    const struct {
        const char* what;
        QByteArray kept;  // in place of the last piece
        bool takenBack;
    } cases[] = {
        {"zeros for its last piece", QByteArray(lastPiece.size(), '\0'), true},
        {"other bytes in its last piece", QByteArray(lastPiece.size(), 'x'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DiskMount disk;
        SKIP_WITHOUT_MOUNT(disk);
        const QString path = disk.folder() + "/timed.csv";
        AppendTarget timed;
        ASSERT_TRUE(timed.start(path));
        ASSERT_TRUE(Append(timed, run));
        {
            const AfterSync lost(disk.folder(),
                                 [&](int) { EXPECT_TRUE(disk.storeOtherwise(lastPiece, c.kept)); });
            errno = 0;
            EXPECT_FALSE(Append(timed, lines));
            EXPECT_EQ(errno, EIO);
            ASSERT_TRUE(lost.synced());
        }
        const QByteArray left = c.takenBack ? run : run + lines.chopped(lastPiece.size()) + c.kept;
        EXPECT_EQ(Append(timed, "5,6\r\n"), c.takenBack);
        timed.end();
        EXPECT_TRUE(Contents(path) == (c.takenBack ? left + "5,6\r\n" : left));
        EXPECT_EQ(Entries(testenv::JournalFolder()), QStringList{});
    }
}

}  // namespace
