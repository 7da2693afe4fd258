// Every window and menu of Tarnwick in both languages: no caption is empty in one language only,
// and none stays English in Chinese unless it reads the same in both by design.

#include "logger/core/DataDefine.h"
#include "logger/core/frmMain.h"
#include "logger/tasks/BaseFrm.h"
#include "logger/tasks/EditTskFrm.h"
#include "logger/ui/ConfigureFrm.h"
#include "logger/ui/DataLogFrm.h"
#include "logger/ui/FolderBrowserFrm.h"
#include "logger/ui/OptionFrm.h"
#include "logger/ui/ProjectFrm.h"
#include "logger/ui/RegeditModule.h"
#include "logger/views/PicSetFrm.h"
#include "platform/ui/DeviceChoiceFrm.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QToolBar>

#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace {

// One caption: the object it is on, which of its texts, and the text.
struct Caption {
    const QObject* owner;
    int part;
    QString text;
};

void Collect(QWidget& window, std::vector<Caption>& out) {
    out.push_back({&window, -1, window.windowTitle()});
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (auto* frame = qobject_cast<QGroupBox*>(w))
            out.push_back({w, 0, frame->title()});
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            out.push_back({w, 0, button->text()});
        else if (auto* label = qobject_cast<QLabel*>(w))
            out.push_back({w, 0, label->text()});
        else if (auto* tabs = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < tabs->count(); ++i)
                out.push_back({w, i, tabs->tabText(i)});
    }
}

void CollectMenus(const QList<QAction*>& actions, std::vector<Caption>& out) {
    for (QAction* action : actions) {
        if (action->isSeparator()) continue;
        out.push_back({action, 0, action->text()});
        if (action->menu()) CollectMenus(action->menu()->actions(), out);
    }
}

// Texts that read the same in both languages by design: the program's name, unit letters, the
// names of the languages and I/O types, the wizard's folder button, the toolbars' keys, controls
// no caption table names, and the editor's title, which the task list gives it in the language
// of each opening.
const std::set<QString> kSameInBoth = {
    "Kestrelview",  "New Item", "Chinese",    "English", "USB",  "LAN",
    "RS232",        "GPIB",     "h",          "m",       "s",    "S",
    "Press Button", "Timer",    "Start Time", "......",  "New",  "Open",
    "Save",         "Print",    "Clock",      "Start",   "Stop", "Single"};

bool SameInBoth(const QString& text) {
    static const QRegularExpression letters(QStringLiteral("[A-Za-z]"));
    return kSameInBoth.count(text.trimmed()) > 0 || !text.contains(letters);
}

// Collects the captions in English, then in Chinese after a language change, and compares them.
void ExpectBothLanguages(const char* window,
                         const std::function<void(std::vector<Caption>&)>& collect) {
    std::vector<Caption> english, chinese;
    LanguageIndex = 1;
    ApplyLanguageToAllForms();
    collect(english);
    LanguageIndex = 0;
    ApplyLanguageToAllForms();
    collect(chinese);
    ASSERT_EQ(english.size(), chinese.size()) << window;
    int translated = 0;
    for (std::size_t i = 0; i < english.size(); ++i) {
        const QString& en = english[i].text;
        const QString& zh = chinese[i].text;
        const QString where = QString::fromLatin1(window) + " / " + english[i].owner->objectName() +
                              " \"" + en + "\" / \"" + zh + "\"";
        if (en.isEmpty() && zh.isEmpty()) continue;
        EXPECT_FALSE(en.isEmpty() || zh.isEmpty()) << "empty caption: " << where.toStdString();
        if (en == zh)
            EXPECT_TRUE(SameInBoth(en)) << "untranslated: " << where.toStdString();
        else
            ++translated;
    }
    EXPECT_GT(translated, 0) << window;
    LanguageIndex = 1;
    ApplyLanguageToAllForms();
}

class CaptionsTest : public testing::Test {
protected:
    void SetUp() override {
        ResetGlobalState();
        InitGlobalDefaults();
        LanguageIndex = 1;
        DeviceModel = 3;
        window = std::make_unique<frmMain>();
    }
    void TearDown() override {
        EditTskFrm::Unload();
        window.reset();
    }

