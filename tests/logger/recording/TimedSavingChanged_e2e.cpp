// Timed saving onto a file that does not stay the run's: another program writes it over in place
// or renames its own file onto it in other capitals, or the stick is pulled out in the middle of
// an append. A run says its data have been saved only where the chosen file holds its readings,
// nothing of another program's file is cut or written, and once the stick is back and the next
// save or start has run, the file holds no torn line.

#include "logger/app/MainModule.h"
#include "logger/core/DataDefine.h"
#include "logger/recording/MeasurementFile.h"
#include "platform/files/FileOutput.h"
#include "tests/logger/support/RunFixtures.h"
#include "tests/support/CutWrite.h"
#include "tests/support/FileChecks.h"
#include "tests/support/FuseMount.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

using filechecks::Contents;
using filechecks::Entries;
using filechecks::Write;
using platform::ui::Answer;
using Pull = FuseMount::Pull;

class TimedSavingChangedTest : public runfixtures::TimedRunTest {
protected:
    // The run's readings as a save writes them.
    static QByteArray Readings() {
        const QString path = testenv::TempFolder() + "/readings.csv";
        EXPECT_TRUE(WriteMeasurementFile(path, SaveDatalogCsv, {}));
        return Contents(path);
    }

    // Whether a box since the first `from` said the data have been saved.
    static bool SaidSaved(std::size_t from) {
        const auto boxes = testenv::Ui().boxes();
        for (std::size_t k = from; k < boxes.size(); ++k)
            if (boxes[k].text.contains("saved!")) return true;
        return false;
    }
};

enum class Change {
    PrintedOver,
    SameLengthOtherBytes,
    CutShorter,
    RenamedOntoInCapitals,
    EightBytesInPlace,
    LineWrittenBackInPlace,
};

const char* What(Change change) {
    switch (change) {
        case Change::PrintedOver:
            return "printed over, longer";
        case Change::SameLengthOtherBytes:
            return "written over at the same length";
        case Change::CutShorter:
            return "written over shorter";
        case Change::RenamedOntoInCapitals:
            return "another file renamed onto it in other capitals";
        case Change::EightBytesInPlace:
            return "8 bytes near its start written in place";
        case Change::LineWrittenBackInPlace:
            return "its text written back in place, a line other";
    }
    return "";
}

// Writes bytes over the file at path from its start, neither cutting it nor making it anew: as
// dd conv=notrunc does, or an editor that writes its text back in place.
void WriteInPlace(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Another program changes the file during the run, on the local disk and on sticks of both kinds:
// written over in place (a print to a PDF file of its name, longer than what was appended; other
// bytes at the same length; fewer bytes; a few bytes or a line far before the last ones the run
// wrote, the length kept), or its own file of 96,000 bytes renamed onto it in other capitals. Where
// the chosen file is no longer the run's, the next append fails with its message and the run's end
// offers the save; where it still is (capitals told apart), the run saves every reading there.
// Never is the run said saved while its file is not its readings, and the other program's file
// stays as its write left it.
TEST_F(TimedSavingChangedTest, ARunIsSaidSavedOnlyWhereItsFileHoldsItsReadings) {
    const std::optional<FuseMount::Kind> places[] = {std::nullopt, FuseMount::Kind::Vfat,
                                                     FuseMount::Kind::Exfat};
    for (const auto& place : places) {
        for (const Change change : {Change::PrintedOver, Change::SameLengthOtherBytes,
                                    Change::CutShorter, Change::RenamedOntoInCapitals,
                                    Change::EightBytesInPlace, Change::LineWrittenBackInPlace}) {
            // exfat-fuse itself ends at a rename onto a file held open: a stick pulled out.
            if (place == FuseMount::Kind::Exfat && change == Change::RenamedOntoInCapitals)
                continue;
            SCOPED_TRACE(testing::Message() << (place ? FuseMount::Name(*place) : "the local disk")
                                            << ", " << What(change));
            std::unique_ptr<FuseMount> stick;
            QString folder = testenv::TempFolder() + "/disk";
            if (place) {
                stick = std::make_unique<FuseMount>(*place);
                SKIP_WITHOUT_MOUNT(*stick);
                folder = stick->folder();
            }
            QDir(folder).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(folder));
            const QString path = folder + "/timed.csv";
            const std::size_t from = testenv::Ui().boxes().size();
            StartAndAppend(path);
            const bool inPlace =
                change == Change::EightBytesInPlace || change == Change::LineWrittenBackInPlace;
            if (inPlace) {
                // More than the few KiB the run checks at the file's end.
                for (int k = 0; k < 40; ++k)
                    Tick();
                window->TimerSaveTimer_Timer();
                ASSERT_GT(Contents(path).size(), 6000);
            }

            const QByteArray runs = Contents(path);
            QString others = path;
            QByteArray bytes = runs;
            switch (change) {
                case Change::PrintedOver:
                    bytes = "%PDF-1.4\n" + QByteArray(bytes.size() + 5000, 'p');
                    break;
                case Change::SameLengthOtherBytes:
                    bytes[bytes.size() - 3] = bytes[bytes.size() - 3] == '1' ? '2' : '1';
                    break;
                case Change::CutShorter:
                    bytes = bytes.left(40);
                    break;
                case Change::RenamedOntoInCapitals:
                    bytes.clear();
                    for (int k = 0; k < 8000; ++k)
                        bytes += QByteArray::number(k).rightJustified(10, '0') + "\r\n";
                    others = folder + "/TIMED.CSV";
                    break;
                case Change::EightBytesInPlace:
                    bytes.replace(100, 8, "dd wrote");
                    break;
                case Change::LineWrittenBackInPlace: {
                    const qsizetype line = bytes.indexOf('\n', 200) + 1;
                    bytes[line + 5] = bytes[line + 5] == '1' ? '2' : '1';
                    break;
                }
            }
            if (change == Change::RenamedOntoInCapitals) {
                Write(folder + "/OTHER.CSV", bytes);
                ASSERT_EQ(std::rename(QFile::encodeName(folder + "/OTHER.CSV").constData(),
                                      QFile::encodeName(others).constData()),
                          0);
            } else if (inPlace) {
                WriteInPlace(path, bytes);
            } else {
                Write(path, bytes);
            }
            // fusefat keeps a file written over in place at its old length: there the other
            // program's file is what its write left.
            const QByteArray left = Contents(others);
            if (place != FuseMount::Kind::Vfat) {
                EXPECT_TRUE(left == bytes);
            }
            const bool stillTheRuns = Contents(path) == runs;
            if (stillTheRuns) {
                testenv::Ui().expectBox("Data have been saved!");
            } else {
                testenv::Ui().expectBox("Timer save failed,please save data by manual!");
            }
            AppendUntilTheRunEnds();
            EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
            EXPECT_EQ(SaidSaved(from), stillTheRuns);
            if (stillTheRuns) {
                EXPECT_EQ(Contents(path), Readings());
            }
            EXPECT_TRUE(Contents(others) == left);
            if (stick) {
                // What the stick itself holds.
                stick->pull(Pull::LazyUnmount);
                stick->plugBack();
                EXPECT_TRUE(Contents(others) == left);
            }
        }
    }
}

