// A file whose name is not UTF-8 (an old stick's Latin-1 "café.txt") chosen in Qt's own file
// dialog, in its real modal loop: the choice is refused with a message in the program's language,
// never taken for a second file named with U+FFFD; a name that really holds U+FFFD is kept.

#include "platform/ui/QtTranslations.h"
#include "platform/ui/Ui.h"
#include "tests/support/FileChecks.h"
#include "tests/support/RealUi.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void MakeRaw(const QByteArray& path, const QByteArray& bytes) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.constData(), bytes.size()), bytes.size());
    ::close(fd);
}

struct Chosen {
    QString path;
    QStringList boxes;
};

// Types name into the dialog as the list writes a clicked file's name there, and accepts.
Chosen Choose(bool save, const QString& folder, const QString& name) {
    Chosen chosen;
    testenv::RealDialogs real([&](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            chosen.boxes << box->text();
            box->accept();
            return;
        }
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        edit->setText(name);
        QTest::keyClick(edit, Qt::Key_Return);
        // Qt's own dialog may refuse the name itself and stay open.
        if (dialog.isVisible()) dialog.reject();
    });
    platform::ui::FileDialogRequest request;
    request.folder = folder;
    chosen.path =
        save ? platform::ui::ui().saveFileName(request) : platform::ui::ui().openFileName(request);
    return chosen;
}

TEST(FileNames, ANameNotInUtf8IsRefusedWithAMessageAndNothingElseIsNamed) {
    const QString folder = testenv::TempFolder();
    const QByteArray native = QFile::encodeName(folder);
    MakeRaw(native + "/caf\xe9.txt", "the old contents");
    const QString shown = QFile::decodeName(native + "/caf\xe9.txt");
    ASSERT_TRUE(shown.contains(QChar::ReplacementCharacter));
    const QString name = QFileInfo(shown).fileName();

    for (const bool chinese : {false, true}) {
        platform::ui::UseQtChinese(chinese);
        const Chosen saved = Choose(true, folder, name);
        EXPECT_TRUE(saved.path.isEmpty()) << saved.path.toStdString();
        ASSERT_EQ(saved.boxes.size(), 1);
        EXPECT_TRUE(saved.boxes[0].contains(chinese ? QStringLiteral("UTF-8 编码")
                                                    : QStringLiteral("not in UTF-8")))
            << saved.boxes[0].toStdString();
        const Chosen opened = Choose(false, folder, name);
        EXPECT_TRUE(opened.path.isEmpty());
        EXPECT_FALSE(opened.boxes.isEmpty());
    }
    platform::ui::UseQtChinese(false);
    // Still the one file, unchanged (Qt cannot list it: it is read by its raw name).
    QFile kept;
    const int fd = ::open(native + "/caf\xe9.txt", O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(kept.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
    EXPECT_EQ(kept.readAll(), "the old contents");
    EXPECT_FALSE(QFile::exists(shown));
    ::unlink(native + "/caf\xe9.txt");
}

// A name that really holds U+FFFD beside a name of another encoding that Qt shows as the same:
// neither choice can tell which file is meant, so both are refused and neither file is touched;
// nor is a file in a folder whose own name is of another encoding.
TEST(FileNames, ANameShownLikeOneOfAnotherEncodingIsRefused) {
    const QString folder = testenv::TempFolder();
    const QByteArray native = QFile::encodeName(folder);
    MakeRaw(native + "/caf\xe9.txt", "Latin-1");
    const QString real = folder + QStringLiteral("/caf\uFFFD.txt");
    filechecks::Write(real, "valid UTF-8");
    ASSERT_EQ(QFile::decodeName(native + "/caf\xe9.txt"), real);
    ASSERT_EQ(::mkdir(native + "/old\xe9", 0755), 0);
    MakeRaw(native + "/old\xe9/inside.txt", "in a Latin-1 folder");
    const QString inside = QFile::decodeName(native + "/old\xe9") + "/inside.txt";
    for (const bool save : {true, false}) {
        SCOPED_TRACE(save ? "save" : "open");
        const Chosen same = Choose(save, folder, QFileInfo(real).fileName());
        EXPECT_TRUE(same.path.isEmpty()) << same.path.toStdString();
        EXPECT_EQ(same.boxes.size(), 1);
        const Chosen below = Choose(save, folder, inside);
        EXPECT_TRUE(below.path.isEmpty()) << below.path.toStdString();
        EXPECT_FALSE(below.boxes.isEmpty());
    }
    EXPECT_EQ(filechecks::Contents(real), "valid UTF-8");
    // Qt cannot remove what it cannot name.
    ::unlink(native + "/caf\xe9.txt");
    ::unlink(native + "/old\xe9/inside.txt");
    ::rmdir(native + "/old\xe9");
}

TEST(FileNames, ANameThatHoldsTheReplacementCharacterItselfIsKept) {
    const QString folder = testenv::TempFolder();
    const QString real = folder + QStringLiteral("/caf\uFFFD.txt");
    filechecks::Write(real, "valid UTF-8");
    for (const bool save : {true, false}) {
        const Chosen chosen = Choose(save, folder, QFileInfo(real).fileName());
        EXPECT_EQ(QFileInfo(chosen.path), QFileInfo(real));
        EXPECT_TRUE(chosen.boxes.isEmpty() || save);  // Qt asks before writing over
    }
}

}  // namespace
