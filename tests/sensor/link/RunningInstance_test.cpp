#include "sensor/link/RunningInstance.h"

#include "sensor/model/CodeModule.h"
#include "tests/support/FullDisk.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QLockFile>
#include <QWidget>

#include <memory>

namespace {

const QString kName = QStringLiteral("Tallowprobe");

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

}  // namespace
