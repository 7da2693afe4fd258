// Qt's own message boxes and file dialogs as both programs show them, each in its real modal loop:
// where a box opens, whether its title has room, and what the file dialog's columns show in each
// language.

#include "platform/ui/QtTranslations.h"
#include "platform/ui/Ui.h"
#include "tests/support/RealUi.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WindowWalk.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTest>
#include <QTreeView>

namespace {

using platform::ui::Buttons;
using platform::ui::Icon;

// A main window away from the middle of the offscreen platform's 800 x 600 screen, shown but not
// yet made active by the window system, as at start-up.
class ProgramWindow : public testing::Test {
protected:
    void SetUp() override {
        main.setWindowTitle(QStringLiteral("Kestrelview"));
        main.setGeometry(20, 30, 360, 260);
        main.show();
        QApplication::setActiveWindow(nullptr);
    }

    QMainWindow main;
};

TEST_F(ProgramWindow, BoxesOpenOverTheProgramWindowAlsoAfterAFileDialog) {
    testenv::RealDialogs real([](QDialog& dialog) { dialog.reject(); });
    platform::ui::MsgBox(QStringLiteral("There is no project!"), Buttons::OK, Icon::Exclamation,
                         QStringLiteral("Warnning"));
    platform::ui::FileDialogRequest request;
    request.folder = testenv::TempFolder();
    platform::ui::ui().openFileName(request);
    platform::ui::MsgBox(QStringLiteral("USB can not connect，retry? "), Buttons::YesNo,
                         Icon::Critical, QStringLiteral("Connect"));

    ASSERT_EQ(real.Places().size(), 3u);
    const QRect program = main.frameGeometry();
    for (const std::size_t box : {0u, 2u}) {
        const QPoint middle = real.Places()[box].center();
        EXPECT_LE((middle - program.center()).manhattanLength(), 2)
            << "box " << box << " at " << middle.x() << "," << middle.y();
    }
}

TEST_F(ProgramWindow, ABoxLeavesItsTitleRoomInTheTitleBar) {
    const QString title = QStringLiteral("Tallowprobe For QT7700 Series");
    int width = 0;
    testenv::RealDialogs real([&](QDialog& box) {
        width = box.width();
        box.reject();
    });
    platform::ui::MsgBox(QStringLiteral("OK?"), Buttons::OK, Icon::None, title);
    QFont font = QApplication::font();
    font.setBold(true);
    // A window manager's title bar takes about 150 pixels for the window's icon and its three
    // buttons.
    EXPECT_GE(width, QFontMetrics(font).horizontalAdvance(title) + 150);
}

// A folder with a file and a folder, and the dialog's list of it, read once the folder is.
class FileDialog : public ProgramWindow {
protected:
    void SetUp() override {
        ProgramWindow::SetUp();
        folder = testenv::TempFolder();
        QFile file(QDir(folder).filePath(QStringLiteral("results.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(123456, 'x'));
        file.close();
        QDir(folder).mkdir(QStringLiteral("runs"));
    }
    void TearDown() override { platform::ui::UseQtChinese(false); }

    // Plays the user in an open dialog once it shows the folder's two entries.
    static void WhenListed(QDialog& dialog, const std::function<void(QTreeView&)>& look) {
        auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(list, nullptr);
        // The folder is read in the background; the dialog fits its columns as it arrives.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) == 2; }));
        QCoreApplication::processEvents();
        look(*list);
    }

    QString folder;
};

TEST_F(FileDialog, DatesSpeakTheProgramsLanguageAndNoColumnIsCut) {
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    static const QRegularExpression chinese(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
    for (const bool inChinese : {true, false}) {
        SCOPED_TRACE(inChinese ? "Chinese" : "English");
        platform::ui::UseQtChinese(inChinese);
        QStringList dates;
        std::vector<walk::Fault> cut;
        testenv::RealDialogs real([&](QDialog& dialog) {
            WhenListed(dialog, [&](QTreeView& list) {
                for (int row = 0; row < 2; ++row)
                    dates << list.model()
                                 ->index(row, 3, list.rootIndex())
                                 .data(Qt::DisplayRole)
                                 .toString();
                cut = walk::CutCells(list, QStringLiteral("file dialog"));
                QHeaderView& header = *list.header();
                for (int column = 1; column <= 3; ++column) {
                    const QString text =
                        list.model()->headerData(column, Qt::Horizontal).toString();
                    if (header.sectionSize(column) < header.sectionSizeHint(column))
                        cut.push_back({QStringLiteral("file dialog"), QStringLiteral("header"),
                                       text, QStringLiteral("header cut")});
                }
            });
            dialog.reject();
        });
        platform::ui::FileDialogRequest request;
        request.folder = folder;
        platform::ui::ui().openFileName(request);

        ASSERT_EQ(dates.size(), 2);
        for (const QString& date : dates) {
            EXPECT_FALSE(date.isEmpty());
            EXPECT_FALSE(date.contains(inChinese ? latin : chinese)) << date.toStdString();
        }
        EXPECT_TRUE(cut.empty()) << walk::FaultLines(cut).toStdString();
    }
}

TEST_F(FileDialog, ChoosesAFileAndTellsItsFilter) {
    int chosenFilter = 0;
    testenv::RealDialogs real([&](QDialog& dialog) {
        auto& files = static_cast<QFileDialog&>(dialog);
        files.selectNameFilter(QStringLiteral("Text (*.txt)"));
        WhenListed(dialog, [](QTreeView&) {});
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(QStringLiteral("results.txt"));
        QTest::keyClick(name, Qt::Key_Return);
    });
    platform::ui::FileDialogRequest request;
    request.folder = folder;
    request.filter = QStringLiteral("Project (*.mpj);;Text (*.txt)");
    request.selectedFilter = &chosenFilter;
    const QString path = platform::ui::ui().openFileName(request);
    EXPECT_EQ(QFileInfo(path), QFileInfo(QDir(folder).filePath(QStringLiteral("results.txt"))));
    EXPECT_EQ(chosenFilter, 2);
}

}  // namespace
