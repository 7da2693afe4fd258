#include "sensor/link/RunningInstance.h"

#include "sensor/model/CodeModule.h"
#include "tests/support/FullDisk.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLockFile>
#include <QProcess>
#include <QWidget>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <functional>
#include <memory>

namespace {

const QString kName = QStringLiteral("Tallowprobe");

QString LockPath(const QString& folder) {
    return QDir(folder).filePath(kName + QStringLiteral(".lock"));
}

QString SocketPath(const QString& folder) {
    return QDir(folder).filePath(kName + QStringLiteral(".socket"));
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

// The number of a process that has ended.
qint64 EndedProcess() {
    QProcess p;
    p.start(QStringLiteral("true"), {});
    p.waitForStarted();
    const qint64 pid = p.processId();
    p.waitForFinished();
    return pid;
}

// The virtual clock, which also runs `at` once when the time it stands for has come.
class ClockWithEvent final : public platform::time::Clock {
public:
    ClockWithEvent(platform::time::Millis when, std::function<void()> at)
        : when_(when), at_(std::move(at)) {}
    platform::time::Millis now() override { return testenv::Clock().now(); }
    platform::time::Millis ticks() override { return testenv::Clock().ticks(); }
    void sleep(platform::time::Millis ms) override {
        testenv::Clock().advance(ms);
        if (at_ && testenv::Clock().ticks() >= when_) std::exchange(at_, nullptr)();
    }

private:
    platform::time::Millis when_;
    std::function<void()> at_;
};

// A copy in the moment between making its lock file and writing its number there: the file is
// empty and the copy holds its flock.
class MakingLock {
public:
    explicit MakingLock(const QString& path)
        : fd_(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_EXCL, 0644)) {
        if (fd_ >= 0) ::flock(fd_, LOCK_EX | LOCK_NB);
    }
    ~MakingLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool made() const { return fd_ >= 0; }

private:
    int fd_;
};

// The running program's window, minimised, comes forward when the program is started again; the
// second start does not run and says nothing. Once the first has ended, a start runs again.
TEST(RunningInstance, ASecondStartBringsTheRunningWindowForwardAndEnds) {
    g_CurrentLang = 1;
    const QString folder = testenv::TempFolder();
    auto first = std::make_unique<RunningInstance>(folder, kName);
    ASSERT_TRUE(StartHere(*first));
    QWidget window;
    window.showMinimized();
    int starts = 0;
    QObject::connect(first.get(), &RunningInstance::secondStart, &window, [&] {
        ++starts;
        BringToFront(window);
    });

    RunningInstance second(folder, kName);
    EXPECT_FALSE(StartHere(second));
    for (int i = 0; i < 100 && starts == 0; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(starts, 1);
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(testenv::Ui().boxes().empty());

    first.reset();
    EXPECT_EQ(RunningInstance(folder, kName).TryClaim(), RunningInstance::Claim::Claimed);
}

// A lock that cannot be made says nothing of another copy: the program starts, and says that it
// could not check. In a runtime folder that has room again, the next start holds the lock.
TEST(RunningInstance, ALockThatCannotBeMadeStillStartsWithAWarning) {
    FullDisk disk;
    disk.fill();
    const struct {
        QString folder;
        int lang;
        const char* says;
    } cases[] = {
        {disk.folder(), 1, "could not be made (the disk may be full)"},
        {disk.folder(), 0, "无法在"},
        {QString(), 1, "there is no runtime folder"},
    };
    for (const auto& c : cases) {
        g_CurrentLang = c.lang;
        testenv::Ui().expectBox(QString::fromUtf8(c.says));
        RunningInstance instance(c.folder, kName);
        EXPECT_TRUE(StartHere(instance)) << c.says;
    }
    EXPECT_EQ(testenv::Ui().boxes().size(), std::size(cases));

    disk.free();
    RunningInstance instance(disk.folder(), kName);
    EXPECT_EQ(instance.TryClaim(), RunningInstance::Claim::Claimed);
}

// A lock held by a live process that takes no call: this start does not run beside it blindly,
// and it does not end unseen either; it names the process that holds the lock.
TEST(RunningInstance, ALockHeldWithoutAnAnswerIsNamedAndThisStartEnds) {
    g_CurrentLang = 1;
    const QString folder = testenv::TempFolder();
    QLockFile held(QDir(folder).filePath(kName + QStringLiteral(".lock")));
    ASSERT_TRUE(held.tryLock(0));

    testenv::Ui().expectBox(QStringLiteral("Tallowprobe is already running (process %1) but does "
                                           "not answer")
                                .arg(QCoreApplication::applicationPid()));
    RunningInstance instance(folder, kName);
    EXPECT_FALSE(StartHere(instance));
    EXPECT_EQ(testenv::Ui().boxes().size(), 1u);
}

// A lock file that no live copy holds is what a copy killed or cut short left: the start takes the
// lock, says nothing, and runs. A link is removed itself; what it leads to is neither read as a
// lock nor written.
TEST(RunningInstance, ALockThatNoLiveCopyHoldsIsTakenOver) {
    g_CurrentLang = 1;
    const struct {
        const char* what;
        QByteArray content;  // of the lock file, or of the link's target
        bool link;
    } cases[] = {
        {"empty", "", false},
        {"cut short", "12", false},
        {"anything else", "\x89PNG\r\n garbage", false},
        {"the init process's number", "1\n", false},
        {"a copy that ended", QByteArray::number(EndedProcess()) + "\nTallowprobe\nhost\n", false},
        {"link to a file that is no lock", "notes the user keeps\n", true},
        {"link to nothing", QByteArray(), true},
    };
    for (const auto& c : cases) {
        const QString folder = QDir(testenv::TempFolder()).filePath(QString::fromUtf8(c.what));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString target = QDir(folder).filePath(QStringLiteral("notes.txt"));
        if (c.link) {
            if (!c.content.isNull()) WriteFile(target, c.content);
            ASSERT_TRUE(QFile::link(target, LockPath(folder)));
        } else {
            WriteFile(LockPath(folder), c.content);
        }
        const platform::time::Millis before = testenv::Clock().ticks();
        RunningInstance instance(folder, kName);
        EXPECT_TRUE(StartHere(instance)) << c.what;
        EXPECT_TRUE(testenv::Ui().boxes().empty()) << c.what;
        EXPECT_EQ(testenv::Clock().ticks(), before) << c.what;
        EXPECT_FALSE(QFileInfo(LockPath(folder)).isSymLink()) << c.what;
        EXPECT_EQ(RunningInstance(folder, kName).TryClaim(), RunningInstance::Claim::Answered)
            << c.what;
        if (c.link && !c.content.isNull()) EXPECT_EQ(ReadFile(target), c.content) << c.what;
        if (c.link && c.content.isNull()) EXPECT_FALSE(QFileInfo::exists(target)) << c.what;
    }
}

// Two starts at the same moment: the second meets the lock of the first before the first listens.
// It calls again until the first answers, within a second, and ends without a word.
TEST(RunningInstance, ASecondStartWaitsForTheFirstToListen) {
    g_CurrentLang = 1;
    const QString folder = testenv::TempFolder();
    QLockFile held(LockPath(folder));
    ASSERT_TRUE(held.tryLock(0));
    QLocalServer first;
    int calls = 0;
    QObject::connect(&first, &QLocalServer::newConnection, [&] { ++calls; });
    ClockWithEvent clock(400, [&] { ASSERT_TRUE(first.listen(SocketPath(folder))); });
    platform::time::setClock(&clock);
    RunningInstance second(folder, kName);
    EXPECT_FALSE(StartHere(second));
    platform::time::setClock(&testenv::Clock());
    EXPECT_TRUE(testenv::Ui().boxes().empty());
    EXPECT_GE(testenv::Clock().ticks(), 400);
    EXPECT_LT(testenv::Clock().ticks(), 1000);
    for (int i = 0; i < 100 && calls == 0; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
}

// The same moment seen from the other side: the first has made its lock file and not yet written
// its number. The file is not taken from it; the second start waits the second out for it.
TEST(RunningInstance, ALockBeingMadeIsNotTakenOver) {
    g_CurrentLang = 1;
    const QString folder = testenv::TempFolder();
    MakingLock making(LockPath(folder));
    ASSERT_TRUE(making.made());
    testenv::Ui().expectBox(QStringLiteral("but does not answer"));
    RunningInstance second(folder, kName);
    EXPECT_FALSE(StartHere(second));
    EXPECT_EQ(testenv::Ui().boxes().size(), 1u);
    EXPECT_GE(testenv::Clock().ticks(), 1000);
    EXPECT_TRUE(QFileInfo::exists(LockPath(folder)));
    EXPECT_EQ(ReadFile(LockPath(folder)), QByteArray());
}

// A name that is no lock and cannot be removed (a folder) blocks no start: the program says that
// it could not check, and runs.
TEST(RunningInstance, AFolderInTheLocksPlaceIsReportedAndTheProgramRuns) {
    g_CurrentLang = 1;
    const QString folder = testenv::TempFolder();
    ASSERT_TRUE(QDir(folder).mkdir(kName + QStringLiteral(".lock")));
    testenv::Ui().expectBox(QStringLiteral("a file of that name is in the way"));
    RunningInstance instance(folder, kName);
    EXPECT_TRUE(StartHere(instance));
    EXPECT_EQ(testenv::Ui().boxes().size(), 1u);
}

}  // namespace
