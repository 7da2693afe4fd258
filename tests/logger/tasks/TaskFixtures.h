#pragma once

// Shared by the unit and end-to-end programs of this folder, so it is header-only: the main window
// with a new scan project, its task list, and the editor driven through the scripted modal runs.

#include "logger/app/MainModule.h"
#include "logger/app/frmMain.h"
#include "logger/core/DataDefine.h"
#include "logger/core/Function.h"
#include "logger/tasks/BaseFrm.h"
#include "logger/tasks/EditTskFrm.h"
#include "logger/tasks/PopuMenuFrm.h"
#include "logger/tasks/TaskTable.h"
#include "logger/views/MsgFrm.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace taskfixtures {

inline const QColor Blue(0, 0, 255);
inline const QColor Red(255, 0, 0);

// A task in the editor's controls: channel and function positions, kind, count and interval.
struct EditorTask {
    int channel = 0;
    int function = 0;
    int kind = KindAuto;
    QString count = QStringLiteral("1");
    int intervalSeconds = 0;
};

class TaskWindowTest : public testing::Test {
protected:
    void SetUp() override {
        ResetGlobalState();
        InitGlobalDefaults();
        LanguageIndex = 1;
        DeviceModel = 3;
        window = std::make_unique<frmMain>();
        window->SysInit();
        ProjectType = ProjectModeScan;
        InitProjectWindows();
        ProjectModified = FlagFalse;
    }
    void TearDown() override {
        EditTskFrm::Unload();
        window.reset();
    }

    BaseFrm& List() { return *BaseFrm::Loaded(); }
    MsgFrm& Pane() { return *window->msgFrm(); }
    QString TopLine() { return Pane().Text().section(QLatin1Char('\n'), 0, 0); }

    // The editor's next showing runs this; the return is its result code.
    void OnEditor(std::function<void(EditTskFrm&)> work) {
        testenv::Ui().expectModal([work](QDialog& dialog) {
            work(static_cast<EditTskFrm&>(dialog));
            return 0;
        });
    }

    static void Enter(EditTskFrm& e, const EditorTask& t) {
        e.SelectIndex(e.TriggerCombo, t.kind);
        e.SelectIndex(e.ChannelCombo, t.channel);
        e.SelectIndex(e.MeasCombo, t.function);
        e.loopcnttext[t.kind]->setEditText(t.count);
        e.HourList[t.kind]->setValue(t.intervalSeconds / 3600);
        e.MinuteList[t.kind]->setValue(t.intervalSeconds % 3600 / 60);
        e.SecondList[t.kind]->setValue(t.intervalSeconds % 60);
    }

    // Adds a task through the Add button and the editor's Done.
    void AddThroughEditor(const EditorTask& t, std::function<void(EditTskFrm&)> more = {}) {
        OnEditor([t, more](EditTskFrm& e) {
            Enter(e, t);
            if (more) more(e);
            e.TskDoneButton_Click();
        });
        List().AddTskButton_Click();
    }

    // The channel tags of a kind's tasks, in table order.
    static std::vector<int> Channels(std::int16_t kind) {
        std::vector<int> channels;
        for (int row = 0; row < TaskCount[kind]; ++row)
            channels.push_back(Tasks[kind][row].Channel);
        return channels;
    }

    std::unique_ptr<frmMain> window;
};

}  // namespace taskfixtures
