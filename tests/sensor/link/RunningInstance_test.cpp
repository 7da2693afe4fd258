#include "sensor/link/RunningInstance.h"

#include "sensor/model/CodeModule.h"
#include "tests/support/FullDisk.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QWidget>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

const QString kName = QStringLiteral("Tallowprobe");

QString LockPath(const QString& folder) {
    return QDir(folder).filePath(kName + QStringLiteral(".lock"));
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

// The virtual clock, installed while it lives. A test that runs both the running copy and a later
// start in its one process lets the copy take calls while the start waits for its answer, as the
// copy's own process would; it also runs `at` once when the time it stands for has come.
class ClockWithEvent final : public testenv::ClockOverVirtual {
public:
    explicit ClockWithEvent(platform::time::Millis when = 0, std::function<void()> at = {})
        : when_(when), at_(std::move(at)) {
        platform::time::setClock(this);
    }
    ~ClockWithEvent() override { platform::time::setClock(&testenv::Clock()); }
    void sleep(platform::time::Millis ms) override {
        testenv::Clock().advance(ms);
        if (at_ && testenv::Clock().ticks() >= when_) std::exchange(at_, nullptr)();
        QCoreApplication::processEvents();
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
    ClockWithEvent clock;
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
    ClockWithEvent clock;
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
        if (c.link && !c.content.isNull()) {
            EXPECT_EQ(ReadFile(target), c.content) << c.what;
        }
        if (c.link && c.content.isNull()) {
            EXPECT_FALSE(QFileInfo::exists(target)) << c.what;
        }
    }
}

// Two starts at the same moment: the second meets the lock of the first before the first listens.
// It calls again until the first answers, within a second, and ends without a word.
TEST(RunningInstance, ASecondStartWaitsForTheFirstToListen) {
    g_CurrentLang = 1;
    const QString folder = testenv::TempFolder();
    auto locked = std::make_unique<MakingLock>(LockPath(folder));
    ASSERT_TRUE(locked->made());
    RunningInstance first(folder, kName);
    int calls = 0;
    QObject::connect(&first, &RunningInstance::secondStart, [&] { ++calls; });
    ClockWithEvent clock(400, [&] {
        locked.reset();
        ASSERT_EQ(first.TryClaim(), RunningInstance::Claim::Claimed);
    });
    RunningInstance second(folder, kName);
    EXPECT_FALSE(StartHere(second));
    EXPECT_TRUE(testenv::Ui().boxes().empty());
    EXPECT_GE(testenv::Clock().ticks(), 400);
    EXPECT_LT(testenv::Clock().ticks(), 1000);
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

// What a copy of the program does once it holds the lock, in a process of its own.
enum class Afterwards {
    Stops,    // stopped (SIGSTOP): it runs no more, though the system takes calls for it
    Blocks,   // blocked, as on a stalled stick: it never gets back to its event loop
    Answers,  // runs its event loop
};

// A copy of the program started in a child process: it claims, says how it fared, and goes on as
// told until the test ends it.
class CopyInChild {
public:
    CopyInChild(const QString& folder, Afterwards then) {
        int told[2];
        int hold[2];
        if (::pipe(told) != 0 || ::pipe(hold) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(told[0]);
            ::close(hold[1]);
            RunningInstance copy(folder, kName);
            const char claim = static_cast<char>(copy.TryClaim());
            if (::write(told[1], &claim, 1) != 1) ::_exit(1);
            char c;
            switch (then) {
                case Afterwards::Stops:
                    ::raise(SIGSTOP);
                    break;
                case Afterwards::Blocks:
                    while (::read(hold[0], &c, 1) < 0) {
                    }
                    break;
                case Afterwards::Answers:
                    for (;;)
                        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            }
            ::_exit(0);
        }
        ::close(told[1]);
        ::close(hold[0]);
        hold_ = hold[1];
        char claim = -1;
        if (pid_ > 0 && ::read(told[0], &claim, 1) == 1)
            claim_ = static_cast<RunningInstance::Claim>(claim);
        ::close(told[0]);
        int status = 0;
        if (pid_ > 0 && then == Afterwards::Stops) ::waitpid(pid_, &status, WUNTRACED);
    }
    ~CopyInChild() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        ::close(hold_);
    }
    qint64 pid() const { return pid_; }
    std::optional<RunningInstance::Claim> claim() const { return claim_; }

private:
    pid_t pid_ = -1;
    int hold_ = -1;
    std::optional<RunningInstance::Claim> claim_;
};

// The system takes a call into a listening copy's queue whether the copy runs or not: a copy
// that is stopped, or stuck where it never gets back to its event loop, has not answered. The start
// names it within the bound and ends, and the copy is left as it was.
TEST(RunningInstance, ACopyThatHoldsTheLockButIsStuckIsNamed) {
    g_CurrentLang = 1;
    for (const Afterwards then : {Afterwards::Stops, Afterwards::Blocks}) {
        const QString folder = testenv::TempFolder() + QStringLiteral("/%1").arg(int(then));
        ASSERT_TRUE(QDir().mkpath(folder));
        CopyInChild first(folder, then);
        ASSERT_EQ(first.claim(), RunningInstance::Claim::Claimed);
        testenv::Ui().expectBox(QStringLiteral("Tallowprobe is already running (process %1) but "
                                               "does not answer")
                                    .arg(first.pid()));
        const platform::time::Millis before = testenv::Clock().ticks();
        RunningInstance second(folder, kName);
        EXPECT_FALSE(StartHere(second));
        EXPECT_EQ(testenv::Ui().pendingExpectations(), 0) << int(then);
        EXPECT_LE(testenv::Clock().ticks() - before, 1000) << int(then);
        EXPECT_EQ(::kill(static_cast<pid_t>(first.pid()), 0), 0) << int(then);
    }
}

// A copy in its own process that runs takes the call and answers within the bound: the start ends
// without a word. The wait is in real time, as the copy's is.
TEST(RunningInstance, ACopyInAnotherProcessAnswers) {
    g_CurrentLang = 1;
    const QString folder = testenv::TempFolder();
    CopyInChild first(folder, Afterwards::Answers);
    ASSERT_EQ(first.claim(), RunningInstance::Claim::Claimed);
    platform::time::setClock(nullptr);
    RunningInstance second(folder, kName);
    const RunningInstance::Claim claim = second.TryClaim();
    platform::time::setClock(&testenv::Clock());
    EXPECT_EQ(claim, RunningInstance::Claim::Answered);
}

// A start in the moment between making the lock file and locking it: another start that meets the
// file then must leave it where it is, or the first locks a file no longer there and runs beside
// the other.
TEST(RunningInstance, ALockFileNotYetLockedStaysWhereItsMakerLocksIt) {
    g_CurrentLang = 1;
    const QString folder = testenv::TempFolder();
    const int maker = ::open(QFile::encodeName(LockPath(folder)).constData(),
                             O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(maker, 0);
    RunningInstance other(folder, kName);
    EXPECT_EQ(other.TryClaim(), RunningInstance::Claim::Claimed);
    EXPECT_NE(::flock(maker, LOCK_EX | LOCK_NB), 0);
    ::close(maker);
}

// Starts at one moment, each in its own process, many times over: exactly one runs each time, and
// every other one ends (the one that runs takes no call here, so they end by the bound).
TEST(RunningInstance, OfStartsAtOneMomentExactlyOneRuns) {
    constexpr int kStarts = 6;
    constexpr int kRounds = 30;
    const QString folder = testenv::TempFolder();
    for (int round = 0; round < kRounds; ++round) {
        int go[2];
        int told[2];
        int hold[2];
        ASSERT_EQ(::pipe(go), 0);
        ASSERT_EQ(::pipe(told), 0);
        ASSERT_EQ(::pipe(hold), 0);
        std::vector<pid_t> children;
        for (int i = 0; i < kStarts; ++i) {
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::close(go[1]);
                ::close(told[0]);
                ::close(hold[1]);
                char c;
                while (::read(go[0], &c, 1) < 0) {
                }
                RunningInstance start(folder, kName);
                const char claim = static_cast<char>(start.TryClaim());
                if (::write(told[1], &claim, 1) != 1) ::_exit(1);
                // Each start keeps its lock, if it has one, until all have claimed.
                while (::read(hold[0], &c, 1) < 0) {
                }
                ::_exit(0);
            }
            children.push_back(child);
        }
        ::close(go[0]);
        ::close(told[1]);
        ::close(hold[0]);
        ::close(go[1]);  // all start now
        int claimed = 0;
        int ended = 0;
        for (int i = 0; i < kStarts; ++i) {
            char claim = -1;
            ASSERT_EQ(::read(told[0], &claim, 1), 1);
            claimed += claim == static_cast<char>(RunningInstance::Claim::Claimed);
            ended += claim == static_cast<char>(RunningInstance::Claim::Answered) ||
                     claim == static_cast<char>(RunningInstance::Claim::NoAnswer);
        }
        ::close(hold[1]);
        for (const pid_t child : children)
            ::waitpid(child, nullptr, 0);
        ::close(told[0]);
        ASSERT_EQ(claimed, 1) << "round " << round;
        ASSERT_EQ(ended, kStarts - 1) << "round " << round;
    }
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
