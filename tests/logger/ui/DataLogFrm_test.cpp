// The datalog settings dialog: what it shows, the chain of its lists, its checks and commits.

#include "logger/ui/DataLogFrm.h"
#include "logger/core/DataDefine.h"
#include "logger/views/MsgFrm.h"
#include "tests/support/RealUi.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <functional>

namespace {

// Each test opens the real datalog dialog through ShowDataLogFrm and drives it by calling its
// handlers, or in the last test with mouse and keys, then checks the widgets and the global
// DataLogConfig and DataLogConfigEdit records.
class DataLogFrmTest : public testing::Test {
protected:
    // Every test starts from default globals with English captions (language 1), range family 0
    // and an open datalog project, so the dialog has a project to edit.
    void SetUp() override {
        ResetGlobalState();
        InitGlobalDefaults();
        LanguageIndex = 1;
        RangeSet = 0;
        ProjectType = ProjectModeDatalog;
        ProjectOpen = FlagTrue;
    }
    // OK only hides the dialog, so it is unloaded here; otherwise the next test would reopen the
    // same instance with its lists as this one left them.
    void TearDown() override { UnloadDataLogFrm(); }

    // One showing of the dialog; act plays the user, with the dialog open.
    void Show(std::function<void(DataLogFrm&)> act) {
        // The callback runs once the dialog is shown modally, and what it returns is the result
        // the modal call hands back.
        testenv::Ui().expectModal([act](QDialog& dialog) {
            act(static_cast<DataLogFrm&>(dialog));
            return dialog.result();
        });
        ShowDataLogFrm(nullptr);
    }

