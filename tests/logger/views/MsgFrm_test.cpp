// The message pane: lines in front of the log, status texts in place of it, one colour for all,
// clear and copy, and the version on a Shift click.

#include "logger/views/MsgFrm.h"
#include "logger/tasks/PopuMenuFrm.h"
#include "tests/logger/support/RunFixtures.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>

#include <cstdlib>

namespace {

class MsgFrmTest : public runfixtures::RunStateTest {
protected:
    void SetUp() override {
        RunStateTest::SetUp();
        PopuMenuFrm::Unload();
    }
    void TearDown() override {
        PopuMenuFrm::Unload();
        RunStateTest::TearDown();
    }

    MsgFrm pane;
};

TEST_F(MsgFrmTest, LinesGoInFrontAndAStatusReplacesEverything) {
    EXPECT_EQ(pane.Text(), "");
    EXPECT_EQ(pane.Colour(), QColor(0, 0, 192));
    EXPECT_EQ(MsgFrm::DefaultInstance(), &pane);

    MessageLogAddLine("A");
    MessageLogAddLine("B", QColor(255, 0, 0));
    EXPECT_EQ(pane.Text(), "B\nA\n");
    MessageLogAddLine("C");
    EXPECT_EQ(pane.Colour(), QColor(255, 0, 0));

    MessageLogSetStatus("Datalog stop !", QColor(0, 0, 255));
    EXPECT_EQ(pane.Text(), QStringLiteral("Datalog stop !"));
    EXPECT_EQ(pane.Colour(), QColor(0, 0, 255));
    MessageLogAddLine("<b>D</b>");
    EXPECT_EQ(pane.msg_label->text(), "<b>D</b>\nDatalog stop !");
    EXPECT_EQ(pane.msg_label->textFormat(), Qt::PlainText);
}

// Lines written while the pane holds new lines stay under every status, which stands above them,
// until they are let go; a change of language keeps them so.
TEST_F(MsgFrmTest, HeldLinesStayUnderEveryStatusUntilLetGo) {
    MessageLogAddLine("before");
    MessageLogHoldNewLines();
    MessageLogAddLine("held A");
    MessageLogSetStatus("Datalog stop !");
    MessageLogAddLine("held B");
    MessageLogStopHoldingNewLines();
    MessageLogAddLine("later");
    MessageLogSetStatus("Datalog is running .");
    EXPECT_EQ(pane.Text(), "Datalog is running .\nheld B\nheld A\n");
    pane.SetLogLanguage();
    EXPECT_EQ(pane.Text(), "Datalog is running .\nheld B\nheld A\n");

    MessageLogLetHeldLinesGo();
    MessageLogSetStatus("Datalog stop !");
    EXPECT_EQ(pane.Text(), "Datalog stop !");
}

// Pixels of the label near a colour, as the user sees them drawn.
int PixelsNear(QLabel& label, const QColor& colour) {
    const QImage image = label.grab().toImage();
    int near = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) < 60 &&
                std::abs(pixel.green() - colour.green()) < 60 &&
                std::abs(pixel.blue() - colour.blue()) < 60)
                ++near;
        }
    return near;
}

// A held line keeps the colour it was written in under statuses of other colours; the log's text
// and the label's own colour stay as they were, and a held line is shown as written, never as
// markup. Let go, the lines take the one colour of the log again.
TEST_F(MsgFrmTest, AHeldLineKeepsItsColourUnderAStatusOfAnother) {
    const QColor red(255, 0, 0);
    const QColor blue(0, 0, 255);
    pane.resize(600, 200);
    MessageLogHoldNewLines();
    MessageLogAddLine("<b>Readings not received: 3</b>", red);
    MessageLogStopHoldingNewLines();
    MessageLogSetStatus("Datalog is running . .", blue);
    EXPECT_EQ(pane.Text(), "Datalog is running . .\n<b>Readings not received: 3</b>\n");
    EXPECT_EQ(pane.Colour(), blue);
    EXPECT_GT(PixelsNear(*pane.msg_label, red), 20);
    EXPECT_GT(PixelsNear(*pane.msg_label, blue), 20);
    EXPECT_FALSE(pane.msg_label->text().contains("<b>Readings"));

    MessageLogLetHeldLinesGo();
    EXPECT_EQ(pane.Text(), "Datalog is running . .\n<b>Readings not received: 3</b>\n");
    EXPECT_EQ(PixelsNear(*pane.msg_label, red), 0);
    EXPECT_EQ(pane.msg_label->textFormat(), Qt::PlainText);
}

// A line longer than the pane is wide goes on below, held or not, rather than being cut at the
// pane's edge.
TEST_F(MsgFrmTest, ALineLongerThanThePaneGoesOnBelow) {
    pane.resize(300, 200);
    const QString line = QStringLiteral(
        "Readings of the ended run may still be in the meter: the new run did not start! Stop "
        "reads them; Start reads them before it starts anew.");
    MessageLogAddLine(line);
    const int oneLine = pane.msg_label->fontMetrics().height();
    const int width = pane.msg_label->width();
    EXPECT_GE(pane.msg_label->heightForWidth(width), 3 * oneLine);
    MessageLogHoldNewLines();
    MessageLogAddLine(line, QColor(255, 0, 0));
    MessageLogStopHoldingNewLines();
    MessageLogSetStatus("Datalog is running .", QColor(0, 0, 255));
    EXPECT_GE(pane.msg_label->heightForWidth(width), 4 * oneLine);
}

