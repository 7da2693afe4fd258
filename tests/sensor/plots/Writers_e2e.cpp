// Every writer of Tallowprobe's files: the project file, the reference table in both variants,
// the measured data and the reference picture. Onto a full disk each reports the failure and
// keeps the old file, small files as well as large ones; otherwise each replaces its file synced,
// through a link to its target and with the file's mode.

#include "sensor/model/SensorProjectFile.h"
#include "sensor/plots/ExchangeFiles.h"
#include "tests/sensor/link/LinkTestSupport.h"
#include "tests/support/FileChecks.h"
#include "tests/support/FullDisk.h"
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

}  // namespace