    // Sets the list to the entry with the given text, then calls the named handler directly, as
    // the dialog's own click would.
    static void Pick(QComboBox* list, const QString& text, void (DataLogFrm::*click)(),
                     DataLogFrm& form) {
        const int index = list->findText(text);
        // A missing entry fails here, but a fatal assertion in a helper ends only Pick, and the
        // test goes on.
        ASSERT_GE(index, 0) << text.toStdString();
        list->setCurrentIndex(index);
        (form.*click)();
    }
    static void TypeEndTime(DataLogFrm& form, const QString& text) {
        // The end-time box is edited as text, and its change handler then applies the entry rule
        // to it.
        form.DataLogEndTimeCombo->setEditText(text);
        form.DataLogEndTimeCombo_Change();
    }
    static QStringList Items(const QComboBox* list) {
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->itemText(i);
        return items;
    }
};

TEST_F(DataLogFrmTest, ANewProjectOpensWithItsDefaults) {
    Show([](DataLogFrm& form) {
        EXPECT_EQ(form.windowTitle(), "DataLog Task");
        EXPECT_EQ(form.ChannelCombo->currentText(), "CH800");
        EXPECT_EQ(form.ChannelCombo->count(), 17);
        EXPECT_EQ(form.MeasCombo->currentText(), "DCV");
        EXPECT_EQ(form.RangeCombo->currentText(), "2V");
        EXPECT_EQ(form.ResolutionCombo->count(), 13);
        EXPECT_TRUE(form.DataLogStartOption[0]->isChecked());
        EXPECT_TRUE(form.DataLogEndOption[1]->isChecked());
        EXPECT_EQ(form.DataLogEndCountCombo->currentText(), "10000");
        EXPECT_EQ(form.DelayTimeList[0]->value(), 0);
        EXPECT_EQ(form.DelayTimeList[1]->value(), 0);
        EXPECT_EQ(form.DelayTimeList[2]->value(), 1);
        EXPECT_TRUE(form.CommonSaveOption->isChecked());
        EXPECT_FALSE(form.HourList->isEnabled());
        // Opening copies the committed record into the edit record, so the two match before any
        // change.
        EXPECT_EQ(DataLogConfigEdit, DataLogConfig);
        form.CancelButton_Click();
    });
}

TEST_F(DataLogFrmTest, RangesAndRatesFollowTheFunctionAndRange) {
    // With range family 1, the resistance ranges run from 400ohm to 4Mohm, plus 100Mohm.
    RangeSet = 1;
    Show([](DataLogFrm& form) {
        Pick(form.MeasCombo, "2WR", &DataLogFrm::MeasCombo_Click, form);
        EXPECT_EQ(Items(form.RangeCombo),
                  (QStringList{"400ohm", "4Kohm", "40Kohm", "400Kohm", "4Mohm", "100Mohm"}));
        EXPECT_EQ(form.RangeCombo->currentText(), "400ohm");
        Pick(form.MeasCombo, "DCI", &DataLogFrm::MeasCombo_Click, form);
        // A new function takes its default range (index 2 for DCI), and the function and range go
        // into the edit record at once.
        EXPECT_EQ(form.RangeCombo->currentText(), "200mA");
        EXPECT_EQ(DataLogConfigEdit.MeasFunc, FuncDCI);
        EXPECT_EQ(DataLogConfigEdit.Range, 2);
        form.CancelButton_Click();
    });

    RangeSet = 0;
    // The dialog is unloaded so the next showing builds its lists under family 0.
    UnloadDataLogFrm();
    Show([](DataLogFrm& form) {
        Pick(form.ResolutionCombo, "50kSa/s", &DataLogFrm::ResolutionCombo_Click, form);
        Pick(form.MeasCombo, "2WR", &DataLogFrm::MeasCombo_Click, form);
        // 10Mohm offers only 5 rates and 50kSa/s is not among them, so the rate falls to 1Sa/s;
        // going back to 200ohm restores all 13 entries without moving the rate, which stays at
        // index 4.
        Pick(form.RangeCombo, "10Mohm", &DataLogFrm::RangeCombo_Click, form);
        EXPECT_EQ(form.ResolutionCombo->count(), 5);
        EXPECT_EQ(form.ResolutionCombo->currentText(), "1Sa/s");
        Pick(form.RangeCombo, "200ohm", &DataLogFrm::RangeCombo_Click, form);
        EXPECT_EQ(form.ResolutionCombo->count(), 13);
        EXPECT_EQ(form.ResolutionCombo->currentText(), "1Sa/s");
        EXPECT_EQ(DataLogConfigEdit.RateIndex, 4);
        form.CancelButton_Click();
    });
}

TEST_F(DataLogFrmTest, ARateChangeKeepsTheStopSettingWithinWhatTheRateAllows) {
    Show([](DataLogFrm& form) {
        Pick(form.ResolutionCombo, "1Sa/s", &DataLogFrm::ResolutionCombo_Click, form);
        form.DataLogEndOption[0]->click();
        // At 1Sa/s, 2000000 is accepted; switching to 50kSa/s holds it to 41 and trims the presets
        // to 10 and 40. The maxima 41, 2097 and 209 expected in this test agree with 2097151
        // divided by 50000, 1000 and 10000, rounded down.
        TypeEndTime(form, "2000000");
        Pick(form.ResolutionCombo, "50kSa/s", &DataLogFrm::ResolutionCombo_Click, form);
        EXPECT_EQ(form.DataLogEndTimeCombo->currentText(), "41");
        EXPECT_EQ(Items(form.DataLogEndTimeCombo), (QStringList{"10", "40"}));
        EXPECT_EQ(DataLogConfigEdit.EndTime, 41);

        // Stopping by count, a longer end time is cut with a word when the presets are refilled.
        Pick(form.ResolutionCombo, "1Sa/s", &DataLogFrm::ResolutionCombo_Click, form);
        TypeEndTime(form, "40000");
        // The run now stops by count, yet the typed end time of 40000 is still cut when 1kSa/s is
        // chosen, with a box titled as written.
        form.DataLogEndOption[1]->click();
        testenv::Ui().expectBox("Max is 2097s!");
        Pick(form.ResolutionCombo, "1kSa/s", &DataLogFrm::ResolutionCombo_Click, form);
        EXPECT_EQ(DataLogConfigEdit.EndTime, 2097);
        EXPECT_EQ(testenv::Ui().boxes().back().title, "Warnning");

        Pick(form.ResolutionCombo, "1Sa/s", &DataLogFrm::ResolutionCombo_Click, form);
        // An endless run chosen at 1Sa/s cannot stand at 10kSa/s: the end time is cut to 209, the
        // stop mode turns to count, the count goes to its limit 2097151, and the count option
        // becomes checked.
        form.DataLogEndOption[2]->click();
        EXPECT_EQ(DataLogConfigEdit.StopMode, StopInfinite);
        testenv::Ui().expectBox("Max is 209s!");
        Pick(form.ResolutionCombo, "10kSa/s", &DataLogFrm::ResolutionCombo_Click, form);
        EXPECT_EQ(DataLogConfigEdit.StopMode, StopCount);
        EXPECT_EQ(DataLogConfigEdit.EndCount, 2097151);
        EXPECT_TRUE(form.DataLogEndOption[1]->isChecked());
        EXPECT_EQ(form.DataLogEndCountCombo->currentText(), "2097151");

        testenv::Ui().expectBox("Rate > 1kSa/s,Disable!");
        // At 10kSa/s the endless option is refused with a box, and the count option stays checked.
        form.DataLogEndOption[2]->click();
        EXPECT_TRUE(form.DataLogEndOption[1]->isChecked());
        EXPECT_EQ(DataLogConfigEdit.StopMode, StopCount);

        // The rule runs once per change: one box, and the box shows the value it kept.
        testenv::Ui().expectBox("Min is 1!");
        // An empty count is held to 1 with a single Min box.
        form.DataLogEndCountCombo->setEditText("");
        form.DataLogEndCountCombo_Change();
        EXPECT_EQ(form.DataLogEndCountCombo->currentText(), "1");
        form.CancelButton_Click();
    });
    // No queued box was left unshown.
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
}

TEST_F(DataLogFrmTest, OkRefusesAnEndTimeOrDelayOutOfStepAndCommitsTheRest) {
    // The pane's status is set beforehand, so the success line checked after the dialog closes
    // must come from the commit.
    MsgFrm pane;
    pane.SetStatus("before");
    Show([](DataLogFrm& form) {
        // At 1Sa/10min an end time of 1250 s is not a whole number of 10-minute intervals, so OK
        // refuses it with a prompt box; 1200 s is accepted.
        Pick(form.ResolutionCombo, "1Sa/10min", &DataLogFrm::ResolutionCombo_Click, form);
        form.DataLogEndOption[0]->click();
        TypeEndTime(form, "1250");
        testenv::Ui().expectBox("End time must be set as integral times as single trigger time!");
        form.OkButton_Click();
        EXPECT_EQ(testenv::Ui().boxes().back().title, "prompt");
        EXPECT_EQ(DataLogConfig.StopMode, StopCount);  // nothing committed
        TypeEndTime(form, "1200");

        // Delay boxes set to 1, 0, 1 give a delay past 3600 s, which OK refuses; with the last box
        // at 0, the committed delay is 3600.
        form.DelayTimeList[0]->setValue(1);
        form.DelayTimeList[1]->setValue(0);
        form.DelayTimeList[2]->setValue(1);
        testenv::Ui().expectBox("Trig delay is from 0 to 3600s!");
        form.OkButton_Click();
        form.DelayTimeList[2]->setValue(0);

        // Saving by timer every 5 min 0 s commits 300 s into DataLogSave; with zero seconds,
        // SaveTimerMs is expected to be 1000.
        form.TimerSaveOption->click();
        form.MinuteList->setValue(5);
        form.SecondList->setValue(0);
        form.OkButton_Click();
    });
    EXPECT_EQ(DataLogConfig.EndTime, 1200);
    EXPECT_EQ(DataLogConfig.TriggerDelay, 3600);
    EXPECT_EQ(DataLogConfig.ItemNo, 1);
    EXPECT_EQ(DataLogSave, (SaveConfig{FlagTrue, 300}));
    EXPECT_EQ(SaveTimerEnabled, FlagTrue);
    EXPECT_EQ(SaveTimerMinutes, 5);
    EXPECT_EQ(SaveTimerMs, 1000);
    // A successful OK marks the project modified and writes its line to the message pane.
    EXPECT_EQ(ProjectModified, FlagTrue);
    EXPECT_EQ(pane.Text(), "Add task successfully!");
    // OK only hides the dialog: it opens again as it was left.
    ASSERT_NE(DataLogFrm::Loaded(), nullptr);
    EXPECT_EQ(DataLogFrm::Loaded()->ResolutionCombo->currentText(), "1Sa/10min");

    // This showing changes only the seconds: the minutes stay 5 and the timer period becomes 20000
    // ms.
    Show([](DataLogFrm& form) {
        form.SecondList->setValue(20);
        form.OkButton_Click();
    });
    EXPECT_EQ(SaveTimerMinutes, 5);
    EXPECT_EQ(SaveTimerMs, 20000);
}

TEST_F(DataLogFrmTest, CancelAndTheCloseBoxCommitNothing) {
    // A timed start is stored, and neither of the first two start options shows checked for it.
    DataLogConfig.StartMode = StartTimer;
    DataLogConfig.StartTime = 12345;
    // The whole record is copied, so a change to any field by Cancel would be caught.
    const DataLogConfigRecord before = DataLogConfig;
    Show([](DataLogFrm& form) {
        EXPECT_FALSE(form.DataLogStartOption[0]->isChecked());
        EXPECT_FALSE(form.DataLogStartOption[1]->isChecked());
        Pick(form.MeasCombo, "4WR", &DataLogFrm::MeasCombo_Click, form);
        form.DataLogEndOption[2]->click();
        form.TimerSaveOption->click();
        form.CancelButton_Click();
    });
    EXPECT_EQ(DataLogConfig, before);
    // Cancel also leaves the project unmodified.
    EXPECT_EQ(ProjectModified, FlagFalse);
    Show([](DataLogFrm& form) {
        // The reopened dialog shows the committed values, not the edits that were thrown away.
        EXPECT_EQ(form.MeasCombo->currentText(), "DCV");
        EXPECT_TRUE(form.CommonSaveOption->isChecked());
        EXPECT_TRUE(form.DataLogEndOption[1]->isChecked());
        form.ChannelCombo->setCurrentIndex(5);
        form.ChannelCombo_Click();
        form.close();  // the close box
    });
    // Unlike OK, closing through the window's close box unloads the dialog.
    EXPECT_EQ(DataLogFrm::Loaded(), nullptr);
    EXPECT_EQ(DataLogConfig, before);

    // A stored timed start stays until the user picks another; OK keeps it with its time.
    Show([](DataLogFrm& form) { form.OkButton_Click(); });
    // OK with no change keeps the stored timed start together with its time.
    EXPECT_EQ(DataLogConfig.StartMode, StartTimer);
    EXPECT_EQ(DataLogConfig.StartTime, 12345);
    Show([](DataLogFrm& form) {
        // Choosing the second start option replaces the timed start with StartExt.
        form.DataLogStartOption[1]->click();
        form.OkButton_Click();
    });
    EXPECT_EQ(DataLogConfig.StartMode, StartExt);
}

// The stored range and rate are what every opening shows, and what OK commits untouched; the
// dialog runs in its real modal loop and is worked with the mouse and keys.
TEST_F(DataLogFrmTest, EveryOpeningShowsTheStoredRangeAndRateAndOkCommitsThem) {
    // A stored function, range and rate index, with the texts each opening must show and the
    // number of rate entries offered.
    struct Stored {
        std::int16_t function;
        std::int16_t range;
        std::int16_t rate;
        const char* rangeShown;
        const char* rateShown;
        int rates;
    };
    const Stored cases[] = {
        {FuncDCV, 2, 7, "20V", "100Sa/s", 13},
        {FuncDCI, 4, 0, "10A", "1Sa/10min", 13},
        {Func2WR, 5, 3, "10Mohm", "1Sa/10s", 5},  // a capped range keeps to the slow rates
    };
    for (const Stored& stored : cases) {
        SCOPED_TRACE(stored.rangeShown);
        // Each case starts unloaded, so the dialog loads afresh from the stored record.
        UnloadDataLogFrm();
        DataLogConfig.MeasFunc = stored.function;
        DataLogConfig.Range = stored.range;
        DataLogConfig.RateIndex = stored.rate;
        const DataLogConfigRecord before = DataLogConfig;
        const auto expectStoredShown = [&stored](QDialog& dialog) {
            auto& form = static_cast<DataLogFrm&>(dialog);
            EXPECT_EQ(form.RangeCombo->currentText().toStdString(), stored.rangeShown);
            EXPECT_EQ(form.ResolutionCombo->currentText().toStdString(), stored.rateShown);
            EXPECT_EQ(form.ResolutionCombo->count(), stored.rates);
        };

        testenv::ExpectModalRun([&](QDialog& dialog) {
            expectStoredShown(dialog);
            QTest::mouseClick(static_cast<DataLogFrm&>(dialog).OkButton, Qt::LeftButton);
        });
        ShowDataLogFrm(nullptr);
        // OK with no change commits the stored range and rate as they were.
        EXPECT_EQ(DataLogConfig.Range, before.Range);
        EXPECT_EQ(DataLogConfig.RateIndex, before.RateIndex);

        // Another function, then Cancel: the next opening shows the stored range again and OK
        // keeps it.
        testenv::ExpectModalRun([](QDialog& dialog) {
            auto& form = static_cast<DataLogFrm&>(dialog);
            // ChooseByKeys picks entries through key presses; Cancel then throws them away, so the
            // edit record matches the committed one again.
            testenv::ChooseByKeys(form.MeasCombo, "4WR");
            testenv::ChooseByKeys(form.RangeCombo, "100Mohm");
            QTest::mouseClick(form.CancelButton, Qt::LeftButton);
        });
        ShowDataLogFrm(nullptr);
        EXPECT_EQ(DataLogConfigEdit, DataLogConfig);
        testenv::ExpectModalRun([&](QDialog& dialog) {
            expectStoredShown(dialog);
            QTest::mouseClick(static_cast<DataLogFrm&>(dialog).OkButton, Qt::LeftButton);
        });
        ShowDataLogFrm(nullptr);
        EXPECT_EQ(DataLogConfig.MeasFunc, before.MeasFunc);
        EXPECT_EQ(DataLogConfig.Range, before.Range);
        EXPECT_EQ(DataLogConfig.RateIndex, before.RateIndex);
    }
    // Every expected modal run and box was used up.
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
}

}  // namespace