// A stick pulled out in the middle of an append, after some sectors of it, ending in a torn line,
// reached the stick: timed saving fails and the run's end offers the save. Once the stick is back,
// the next start, or the next save into its folder, leaves the file with the lines appended
// before.
TEST_F(TimedSavingChangedTest, APullInTheMiddleOfAnAppendLeavesNoTornLineOnceTheStickIsBack) {
    for (const FuseMount::Kind kind : kStickKinds) {
        for (const Pull how :
             {Pull::DriverEnded, Pull::BareFolder, Pull::FolderGone, Pull::LazyUnmount}) {
            for (const bool byStart : {false, true}) {
                SCOPED_TRACE(testing::Message() << FuseMount::Name(kind) << ", pull " << int(how)
                                                << (byStart ? ", a start" : ", a save"));
                FuseMount stick(kind);
                SKIP_WITHOUT_MOUNT(stick);
                const QString path = stick.folder() + "/timed.csv";
                StartAndAppend(path);
                const QByteArray before = Contents(path);
                for (int k = 0; k < 20; ++k)
                    Tick();
                {
                    const CutWrite cut(stick.folder(), 1001, [&](int fd) {
                        ::fsync(fd);
                        stick.pull(how);
                    });
                    testenv::Ui().expectBox("Timer save failed,please save data by manual!");
                    window->TimerSaveTimer_Timer();
                    EXPECT_TRUE(cut.cut());
                }
                EXPECT_FALSE(window->TimerSaveTimer->isActive());
                EXPECT_LT(TickWhileRunning(500), 500);
                EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
                stick.plugBack();
                if (byStart) {
                    platform::files::RemoveLeftovers();
                } else {
                    testenv::Ui().expectBox("Save data? ", Answer::Yes);
                    testenv::Ui().expectFile(stick.folder() + "/saved.csv", 3);
                    ExpectProgressJob();
                    testenv::Ui().expectBox("Save data successfully!");
                    window->mnuDataSaveAs_Click();
                    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
                }
                const QByteArray now = Contents(path);
                if (how == Pull::LazyUnmount) {
                    // Taken away lazily, the stick took the whole append through the open file:
                    // that stays, as any whole append does.
                    EXPECT_TRUE(now.size() > before.size() && now.endsWith("\r\n") &&
                                Readings().startsWith(now));
                } else {
                    EXPECT_EQ(now, before);
                }
                EXPECT_EQ(Entries(testenv::JournalFolder()), QStringList{});
            }
        }
    }
}

}  // namespace
