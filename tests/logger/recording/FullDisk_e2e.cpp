// Saving onto a disk that runs full: the file saved before stays as it was, and a message says
// that the save failed.

#include "logger/core/DataDefine.h"
#include "logger/core/ProjectFile.h"
#include "tests/logger/run/RunFixtures.h"
#include "tests/support/FullDisk.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class FullDiskE2e : public runfixtures::RunWindowTest {};

TEST_F(FullDiskE2e, AProjectSavedOntoAFullDiskKeepsTheOldFile) {
    FullDisk disk;
    const QString path = disk.folder() + "/run.mpj";
    DataLogConfig.RateIndex = 3;
    ASSERT_TRUE(SaveProjectFile(path));
    const QByteArray old = Contents(path);

    DataLogConfig.RateIndex = 7;
    disk.fill();
    testenv::Ui().expectBox("Save file unsuccessfully!");
    EXPECT_FALSE(SaveProjectFile(path));
    disk.free();
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
    EXPECT_EQ(Contents(path), old);
    EXPECT_EQ(QDir(disk.folder()).entryList(QDir::Files), QStringList{"run.mpj"});
}

}  // namespace