// Each text is kept in both languages; a change of language writes the whole log again in the
// new one, statuses, lines, line feeds and a text the same in both included, in the order it came.
TEST_F(MsgFrmTest, AChangeOfLanguageWritesTheWholeLogAgainInItsOrder) {
    LanguageIndex = 1;
    MessageLogSetStatus(QStringLiteral("扫描运行中..."), QStringLiteral("Scan is running ..."),
                        QColor(0, 255, 0));
    MessageLogAddLine("Item201");
    LanguageIndex = 0;
    MessageLogAddLine(QStringLiteral("扫描停止！"), QStringLiteral("Scan stop !"),
                      QColor(0, 0, 255));
    EXPECT_EQ(pane.Text(), QStringLiteral("扫描停止！\nItem201\nScan is running ..."));

    pane.SetLogLanguage();
    EXPECT_EQ(pane.Text(), QStringLiteral("扫描停止！\nItem201\n扫描运行中..."));
    LanguageIndex = 1;
    pane.SetLogLanguage();
    EXPECT_EQ(pane.Text(), "Scan stop !\nItem201\nScan is running ...");
    EXPECT_EQ(pane.Colour(), QColor(0, 0, 255));

    // A status and a clear leave nothing behind that a later change would bring back.
    MessageLogSetStatus(QStringLiteral("高速采集停止！"), QStringLiteral("Datalog stop !"));
    LanguageIndex = 0;
    pane.SetLogLanguage();
    EXPECT_EQ(pane.Text(), QStringLiteral("高速采集停止！"));
    pane.Clear();
    pane.AddLine(QStringLiteral("删除任务项成功！"),
                 QStringLiteral("Delete task item successfully!"));
    LanguageIndex = 1;
    pane.SetLogLanguage();
    EXPECT_EQ(pane.Text(), "Delete task item successfully!\n");
}

TEST_F(MsgFrmTest, ClearKeepsTheColourAndCopyTakesTheWholeText) {
    QGuiApplication::clipboard()->setText("before");
    pane.Copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "");

    pane.AddLine("one", QColor(0, 255, 0));
    pane.AddLine("two");
    pane.Copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "two\none\n");
    EXPECT_EQ(pane.Text(), "two\none\n");
    pane.Clear();
    EXPECT_EQ(pane.Text(), "");
    EXPECT_EQ(pane.Colour(), QColor(0, 255, 0));
}

TEST_F(MsgFrmTest, ALeftClickWithShiftAloneShowsTheVersion) {
    testenv::Ui().expectBox("Version 00.03.00.00.01");
    pane.msg_label_MouseUp(Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(testenv::Ui().boxes().back().title, "Version");
    EXPECT_EQ(testenv::Ui().boxes().back().icon, platform::ui::Icon::Information);
    pane.msg_label_MouseUp(Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier);
    pane.msg_label_MouseUp(Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(testenv::Ui().boxes().size(), 1u);
}

TEST_F(MsgFrmTest, TheRightClickMenuCopiesAndClearsTheLogAndOpeningItKeepsTheLog) {
    pane.AddLine("kept when the menu is first used");
    pane.msg_label_MouseUp(Qt::RightButton, Qt::ShiftModifier);
    EXPECT_EQ(pane.Text(), "kept when the menu is first used\n");
    QMenu* menu = PopuMenuFrm::Instance().PopupMsgText;
    EXPECT_TRUE(menu->isVisible());
    menu->hide();

    pane.AddLine("stays");
    pane.msg_label_MouseUp(Qt::RightButton, Qt::NoModifier);
    menu->hide();
    PopuMenuFrm::Instance().copy->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "stays\nkept when the menu is first used\n");
    PopuMenuFrm::Instance().clear->trigger();
    EXPECT_EQ(pane.Text(), "");
}

TEST_F(MsgFrmTest, TheLabelKeepsItsMarginsAndStaysPutInATinyPane) {
    const double perPixel = 1440.0 / pane.logicalDpiX();
    pane.resize(static_cast<int>(3000 / perPixel), static_cast<int>(2000 / perPixel));
    pane.Form_Resize();
    const QRect laidOut = pane.msg_label->geometry();
    EXPECT_NEAR(laidOut.top() * perPixel, 100, perPixel);
    EXPECT_NEAR(laidOut.width() * perPixel, 3000 - 200, 2 * perPixel);
    pane.resize(static_cast<int>(150 / perPixel), static_cast<int>(2000 / perPixel));
    pane.Form_Resize();
    EXPECT_EQ(pane.msg_label->geometry(), laidOut);
}

}  // namespace