    // The modal window's next showing runs the walk while it is open.
    static void WhileShown(const char* name) {
        testenv::Ui().expectModal([name](QDialog& dialog) {
            ExpectBothLanguages(name,
                                [&dialog](std::vector<Caption>& out) { Collect(dialog, out); });
            return 0;
        });
    }

    std::unique_ptr<frmMain> window;
};

TEST_F(CaptionsTest, EveryMenuAndWindowHasItsCaptionsInBothLanguages) {
    window->SysInit();
    ExpectBothLanguages("menus", [this](std::vector<Caption>& out) {
        CollectMenus(window->menuBar()->actions(), out);
        for (QToolBar* bar : window->findChildren<QToolBar*>())
            for (QAction* button : bar->actions())
                if (!button->isSeparator()) out.push_back({button, 1, button->toolTip()});
    });

    const auto walk = [](const char* name, QWidget& form) {
        ExpectBothLanguages(name, [&form](std::vector<Caption>& out) { Collect(form, out); });
    };
    ProjectType = ProjectModeScan;
    walk("BaseFrm", *window->baseFrm());
    walk("EditTskFrm", EditTskFrm::Instance());
    QLineEdit folderBox;
    FolderBrowserFrm folders(&folderBox);
    folders.Form_Load();
    walk("FolderBrowserFrm", folders);
    OptionFrm options;
    walk("OptionFrm", options);
    PicSetFrm graphSettings;
    walk("PicSetFrm", graphSettings);
    DeviceChoiceFrm chooser;
    SetDeviceChoiceFrmCaptions(chooser, 1);
    walk("DeviceChoiceFrm", chooser);

    WhileShown("ConfigureFrm");
    ShowConfigureFrm(nullptr);
    WhileShown("ProjectFrm");
    ShowProjectWizard(window.get());
    ProjectType = ProjectModeDatalog;
    ProjectOpen = FlagTrue;
    WhileShown("DataLogFrm");
    ShowDataLogFrm(nullptr);
    UnloadDataLogFrm();
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
}

TEST_F(CaptionsTest, ALanguageChangeCaptionsOnlyLoadedWindowsAndKeepsTheirStates) {
    // Nothing but the main window is loaded: nothing else is made.
    LanguageIndex = 0;
    ApplyLanguageToAllForms();
    EXPECT_EQ(BaseFrm::Loaded(), nullptr);
    EXPECT_EQ(EditTskFrm::Loaded(), nullptr);
    EXPECT_EQ(DataLogFrm::Loaded(), nullptr);
    EXPECT_EQ(OptionFrm::Loaded(), nullptr);
    EXPECT_TRUE(HelpFilePath.endsWith("/KestrelviewHelp.CHM"));

    // The shown tab stays with its list; enabled states and the chosen edge stay.
    ProjectType = ProjectModeScan;
    BaseFrm& list = *window->baseFrm();
    list.ShowKind(KindExt);
    const bool editEnabled = list.EditTskButton->isEnabled();
    LanguageIndex = 1;
    ApplyLanguageToAllForms();
    EXPECT_EQ(list.TaskTabStrip->currentIndex(), KindExt);
    EXPECT_EQ(list.TaskTabStrip->tabText(KindExt), "EXT");
    EXPECT_EQ(CurrentKind, KindExt);
    EXPECT_EQ(list.EditTskButton->isEnabled(), editEnabled);
    EXPECT_TRUE(HelpFilePath.endsWith("/KestrelviewHelp_EN.CHM"));

    testenv::Ui().expectModal([](QDialog& dialog) {
        auto& form = static_cast<ConfigureFrm&>(dialog);
        form.ExtTriggerCombo->setCurrentIndex(1);
        LanguageIndex = 0;
        ApplyLanguageToAllForms();
        EXPECT_EQ(form.ExtTriggerCombo->currentIndex(), 1);
        EXPECT_EQ(form.ExtTriggerCombo->currentText(), QStringLiteral("下降沿"));
        EXPECT_EQ(form.windowTitle(), QStringLiteral("配置"));
        return 0;
    });
    ShowConfigureFrm(nullptr);

    // A language the program does not know changes no caption.
    LanguageIndex = 7;
    HelpFilePath.clear();
    ApplyLanguageToAllForms();
    EXPECT_EQ(list.AddTskButton->text(), QStringLiteral("添加"));
    EXPECT_TRUE(HelpFilePath.isEmpty());
}

}  // namespace
