// Reading a chosen file: only a regular file, and only up to a limit.

#include "platform/files/FileInput.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>

#include <sys/stat.h>

namespace {

using platform::files::ReadRegularFile;
using platform::files::ReadRegularFileLines;
using platform::files::ReadResult;

QString Written(const QString& name, const QByteArray& bytes) {
    const QString path = testenv::TempFolder() + QLatin1Char('/') + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

TEST(ReadRegularFile, ReadsOnlyRegularFilesWithinTheLimitAndNeverWaits) {
    const QString folder = testenv::TempFolder();
    const QString pipe = folder + "/pipe";
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString ten = Written("ten", "0123456789");

    const struct {
        QString path;
        qint64 limit;
        ReadResult result;
    } cases[] = {
        {ten, 10, ReadResult::Read},
        {ten, 9, ReadResult::TooLarge},
        {folder + "/missing", 10, ReadResult::Missing},
        {folder + "/missing/ten", 10, ReadResult::Missing},
        {ten + "/ten", 10, ReadResult::Missing},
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

// Whatever follows the lines asked for is never read, so a file is not refused for its length;
// lines that run past the limit are read as far as they are whole.
TEST(ReadRegularFile, ReadsLinesUpToTheirCountAndWholeLinesUpToTheLimit) {
    const QByteArray mixed = "one\r\ntwo\nthree\rfour\r\nfive";
    const struct {
        QByteArray text;
        int lines;
        qint64 limit;
        QByteArray read;
        bool cut;
    } cases[] = {
        {mixed, 1, 100, "one\r\n", false},
        {mixed, 2, 100, "one\r\ntwo\n", false},
        {mixed, 3, 100, "one\r\ntwo\nthree\r", false},
        {mixed, 4, 100, "one\r\ntwo\nthree\rfour\r\n", false},
        {mixed, 9, 100, mixed, false},
        {"a\r", 1, 100, "a\r", false},
        {"a\r\r\nb", 1, 100, "a\r", false},
        {"a\r\r\nb", 2, 100, "a\r\r\n", false},
        // Past the limit, only whole lines; a CR at the limit ends its line without its LF.
        {mixed, 9, 12, "one\r\ntwo\n", true},
        {mixed, 9, 15, "one\r\ntwo\nthree\r", true},
        {mixed, 9, 14, "one\r\ntwo\n", true},
        // A long file: its first lines only, however far the rest runs.
        {"1\n2\n" + QByteArray(300'000, 'x'), 2, 10, "1\n2\n", false},
        {"1\n2\n" + QByteArray(300'000, 'x'), 3, 200'000, "1\n2\n", true},
    };
    for (const auto& c : cases) {
        const QString path = Written("lines", c.text);
        QByteArray bytes;
        bool cut = !c.cut;
        ASSERT_EQ(ReadRegularFileLines(path, c.lines, c.limit, bytes, cut), ReadResult::Read)
            << c.text.left(30).toStdString() << " " << c.lines;
        EXPECT_EQ(bytes, c.read) << c.text.left(30).toStdString() << " " << c.lines;
        EXPECT_EQ(cut, c.cut) << c.text.left(30).toStdString() << " " << c.lines;
    }
}

TEST(ReadRegularFile, ReadsNoLinesOfWhatIsNotARegularFileOrOfALineBeyondTheLimit) {
    const QString folder = testenv::TempFolder();
    const QString pipe = folder + "/pipe";
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const struct {
        QString path;
        ReadResult result;
    } cases[] = {
        {Written("long", QByteArray(100, 'x') + "\n"), ReadResult::TooLarge},
        {folder + "/missing", ReadResult::Missing},
        {folder, ReadResult::NotRegular},
        {pipe, ReadResult::NotRegular},
        {"/dev/zero", ReadResult::NotRegular},
    };
    for (const auto& c : cases) {
        QByteArray bytes = "untouched";
        bool cut = false;
        EXPECT_EQ(ReadRegularFileLines(c.path, 5, 50, bytes, cut), c.result)
            << c.path.toStdString();
        EXPECT_EQ(bytes, "untouched");
    }
}

}  // namespace
