// Reading a chosen file whole: only a regular file, and only up to a limit.

#include "platform/files/FileInput.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>

#include <sys/stat.h>

namespace {

using platform::files::ReadRegularFile;
using platform::files::ReadResult;

TEST(ReadRegularFile, ReadsOnlyRegularFilesWithinTheLimitAndNeverWaits) {
    const QString folder = testenv::TempFolder();
    const QString pipe = folder + "/pipe";
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QFile file(folder + "/ten");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("0123456789");
    file.close();

    const struct {
        QString path;
        qint64 limit;
        ReadResult result;
    } cases[] = {
        {folder + "/ten", 10, ReadResult::Read},
        {folder + "/ten", 9, ReadResult::TooLarge},
        {folder + "/missing", 10, ReadResult::Failed},
        {folder, 10, ReadResult::NotRegular},
        {pipe, 10, ReadResult::NotRegular},
        {"/dev/zero", 10, ReadResult::NotRegular},
    };
    for (const auto& c : cases) {
        QByteArray bytes = "untouched";
        EXPECT_EQ(ReadRegularFile(c.path, c.limit, bytes), c.result) << c.path.toStdString();
        EXPECT_EQ(bytes, c.result == ReadResult::Read ? "0123456789" : "untouched");
    }
}

}  // namespace
