#include "sensor/link/RunningInstance.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>

#include <memory>

namespace {

const QString kName = QStringLiteral("Tallowprobe");

// The running program's window, minimised, comes forward when the program is started again; the
// second start does not run. Once the first has ended, a start runs again.
TEST(RunningInstance, ASecondStartBringsTheRunningWindowForwardAndEnds) {
    const QString folder = testenv::TempFolder();
    auto first = std::make_unique<RunningInstance>(folder, kName);
    ASSERT_TRUE(first->Claim());
    QWidget window;
    window.showMinimized();
    int starts = 0;
    QObject::connect(first.get(), &RunningInstance::secondStart, &window, [&] {
        ++starts;
        BringToFront(window);
    });

    EXPECT_FALSE(RunningInstance(folder, kName).Claim());
    for (int i = 0; i < 100 && starts == 0; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(starts, 1);
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());

    first.reset();
    EXPECT_TRUE(RunningInstance(folder, kName).Claim());
}

}  // namespace
