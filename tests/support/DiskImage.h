#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What the mounted disks of the tests share (DiskMount, FuseMount): the image file a file system
// is made in, the change of what it holds underneath, and the commands that make and mount it.
namespace diskimage {

// How long a command, or a driver's end, is waited for.
constexpr int CommandMs = 30000;

// Makes path an image file of bytes zeros; where it cannot, fails the test and gives false.
bool Make(const QString& path, qint64 bytes);

// Makes medium, the image file or the device that reads it, hold stored in place of bytes, where
// these lie once within its first size bytes. It is changed through the system's pages of it,
// which are what a file system mounted on it reads. False where bytes do not lie there exactly
// once, or it could not be changed.
bool StoreOtherwise(const QString& medium, qint64 size, const QByteArray& bytes,
                    const QByteArray& stored);

// Runs program with arguments and waits for it; whether it ended well. What it said goes to
// output where one is given; otherwise a failure fails the test with it.
bool Run(const QString& program, const QStringList& arguments, QString* output = nullptr);

}  // namespace diskimage

// Skips the test where the machine cannot mount the disk, and fails it where mounting failed.
#define SKIP_WITHOUT_MOUNT(mount)                                                    \
    if (!(mount).reason().isEmpty()) GTEST_SKIP() << (mount).reason().toStdString(); \
    ASSERT_TRUE((mount).mounted())
