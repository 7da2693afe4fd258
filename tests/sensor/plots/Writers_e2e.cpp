// Every writer of Tallowprobe's files: the project file, the reference table in both variants,
// the measured data and the reference picture. Onto a full disk each reports the failure and
// keeps the old file, small files as well as large ones; otherwise each replaces its file synced,
// through a link to its target and with the file's mode.

#include "sensor/model/SensorProjectFile.h"
#include "sensor/plots/ExchangeFiles.h"
#include "tests/sensor/link/LinkTestSupport.h"
#include "tests/support/FileChecks.h"
#include "tests/support/FullDisk.h"
#include "tests/support/FuseMount.h"
#include "tests/support/KilledSaves.h"
#include "tests/support/OpenHooks.h"
#include "tests/support/SyncLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <functional>

namespace {

using filechecks::Contents;
using filechecks::Entries;
using filechecks::Mode;
using filechecks::Write;

class Writers : public LinkTest {
protected:
    struct Writer {
        const char* file;  // the name it is saved under, which also names the case
        // Reference points or samples of the saves to try: one file below and one above the size
        // a buffered writer holds back; the picture's size is the window's.
        std::vector<int> sizes;
        std::function<void(Writers&, const QString& path)> save;
    };

    void SetUp() override {
        LinkTest::SetUp();
        main->resize(1200, 800);
        main->show();
        slot = AppliedProject();
        Form(slot).TabStrip->setCurrentIndex(0);
        QCoreApplication::processEvents();
        testenv::Ui().allowBox(QStringLiteral("Save data unsuccessfully!"));
        testenv::Ui().allowBox(QStringLiteral("can not be written"));
        testenv::Ui().allowBox(QStringLiteral("The file has existed, whether replace it? "));
    }

    // A table of n points (as many as it holds), and a recording of n samples.
    void Prepare(int n) {
        std::vector<Row> rows;
        for (int k = 0; k < std::clamp(n, 2, MaxRefPoints); ++k)
            rows.push_back({k * 0.5, k * 25.0, k == 0});
        SetRows(slot, rows);
        for (WaveView* view : {&g_MeasView[slot], &g_ValueView[slot]}) {
            view->Samples.clear();
            for (int k = 0; k < n; ++k)
                view->Samples.push_back({static_cast<double>(k), 1.0 / (k + 3)});
            view->Count = n;
            view->Period = 0.1;
        }
    }

    static std::vector<Writer> All() {
        const std::vector<int> both = {2, MaxRefPoints};
        const auto exported = [](int filter, auto click) {
            return [filter, click](Writers& t, const QString& path) {
                testenv::Ui().expectFile(path, filter);
                (t.Form(t.slot).*click)();
            };
        };
        return {
            {"probe.spj", both,
             [](Writers& t, const QString& path) {
                 g_ProjInfo[t.slot].SavePath = path;
                 SaveProject(t.slot);
             }},
            {"points.CSV", both, exported(FilterCsv, &SensorProjFrm::ExportAresBtn_MouseClick)},
            {"points.txt", both, exported(FilterText, &SensorProjFrm::ExportAresBtn_MouseClick)},
            {"measured.CSV", {5, 2000}, exported(FilterCsv, &SensorProjFrm::exportCom_MouseClick)},
            {"picture.bmp", {0}, exported(1, &SensorProjFrm::ExportPicAresBtn_MouseClick)},
        };
    }

    // Runs the writer onto path; false when it reported a failure.
    bool Saved(const Writer& writer, const QString& path) {
        const std::size_t before = testenv::Ui().boxes().size();
        writer.save(*this, path);
        const auto& boxes = testenv::Ui().boxes();
        for (std::size_t k = before; k < boxes.size(); ++k)
            if (boxes[k].text.contains(QLatin1String("unsuccessfully")) ||
                boxes[k].text.contains(QLatin1String("can not be written")))
                return false;
        return true;
    }

