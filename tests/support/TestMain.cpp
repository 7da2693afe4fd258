/*
 * Runs the Google Test suite inside a QApplication and resets the shared test environment before
 * each test starts.
 */
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>

namespace {

class ResetEachTest : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { testenv::ResetForTest(); }
};

}  // namespace

int main(int argc, char** argv) {
    // Defaults to the offscreen platform so that no display is needed, but keeps a platform the
    // caller set.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new ResetEachTest);
    return RUN_ALL_TESTS();
}
