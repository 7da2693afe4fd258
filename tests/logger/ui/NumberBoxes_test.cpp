// The editable number boxes of the dialogs take what is typed: none of their presets completes
// a number the user is typing ("5" stays 5, never the preset 50).

#include "logger/core/DataDefine.h"
#include "logger/tasks/EditTskFrm.h"
#include "logger/ui/ConfigureFrm.h"
#include "logger/ui/DataLogFrm.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

namespace {

class NumberBoxesTest : public testing::Test {
protected:
    void SetUp() override {
        ResetGlobalState();
        InitGlobalDefaults();
        LanguageIndex = 1;
        ProjectOpen = FlagTrue;
    }
    void TearDown() override {
        UnloadDataLogFrm();
        EditTskFrm::Unload();
    }
};

// Types text into the box, shown and with the focus, in place of what it shows; returns what
// the box then holds.
QString Typed(QComboBox* box, const QString& text) {
    QWidget* dialog = box->window();
    dialog->show();
    QApplication::setActiveWindow(dialog);
    box->lineEdit()->setFocus();
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), text);
    return box->currentText();
}

TEST_F(NumberBoxesTest, TheLoopCountOfAScanRunIsTakenAsTyped) {
    ProjectType = ProjectModeScan;
    testenv::Ui().expectModal([](QDialog& dialog) {
        auto& form = static_cast<ConfigureFrm&>(dialog);
        EXPECT_EQ(Typed(form.AutoEndCombo, "5"), "5");
        form.OkButton_Click();
        return dialog.result();
    });
    ShowConfigureFrm(nullptr);
    EXPECT_EQ(ScanRunConfig.AutoLoopCount, 5);
}

TEST_F(NumberBoxesTest, TheEndCountAndTimeOfADatalogAreTakenAsTyped) {
    ProjectType = ProjectModeDatalog;
    testenv::Ui().expectModal([](QDialog& dialog) {
        auto& form = static_cast<DataLogFrm&>(dialog);
        EXPECT_GE(form.DataLogEndCountCombo->findText("100"), 0);
        EXPECT_EQ(Typed(form.DataLogEndCountCombo, "1"), "1");
        EXPECT_EQ(DataLogConfigEdit.EndCount, 1);
        EXPECT_GT(form.DataLogEndTimeCombo->count(), 0);
        const QString first = form.DataLogEndTimeCombo->itemText(0).left(1);
        EXPECT_EQ(Typed(form.DataLogEndTimeCombo, first), first);
        return int(QDialog::Rejected);
    });
    ShowDataLogFrm(nullptr);
}

TEST_F(NumberBoxesTest, TheLoopCountsOfATaskAreTakenAsTyped) {
    ProjectType = ProjectModeScan;
    EditTskFrm& editor = EditTskFrm::Instance();
    for (QComboBox* box : editor.loopcnttext) {
        ASSERT_GE(box->findText("50"), 0);
        EXPECT_EQ(Typed(box, "5"), "5");
    }
}

}  // namespace