    int slot = -1;
};

TEST_F(Writers, OntoAFullDiskEachReportsTheFailureAndKeepsTheOldFile) {
    FullDisk disk;
    for (const Writer& writer : All()) {
        for (int size : writer.sizes) {
            SCOPED_TRACE(std::string(writer.file) + " of " + std::to_string(size));
            const QString path = disk.folder() + "/" + writer.file;
            Write(path, "the old file");
            Prepare(size);
            disk.fill();
            EXPECT_FALSE(Saved(writer, path));
            disk.free();
            EXPECT_EQ(Contents(path), "the old file");
            EXPECT_EQ(Entries(disk.folder()), QStringList{writer.file});
            QFile::remove(path);
        }
    }
}

TEST_F(Writers, EachReplacesItsFileDurablyThroughALinkAndKeepsItsMode) {
    for (const Writer& writer : All()) {
        SCOPED_TRACE(writer.file);
        const QString folder = testenv::TempFolder() + "/" + writer.file;
        const QString file = folder + "/real/" + writer.file;
        const QString link = folder + "/" + writer.file;
        ASSERT_TRUE(QDir().mkpath(folder + "/real"));
        Write(file, "the old file");
        ASSERT_TRUE(QFile::setPermissions(
            file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
        ASSERT_TRUE(QFile::link(file, link));
        Prepare(writer.sizes.front());
        const SyncLog log;
        EXPECT_TRUE(Saved(writer, link));
        EXPECT_TRUE(log.DurablyReplaced(file));
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_NE(Contents(file), "the old file");
        EXPECT_EQ(Mode(file), 0640u);
        EXPECT_EQ(Entries(folder + "/real"), QStringList{writer.file});
    }
}

// On every kind of file system a user saves to (USB sticks, network shares), each writer makes and
// replaces its file and leaves nothing beside it; what killed saves left goes.
TEST_F(Writers, EachSavesOnEveryKindOfFileSystem) {
    for (const FileSystemKind& fs : FileSystemKinds()) {
        for (const Writer& writer : All()) {
            SCOPED_TRACE(std::string(writer.file) + " on " + fs.what);
            const QString folder = testenv::TempFolder() + "/" + fs.what + "/" + writer.file;
            ASSERT_TRUE(QDir().mkpath(folder));
            killedsaves::LeaveKilledSave(folder + "/" + writer.file, "a killed save's");
            Write(folder + "/probe.backup.talvo-save", "the user's");
            OpenHooks hooks;
            hooks.model(fs);
            for (int size : writer.sizes) {
                Prepare(size);
                EXPECT_TRUE(Saved(writer, folder + "/" + writer.file)) << size;
            }
            EXPECT_NE(Contents(folder + "/" + writer.file), "a killed save's");
            QStringList expected = {QString::fromLatin1(writer.file), "probe.backup.talvo-save"};
            expected.sort(Qt::CaseInsensitive);
            EXPECT_EQ(Entries(folder), expected);
        }
    }
}

// Onto a USB stick (FAT or exFAT through FUSE), each writer makes and replaces its file.
TEST_F(Writers, EachSavesOntoAStick) {
    for (const FuseMount::Kind kind : kStickKinds) {
        SCOPED_TRACE(FuseMount::Name(kind));
        FuseMount stick(kind);
        SKIP_WITHOUT_MOUNT(stick);
        QStringList files;
        for (const Writer& writer : All()) {
            SCOPED_TRACE(writer.file);
            const QString path = stick.folder() + "/" + writer.file;
            for (int size : writer.sizes) {
                Prepare(size);
                EXPECT_TRUE(Saved(writer, path)) << size;
            }
            EXPECT_GT(QFileInfo(path).size(), 0);
            files << writer.file;
        }
        files.sort(Qt::CaseInsensitive);
        QStringList entries = Entries(stick.folder());
        entries.sort(Qt::CaseInsensitive);
        EXPECT_EQ(entries, files);
    }
}

}  // namespace
