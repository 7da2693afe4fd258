#pragma once

// Every writer of Tarnwick's files, run onto a path as the user runs it: the full saves of both
// kinds of project in each format, the project file and its two images, the graph picture and
// the emptying of the timed-save file at Start. Shared by the end-to-end tests of this folder.

#include "logger/core/DataDefine.h"
#include "logger/core/ProjectFile.h"
#include "logger/core/SampleRing.h"
#include "logger/views/GraphFrm.h"
#include "tests/logger/support/RunFixtures.h"

#include <functional>
#include <vector>

namespace writers {

class WriterTest;

struct Writer {
    const char* file;  // the name it is saved under, which also names the case
    // The readings in the ring of the saves to try: one below and one above the size a buffered
    // writer holds back. Writers of a fixed size have one 0; the timed-save file has none, as
    // it is empty.
    std::vector<int> sizes;
    // The box of a failed save.
    const char* failure;
    std::function<void(WriterTest&, int size)> prepare;
    std::function<void(WriterTest&, const QString& path)> save;
};

// Tarnwick connected, with a graph window of a scan task at hand.
class WriterTest : public runfixtures::RunWindowTest {
public:
    void SetUp() override {
        RunWindowTest::SetUp();
        ProjectOpen = FlagTrue;
        Tasks[KindAuto][0] = {FlagTrue, 0, 1, FuncDCV, 2, 0, KindAuto, {}, StateWaiting};
        TaskCount[KindAuto] = 1;
        for (const char* box : {"Save data successfully!", "Save data unsuccessfully!",
                                "Save file unsuccessfully!", "The picture could not be saved!"})
            testenv::Ui().allowBox(box);
        testenv::Ui().allowBox("Write over the existed file? ", platform::ui::Answer::Yes);
    }

    // A ring of n readings of a datalog, or of the scan task.
    static void Ring(bool scan, int n) {
        ProjectType = scan ? ProjectModeScan : ProjectModeDatalog;
        EmptySampleRing();
        std::vector<SampleRecord> records;
        for (int k = 0; k < n; ++k)
            records.push_back({static_cast<std::int16_t>(scan ? 200 : 101), 45000 + k / 86400.0,
                               static_cast<float>(k * 1.25)});
        if (scan)
            AppendScanRecords(records);
        else
            AppendDatalogRecords(records);
    }

    static void SaveJob(std::uint8_t format, const QString& path) {
        SaveProcessOperation = 0;
        SaveFormatCode = format;
        SaveFilePath = path;
        SaveProcessFrm progress;
        progress.Timer1_Timer();
    }

    void SaveGraph(const QString& path) {
        SelectedItemCaption = QStringLiteral("Item200");
        window->FormToolbar_ButtonClick("Graph");
        testenv::Ui().expectFile(path);
        for (const auto& graph : GraphWindows)
            if (graph) graph->SavePic_Button_Click();
    }

    void StartTimedFile(const QString& path) {
        ProjectType = ProjectModeDatalog;
        testenv::Ui().expectBox("Please set filepath!");
        testenv::Ui().expectFile(path, 2);
        window->TimerSaveDataLogDataProc();
    }

    // Runs the writer onto path; false when it reported a failure.
    static bool Saved(WriterTest& test, const Writer& writer, const QString& path) {
        const std::size_t before = testenv::Ui().boxes().size();
        writer.save(test, path);
        const auto& boxes = testenv::Ui().boxes();
        for (std::size_t k = before; k < boxes.size(); ++k)
            if (boxes[k].text.contains(QLatin1String(writer.failure))) return false;
        return true;
    }
};

inline std::vector<Writer> Writers() {
    const auto ring = [](bool scan) {
        return [scan](WriterTest&, int n) { WriterTest::Ring(scan, n); };
    };
    const auto job = [](std::uint8_t format) {
        return [format](WriterTest&, const QString& path) { WriterTest::SaveJob(format, path); };
    };
    const auto nothing = [](WriterTest&, int) {};
    const auto project = [](WriterTest&, const QString& path) { SaveProjectFile(path); };
    const std::vector<int> both = {10, 3000};
    const char* job_failed = "Save data unsuccessfully!";
    return {
        {"datalog.txt", both, job_failed, ring(false), job(SaveDatalogText)},
        {"datalog.csv", both, job_failed, ring(false), job(SaveDatalogCsv)},
        {"scan.txt", both, job_failed, ring(true), job(SaveScanText)},
        {"scan.csv", both, job_failed, ring(true), job(SaveScanCsv)},
        {"datalog.db", both, job_failed, ring(false), job(SaveDatalogAccess)},
        {"scan.db", both, job_failed, ring(true), job(SaveScanAccess)},
        {"run.mpj", {0}, "Save file unsuccessfully!", nothing, project},
        {"run.clt", {0}, "Save file unsuccessfully!", nothing, project},
        {"run.cst", {0}, "Save file unsuccessfully!", nothing, project},
        {"trend.bmp",
         {0},
         "The picture could not be saved!",
         ring(true),
         [](WriterTest& t, const QString& path) { t.SaveGraph(path); }},
        {"timed.csv",
         {},
         job_failed,
         nothing,
         [](WriterTest& t, const QString& path) { t.StartTimedFile(path); }},
    };
}

}  // namespace writers
