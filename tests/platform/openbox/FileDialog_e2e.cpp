// Qt's file dialog as both programs show it, on an 800 x 600 desktop under openbox: placed over the
// program's window and grown to fit its columns, it stands within the screen with its frame.

#include "platform/ui/QtTranslations.h"
#include "platform/ui/Ui.h"
#include "tests/support/Desktop.h"
#include "tests/support/RealUi.h"
#include "tests/support/TestEnvironment.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMainWindow>
#include <QTest>
#include <QTreeView>

namespace {

// Enough of a folder that the dialog's size, type and date columns need more room than it opens
// with.
void FillFolder(const QString& folder) {
    for (const char* name : {"a-run-with-a-rather-long-name-of-its-own.txt", "results.csv",
                             "project.mpj", "picture.bmp", "notes.html"}) {
        QFile file(QDir(folder).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(654321, 'x'));
    }
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("runs")));
}

using FileDialogOnTheDesktop = desktop::OnTheDesktop;

TEST_F(FileDialogOnTheDesktop, StandsWithinTheScreenWithItsFrame) {
    const QRect work = desktop::WorkArea();
    const struct {
        const char* what;
        QRect program;  // the program window's own area
        bool chinese;
    } cases[] = {
        {"over a window filling the screen", QRect(1, 20, 798, 575), false},
        {"over a window in the bottom-right corner", QRect(460, 330, 330, 260), false},
        {"over a window in the bottom-right corner, in Chinese", QRect(460, 330, 330, 260), true},
        {"over a window in the top-left corner", QRect(1, 20, 300, 200), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::ui::UseQtChinese(c.chinese);
        const QString folder = testenv::TempFolder() + QStringLiteral("/files");
        ASSERT_TRUE(QDir().mkpath(folder));
        FillFolder(folder);
        QMainWindow program;
        program.setWindowTitle(QStringLiteral("Kestrelview"));
        program.setGeometry(c.program);
        program.show();
        ASSERT_TRUE(desktop::WaitForFrame(program));

        QRect shown;
        bool within = false;
        testenv::RealDialogs real([&](QDialog& dialog) {
            auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
            ASSERT_NE(list, nullptr);
            ASSERT_TRUE(desktop::WaitForFrame(dialog));
            // The folder is read in the background, and the columns fitted as it arrives.
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) >= 6; }));
            const auto columnsFit = [&] {
                int wide = 0;
                for (int column = 0; column < list->model()->columnCount(); ++column)
                    if (!list->isColumnHidden(column)) wide += list->columnWidth(column);
                return wide <= list->viewport()->width();
            };
            // And it stays there once Qt knows where it stands, so that nothing Qt asked for
            // from an older idea of the place can still move it.
            within = QTest::qWaitFor([&] {
                return columnsFit() && dialog.geometry() == desktop::Area(dialog) &&
                       work.contains(desktop::FramedArea(dialog));
            });
            shown = desktop::FramedArea(dialog);
            dialog.reject();
        });
        platform::ui::FileDialogRequest request;
        request.folder = folder;
        request.filter = QStringLiteral("All (*)");
        platform::ui::ui().saveFileName(request);
        EXPECT_TRUE(within) << shown.x() << "," << shown.y() << " " << shown.width() << "x"
                            << shown.height();
        QDir(folder).removeRecursively();
    }
    platform::ui::UseQtChinese(false);
}

}  // namespace
