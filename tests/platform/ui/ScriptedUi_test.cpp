/*
 * Exercises the scripted UI that the test environment routes dialogs through. A test queues
 * expected message boxes, modal runs, file names and colours, and each call uses up the next
 * expectation in order, while an allowed box answers any number of times. Every box shown is
 * recorded with its title, buttons, icon and default button. A box, modal run or file dialog that
 * no expectation covers fails the test without stopping it and gets a cautious answer.
 */
#include "platform/ui/ScriptedUi.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QDialog>

using namespace platform::ui;

TEST(ScriptedUi, AnswersExpectedBoxesInOrderAndRecordsThem) {
    // A box whose title is empty takes this title.
    SetDefaultTitle(QStringLiteral("Kestrelview"));
    // An expectation matches by text contained in the message: "Restart?" matches "Item is
    // running!Restart? ".
    testenv::Ui().expectBox(QStringLiteral("Restart?"), Answer::Yes);
    testenv::Ui().expectBox(QStringLiteral("saved"), Answer::OK);

    EXPECT_EQ(MsgBox("Item is running!Restart? ", Buttons::YesNo, Icon::Question, {},
                     DefaultButton::Second),
              Answer::Yes);
    EXPECT_EQ(MsgBox("Data saved", Buttons::OK, Icon::Information, "Info"), Answer::OK);

    const auto& boxes = testenv::Ui().boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].title, "Kestrelview");  // no title of its own: the program's
    EXPECT_EQ(boxes[0].buttons, Buttons::YesNo);
    EXPECT_EQ(boxes[0].icon, Icon::Question);
    EXPECT_EQ(boxes[0].focus, DefaultButton::Second);
    // No default was passed for this box, so the first button is the default.
    EXPECT_EQ(boxes[1].focus, DefaultButton::First);
    EXPECT_EQ(boxes[1].title, "Info");
    // Both queued expectations were used up.
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
}

TEST(ScriptedUi, AnUnexpectedBoxFailsTheTestAndGetsTheCautiousAnswer) {
    Answer a = Answer::Yes;
    // Nothing is queued, so the call fails the test and a Yes/No box gets No.
    EXPECT_NONFATAL_FAILURE(a = MsgBox("Delete all?", Buttons::YesNo, Icon::Question),
                            "unexpected message box \"Delete all?\"");
    EXPECT_EQ(a, Answer::No);

    testenv::Ui().expectBox(QStringLiteral("something else"));
    // A queued expectation whose text does not match also fails, and a Yes/No/Cancel box gets
    // Cancel.
    EXPECT_NONFATAL_FAILURE(a = MsgBox("Save?", Buttons::YesNoCancel, Icon::Question),
                            "expected one containing \"something else\"");
    EXPECT_EQ(a, Answer::Cancel);
}

TEST(ScriptedUi, AllowedBoxesAnswerEveryTime) {
    // Unlike expectBox, allowBox is not used up, so both calls below match.
    testenv::Ui().allowBox(QStringLiteral("USB"), Answer::Retry);
    EXPECT_EQ(MsgBox("USB not connected", Buttons::RetryCancel), Answer::Retry);
    EXPECT_EQ(MsgBox("USB not connected", Buttons::RetryCancel), Answer::Retry);
}

TEST(ScriptedUi, ModalRunsAndDialogsFollowTheScript) {
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Choose"));
    testenv::Ui().expectModal([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Choose");
        // The value this script returns becomes RunModal's result.
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(RunModal(dialog), QDialog::Accepted);
    // The only scripted run was used above, so this one is unexpected and gets Rejected.
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(RunModal(dialog), QDialog::Rejected),
                            "unexpected modal window \"Choose\"");

    testenv::Ui().expectFile(QStringLiteral("/tmp/a.mpj"));
    // The third braced value becomes the request's file name, which is recorded as shown by the
    // next check.
    EXPECT_EQ(ui().saveFileName({"Save", "/tmp", "a.mpj", "*.mpj"}), "/tmp/a.mpj");
    EXPECT_EQ(testenv::Ui().fileRequests().back().fileName, "a.mpj");
    EXPECT_NONFATAL_FAILURE(EXPECT_TRUE(ui().openFileName({"Open", {}, {}, {}}).isEmpty()),
                            "unexpected open-file dialog");

    testenv::Ui().expectColour(QColor(Qt::red));
    EXPECT_EQ(ui().colour(Qt::black, "Colour"), QColor(Qt::red));
    // An empty expectation stands for a cancelled colour dialog, so no colour comes back.
    testenv::Ui().expectColour(std::nullopt);
    EXPECT_FALSE(ui().colour(Qt::black, "Colour").has_value());
}
