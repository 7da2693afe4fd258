// Qt's own message boxes and file dialogs as both programs show them, each in its real modal loop:
// where a box opens, whether its title has room, and what the file dialog's columns show in each
// language.

#include "platform/ui/QtTranslations.h"
#include "platform/ui/Ui.h"
#include "tests/support/RealUi.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WindowWalk.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTreeView>

#include <algorithm>

namespace {

using platform::ui::Buttons;
using platform::ui::Icon;

// A main window away from the middle of the offscreen platform's 800 x 600 screen, shown but not
// yet made active by the window system, as at start-up.
class ProgramWindow : public testing::Test {
protected:
    // Puts the window near the top left, far from the screen's middle, so a box opened over the
    // screen's middle lands somewhere other than over this window.
    void SetUp() override {
        main.setWindowTitle(QStringLiteral("Kestrelview"));
        main.setGeometry(20, 30, 360, 260);
        main.show();
        // Clears the active window, so code that finds a parent through the active window gets
        // none, as it would before the window system activates the main window.
        QApplication::setActiveWindow(nullptr);
    }

    QMainWindow main;
};

TEST_F(ProgramWindow, BoxesOpenOverTheProgramWindowAlsoAfterAFileDialog) {
    std::vector<walk::Fault> faults;
    int boxes = 0;
    // Every modal dialog the code opens is handed here while its loop runs; message boxes are
    // checked against the main window, and every dialog, the file dialog included, is then
    // rejected to end its loop.
    testenv::RealDialogs real([&](QDialog& dialog) {
        if (qobject_cast<QMessageBox*>(&dialog)) {
            ++boxes;
            const auto found = walk::MessageBoxFaults(dialog, main, QStringLiteral("box"));
            faults.insert(faults.end(), found.begin(), found.end());
        }
        dialog.reject();
    });
    platform::ui::MsgBox(QStringLiteral("There is no project!"), Buttons::OK, Icon::Exclamation,
                         QStringLiteral("Warnning"));
    platform::ui::FileDialogRequest request;
    request.folder = testenv::TempFolder();
    // A file dialog comes between the two boxes, so the second box must still open over the main
    // window after that dialog has closed.
    platform::ui::ui().openFileName(request);
    platform::ui::MsgBox(QStringLiteral("OK?"), Buttons::YesNo, Icon::Critical,
                         QStringLiteral("Tallowprobe For QT7700 Series"));

    // Only message boxes are counted; the file dialog passes through the same callback but is not
    // a QMessageBox.
    EXPECT_EQ(boxes, 2);
    EXPECT_TRUE(faults.empty()) << walk::FaultLines(faults).toStdString();
}

// The set of a refusal whose answer is not used: Cancel, Try Again and Continue left to right,
// Try Again the default, each in the program's language; each button gives its own answer and
// Escape gives Cancel's.
TEST_F(ProgramWindow, CancelTryAgainContinueStandInTheirOrderWithTryAgainTheDefault) {
    // Expected button texts from left to right for each language; the Chinese texts keep their
    // bracketed letter because only the '&' marker is removed before comparing.
    const struct {
        bool chinese;
        QStringList texts;
    } languages[] = {
        {false, {"Cancel", "Try Again", "Continue"}},
        {true, {QStringLiteral("取消"), QStringLiteral("重试(T)"), QStringLiteral("继续(C)")}}};
    // Each press and the answer MsgBox must return for it; index 0 is the leftmost button after
    // sorting.
    const struct {
        int press;  // the button pressed, or -1 for Escape
        platform::ui::Answer answer;
    } presses[] = {{0, platform::ui::Answer::Cancel},
                   {1, platform::ui::Answer::TryAgain},
                   {2, platform::ui::Answer::Continue},
                   {-1, platform::ui::Answer::Cancel}};
    for (const auto& language : languages) {
        platform::ui::UseQtChinese(language.chinese);
        for (const auto& press : presses) {
            SCOPED_TRACE(testing::Message() << language.chinese << " " << press.press);
            QStringList shown;
            QString focused;
            // Each MsgBox run gets its own callback, so shown and focused hold that run's buttons
            // only.
            testenv::RealDialogs real([&](QDialog& dialog) {
                auto& box = static_cast<QMessageBox&>(dialog);
                QList<QAbstractButton*> buttons = box.buttons();
                // Sorting by screen x makes the compared order the order on screen, not the order
                // of the box's button list.
                std::sort(buttons.begin(), buttons.end(), [](auto* a, auto* b) {
                    return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
                });
                for (QAbstractButton* button : buttons)
                    shown << button->text().remove(QLatin1Char('&'));
                // Read before any press; it stays empty when the box has no default, and the check
                // below then fails.
                if (box.defaultButton()) focused = box.defaultButton()->text().remove('&');
                // An index outside the button list also sends Escape, so a box with fewer buttons
                // than expected still closes.
                if (press.press < 0 || press.press >= buttons.size())
                    QTest::keyClick(&box, Qt::Key_Escape);
                else
                    buttons[press.press]->click();
            });
            // DefaultButton::Second asks for Try Again, the middle of the three buttons, to be the
            // default.
            const auto answer = platform::ui::MsgBox(
                QStringLiteral("Sample dot must more then 0"), Buttons::CancelTryAgainContinue,
                Icon::Critical, QStringLiteral("Notice"), platform::ui::DefaultButton::Second);
            EXPECT_EQ(shown.join(" | ").toStdString(), language.texts.join(" | ").toStdString());
            EXPECT_EQ(focused.toStdString(), language.texts.value(1).toStdString());
            EXPECT_EQ(answer, press.answer);
        }
    }
    // Restores English, because the language chosen here would otherwise carry over into later
    // tests.
    platform::ui::UseQtChinese(false);
}

// A folder with a file and a folder in it.
class FileDialog : public ProgramWindow {
protected:
    // Builds the folder the dialog opens on: results.txt of 123456 bytes, notes.txt of 3 bytes,
    // and a runs folder holding a long-named 2048-byte file, so the name and size columns hold
    // values of different widths.
    void SetUp() override {
        ProgramWindow::SetUp();
        folder = testenv::TempFolder();
        QFile file(QDir(folder).filePath(QStringLiteral("results.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(123456, 'x'));
        file.close();
        Write(QStringLiteral("notes.txt"), 3);
        QDir(folder).mkdir(QStringLiteral("runs"));
        Write(QStringLiteral("runs/a-much-longer-name-of-a-run.txt"), 2048);
    }
    // Writes that many 'x' bytes; the name may include a subfolder, which must already exist.
    void Write(const QString& name, int bytes) {
        QFile file(QDir(folder).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(bytes, 'x'));
    }
    // Puts the language back to English after every test, including one that stopped on a failed
    // assertion.
    void TearDown() override { platform::ui::UseQtChinese(false); }

    QString folder;
};

TEST_F(FileDialog, DatesSpeakTheProgramsLanguageAndNoColumnIsCut) {
    // Chinese is checked first, so English is then checked after switching back from Chinese.
    for (const walk::Language language : {walk::Language::Chinese, walk::Language::English}) {
        const bool chinese = language == walk::Language::Chinese;
        SCOPED_TRACE(chinese ? "Chinese" : "English");
        platform::ui::UseQtChinese(chinese);
        std::vector<walk::Fault> faults;
        testenv::RealDialogs real([&](QDialog& dialog) {
            // Checks the first listing, then moves the open dialog into runs to check the columns
            // with the long name and the other size there.
            faults = walk::FileDialogFaults(dialog, language, QStringLiteral("file dialog"));
            // And in the next folder the user opens.
            static_cast<QFileDialog&>(dialog).setDirectory(QDir(folder).filePath("runs"));
            const auto next = walk::FileDialogFaults(dialog, language, QStringLiteral("runs"));
            faults.insert(faults.end(), next.begin(), next.end());
            // Rejecting ends the modal loop, so saveFileName returns with no name; its result is
            // not used.
            dialog.reject();
        });
        platform::ui::FileDialogRequest request;
        request.folder = folder;
        platform::ui::ui().saveFileName(request);
        EXPECT_TRUE(faults.empty()) << walk::FaultLines(faults).toStdString();
    }
}

// Another file type lists files the folder's first listing hid, of other sizes and types: their
// columns are fitted too.
TEST_F(FileDialog, AnotherFileTypeListsItsFilesWithNoColumnCut) {
    // A project file, so that the first filter, Project (*.mpj), lists something while the .txt
    // files stay hidden.
    Write(QStringLiteral("a.mpj"), 3);
    for (const walk::Language language : {walk::Language::Chinese, walk::Language::English}) {
        const bool chinese = language == walk::Language::Chinese;
        SCOPED_TRACE(chinese ? "Chinese" : "English");
        platform::ui::UseQtChinese(chinese);
        std::vector<walk::Fault> faults;
        testenv::RealDialogs real([&](QDialog& dialog) {
            auto& files = static_cast<QFileDialog&>(dialog);
            faults = walk::FileDialogFaults(dialog, language, QStringLiteral("projects"));
            // The dialog's file list is its child named treeView; the lambda looks for a name
            // among the rows under the list's current root.
            auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
            ASSERT_NE(list, nullptr);
            const auto listed = [list](const QString& name) {
                const QAbstractItemModel& model = *list->model();
                for (int row = 0; row < model.rowCount(list->rootIndex()); ++row)
                    if (model.index(row, 0, list->rootIndex()).data().toString() == name)
                        return true;
                return false;
            };
            // Confirms that the first listing is the project filter's before switching to Text.
            ASSERT_FALSE(listed(QStringLiteral("results.txt")));
            files.selectNameFilter(QStringLiteral("Text (*.txt)"));
            // The dialog hides and shows files by type as it sorts them, after the choice.
            ASSERT_TRUE(QTest::qWaitFor([&] { return listed(QStringLiteral("results.txt")); }));
            // Runs only once results.txt is listed, so the newly shown rows are the ones measured.
            const auto next = walk::FileDialogFaults(dialog, language, QStringLiteral("text"));
            faults.insert(faults.end(), next.begin(), next.end());
            dialog.reject();
        });
        platform::ui::FileDialogRequest request;
        request.folder = folder;
        // Two filters separated by ";;"; the dialog starts on the first one, Project.
        request.filter = QStringLiteral("Project (*.mpj);;Text (*.txt)");
        platform::ui::ui().openFileName(request);
        EXPECT_TRUE(faults.empty()) << walk::FaultLines(faults).toStdString();
    }
}

TEST_F(FileDialog, ChoosesAFileAndTellsItsFilter) {
    int chosenFilter = 0;
    testenv::RealDialogs real([&](QDialog& dialog) {
        auto& files = static_cast<QFileDialog&>(dialog);
        // Text is picked before the name is typed, so the reported filter is this choice and not
        // the first filter.
        files.selectNameFilter(QStringLiteral("Text (*.txt)"));
        // Its faults are discarded; this test only checks the chosen file and filter.
        walk::FileDialogFaults(dialog, walk::Language::English, QStringLiteral("listed"));
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(QStringLiteral("results.txt"));
        // Return in the name field accepts the typed name and ends the modal loop without a
        // reject.
        QTest::keyClick(name, Qt::Key_Return);
    });
    platform::ui::FileDialogRequest request;
    request.folder = folder;
    request.filter = QStringLiteral("Project (*.mpj);;Text (*.txt)");
    // openFileName writes the index of the chosen filter here.
    request.selectedFilter = &chosenFilter;
    const QString path = platform::ui::ui().openFileName(request);
    EXPECT_EQ(QFileInfo(path), QFileInfo(QDir(folder).filePath(QStringLiteral("results.txt"))));
    // The index counts from 1, so Text, the second filter, gives 2.
    EXPECT_EQ(chosenFilter, 2);
}

}  // namespace
