// The scan run configuration dialog: what it shows, what OK commits and what Cancel leaves.

#include "logger/ui/ConfigureFrm.h"
#include "logger/core/DataDefine.h"
#include "logger/ui/RegeditModule.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QRadioButton>
#include <QSpinBox>

#include <functional>

namespace {

class ConfigureFrmTest : public testing::Test {
protected:
    // Index 1 gives the English captions the checks compare against, and a scan project is marked
    // open.
    void SetUp() override {
        ResetGlobalState();
        InitGlobalDefaults();
        LanguageIndex = 1;
        ProjectType = ProjectModeScan;
        ProjectOpen = FlagTrue;
    }

    // The handler is registered before the modal call, and it returns dialog.result(), so OK or
    // Cancel inside act decides the outcome; the form must be unloaded afterwards, so each Show
    // builds it again.
    void Show(std::function<void(ConfigureFrm&)> act) {
        testenv::Ui().expectModal([act](QDialog& dialog) {
            act(static_cast<ConfigureFrm&>(dialog));
            return dialog.result();
        });
        ShowConfigureFrm(nullptr);
        EXPECT_EQ(ConfigureFrm::Loaded(), nullptr);
    }
};

TEST_F(ConfigureFrmTest, ANewProjectOpensWithItsDefaults) {
    Show([](ConfigureFrm& form) {
        EXPECT_EQ(form.windowTitle(), "Configure");
        EXPECT_TRUE(form.AutoStartOption[0]->isChecked());
        EXPECT_TRUE(form.AutoEndOption[2]->isChecked());
        EXPECT_FALSE(form.AutoEndOption[0]->isVisibleTo(&form));
        EXPECT_EQ(form.AutoEndCombo->currentText(), "1");
        // The interval boxes start at 0, 1 and 0; later, 30 in box 2 with box 1 still at 1 commits
        // 90, that is 1 × 60 + 30.
        EXPECT_EQ(form.AutoInterCombo[0]->value(), 0);
        EXPECT_EQ(form.AutoInterCombo[1]->value(), 1);
        EXPECT_EQ(form.AutoInterCombo[2]->value(), 0);
        EXPECT_EQ(form.ExtTriggerCombo->currentText(), "Fall Edge");
        EXPECT_TRUE(form.CommonSaveOption->isChecked());
        EXPECT_FALSE(form.CHourList->isEnabled());
        EXPECT_EQ(ConfigLoading, FlagFalse);
        // The edit copy starts equal to the committed config; the Cancel and close-box test shows
        // that nothing else copies it back.
        EXPECT_EQ(ScanRunConfigEdit, ScanRunConfig);
        form.CancelButton_Click();
    });
}

TEST_F(ConfigureFrmTest, OkCommitsEveryEditAndArmsTimedSavingFromTheCommittedInterval) {
    Show([](ConfigureFrm& form) {
        // The typed 150 is read even though the box was never left, and the committed loop count
        // comes out as 100.
        form.AutoEndCombo->setEditText("150");  // typed, the box never left
        form.ManualOption[2]->click();
        form.ExtOption[1]->click();
        form.ExtTriggerCombo->setCurrentIndex(EdgeRising);
        form.ExtTriggerCombo_Change();
        form.AutoInterCombo[2]->setValue(30);
        form.AutoStartOption[1]->click();
        form.AutoStartDTPicker[0]->setDate(QDate(2030, 6, 1));
        form.TimerSaveOption->click();
        form.CMinuteList->setValue(5);
        form.OkButton_Click();
    });
    EXPECT_EQ(ScanRunConfig.AutoLoopCount, 100);
    EXPECT_EQ(ScanRunConfig.ManualExecRule, ExecAllItems);
    EXPECT_EQ(ScanRunConfig.ExtExecRule, ExecOneGroup);
    EXPECT_EQ(ScanRunConfig.ExtTriggerEdge, EdgeRising);
    EXPECT_EQ(ScanRunConfig.TableLoopInterval, 90);
    EXPECT_EQ(ScanRunConfig.AutoStartMode, ScanStartAtTime);
    // AutoStartTime counts seconds from 1 January 1980, so dividing by 86400 gives the number of
    // days to the picked date.
    EXPECT_EQ(ScanRunConfig.AutoStartTime / 86400, QDate(1980, 1, 1).daysTo(QDate(2030, 6, 1)));
    // The 5 minutes picked give a save interval of 300 seconds; the timer holds it as 5 whole
    // minutes and a 1000 ms period.
    EXPECT_EQ(ScanSave, (SaveConfig{FlagTrue, 300}));
    EXPECT_EQ(SaveTimerEnabled, FlagTrue);
    EXPECT_EQ(SaveTimerMinutes, 5);
    EXPECT_EQ(SaveTimerMs, 1000);
    EXPECT_EQ(ProjectModified, FlagTrue);

    // The whole-minute case never leaves a period of 0 ms; 0 h 0 min 0 s saves every second.
    const std::tuple<int, int, std::int32_t, std::int32_t> intervals[] = {
        {5, 30, 5, 30000}, {0, 0, 0, 1000}, {2, 0, 2, 1000}};
    for (const auto& [minutes, seconds, timerMinutes, timerMs] : intervals) {
        // The lambda copies the bindings into m and s because structured bindings cannot be
        // captured directly before C++20.
        Show([m = minutes, s = seconds](ConfigureFrm& form) {
            form.CMinuteList->setValue(m);
            form.CSecondList->setValue(s);
            form.OkButton_Click();
        });
        EXPECT_EQ(SaveTimerMinutes, timerMinutes) << minutes << ":" << seconds;
        EXPECT_EQ(SaveTimerMs, timerMs) << minutes << ":" << seconds;
    }
}

TEST_F(ConfigureFrmTest, CancelAndTheCloseBoxLeaveTheCommittedValues) {
    ScanRunConfig.AutoEndMode = ScanEndByButton;
    // A 300 s interval shows as 5 in the minutes box; ByButton checks neither end option 1 nor end
    // option 2.
    ScanSave = {FlagTrue, 300};
    const ScanRunConfigRecord before = ScanRunConfig;
    Show([](ConfigureFrm& form) {
        EXPECT_FALSE(form.AutoEndOption[1]->isChecked());
        EXPECT_FALSE(form.AutoEndOption[2]->isChecked());
        EXPECT_EQ(form.CMinuteList->value(), 5);
        form.ManualOption[1]->click();
        form.CommonSaveOption->click();
        form.CancelButton_Click();
    });
    // Cancel commits nothing: the config, the save setting and ProjectModified all stay as they
    // were.
    EXPECT_EQ(ScanRunConfig, before);
    EXPECT_EQ(ScanSave, (SaveConfig{FlagTrue, 300}));
    EXPECT_EQ(ProjectModified, FlagFalse);
    EXPECT_EQ(SaveTimerMinutes, 5);
    EXPECT_EQ(SaveTimerMs, 1000);

    Show([](ConfigureFrm& form) {
        form.ExtOption[2]->click();
        // Closing the window without OK or Cancel commits nothing either.
        form.close();
    });
    EXPECT_EQ(ScanRunConfig, before);

    // An end by button stays until Timer or Loop is picked; switching the save mode off keeps
    // the interval.
    Show([](ConfigureFrm& form) {
        form.CommonSaveOption->click();
        form.OkButton_Click();
    });
    // OK keeps ByButton because no end option was clicked; the save switch turns off while the 300
    // s interval stays.
    EXPECT_EQ(ScanRunConfig.AutoEndMode, ScanEndByButton);
    EXPECT_EQ(ScanSave, (SaveConfig{FlagFalse, 300}));
}

TEST_F(ConfigureFrmTest, CaptionsFollowTheLanguageAndKeepTheChosenEdge) {
    Show([](ConfigureFrm& form) {
        LanguageIndex = 0;
        SetConfigureFrmCaptions();
        // Relabelling leaves the combo with two items and keeps the chosen index, and even an
        // index of -1 survives the switch back to English.
        EXPECT_EQ(form.ExtTriggerCombo->currentIndex(), EdgeFalling);
        EXPECT_EQ(form.ExtTriggerCombo->count(), 2);
        EXPECT_EQ(form.TimerSave->title(), QStringLiteral("保存模式"));
        EXPECT_EQ(form.windowTitle(), QStringLiteral("配置"));
        form.ExtTriggerCombo->setCurrentIndex(-1);
        LanguageIndex = 1;
        SetConfigureFrmCaptions();
        EXPECT_EQ(form.ExtTriggerCombo->currentIndex(), -1);
        EXPECT_EQ(form.ManualOption[0]->text(), "Execute one Item per trigger");
        form.CancelButton_Click();
    });
}

}  // namespace
