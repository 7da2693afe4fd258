// The main window's View, Window, Help and Tools commands, the standard toolbar and the Options
// dialog.

#include "logger/app/frmMain.h"
#include "logger/core/DataDefine.h"
#include "logger/ui/OptionFrm.h"
#include "logger/ui/RegeditModule.h"
#include "logger/ui/RegeditModuleSettings.h"
#include "logger/views/TextFrm.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/QtTranslations.h"
#include "tests/logger/ui/WizardScript.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDockWidget>
#include <QFileInfo>
#include <QGroupBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QToolBar>

#include <memory>

namespace {

using platform::ui::Answer;
using platform::ui::Icon;

// Each test gets a fresh main window built from cleared globals with defaults, set to English
// (language index 1, whose captions the tests compare). TearDown sets English back and turns Qt's
// Chinese texts off, so a test that chose Chinese in Options does not leave them for the next
// test.
class MainMenusTest : public testing::Test {
protected:
    void SetUp() override {
        ResetGlobalState();
        InitGlobalDefaults();
        // Set after the defaults so it overrides whatever language they gave.
        LanguageIndex = 1;
        window = std::make_unique<frmMain>();
        window->SysInit();
        SetMainMenuCaptions();
    }
    void TearDown() override {
        LanguageIndex = 1;
        platform::ui::UseQtChinese(false);
        window.reset();
    }

    // Both look up children by object name and return null when none matches; the tests
    // dereference the result directly.
    QAction* Item(const char* name) { return window->findChild<QAction*>(name); }
    QDockWidget* Pane(const char* key) { return window->findChild<QDockWidget*>(key); }
    // A menu item chosen: its check flips, then its handler runs.
    void Choose(const char* name) { Item(name)->trigger(); }

    // The empty widget is wrapped in a sub-window of the MDI area and shown, since the Window
    // commands arrange the shown children.
    QMdiSubWindow* AddChild() {
        QMdiSubWindow* child = window->mdiArea()->addSubWindow(new QWidget);
        child->show();
        return child;
    }

    // Empty when no language has been stored, as the Cancel case of the Options test checks.
    QString StoredLanguage() {
        return platform::settings::GetSetting(QString::fromLatin1(AppTitle),
                                              QString::fromLatin1(PropertySection), "Language");
    }

    std::unique_ptr<frmMain> window;
};

// Choosing an item flips its check and shows or hides its pane. Opening the menu (mnuView_Click)
// sets each check from whether its pane is actually visible, so a pane closed by other means shows
// unchecked only after the menu is opened again.
TEST_F(MainMenusTest, ViewMenuShowsAndHidesTheBarsAndPanesAndFollowsThemWhenOpened) {
    Choose("MsgFrmViewMenu");
    EXPECT_FALSE(Pane("msgfrm")->isVisibleTo(window.get()));
    window->mnuView_Click();
    EXPECT_FALSE(Item("MsgFrmViewMenu")->isChecked());
    Choose("MsgFrmViewMenu");
    EXPECT_TRUE(Pane("msgfrm")->isVisibleTo(window.get()));

    // A pane closed by its own close box shows unchecked the next time the menu opens.
    Pane("browserfrm")->close();
    EXPECT_TRUE(Item("BrowserFrmViewMenu")->isChecked());
    window->mnuView_Click();
    EXPECT_FALSE(Item("BrowserFrmViewMenu")->isChecked());
    Choose("BrowserFrmViewMenu");
    EXPECT_TRUE(Pane("browserfrm")->isVisibleTo(window.get()));

    // One item governs all three toolbars together.
    Choose("mnuViewToolbar");
    for (const char* bar : {"tbToolBar", "CommunicationToolbar", "FormToolbar"})
        EXPECT_FALSE(window->findChild<QToolBar*>(bar)->isVisibleTo(window.get())) << bar;
    Choose("mnuViewToolbar");
    for (const char* bar : {"tbToolBar", "CommunicationToolbar", "FormToolbar"})
        EXPECT_TRUE(window->findChild<QToolBar*>(bar)->isVisibleTo(window.get())) << bar;
    Choose("mnuViewStatusBar");
    EXPECT_FALSE(window->statusBar()->isVisibleTo(window.get()));
}

// The window is sized and shown so the MDI viewport has a real area. That area is captured once
// and reused for every later check.
TEST_F(MainMenusTest, WindowMenuCascadesAndTilesTheShownChildren) {
    window->resize(1000, 800);
    window->show();
    const QList<QMdiSubWindow*> children = {AddChild(), AddChild(), AddChild()};
    // Maximised first, so the check below also shows that tiling brings a maximised child back to
    // normal.
    children[0]->showMaximized();
    const QRect area = window->mdiArea()->viewport()->rect();

    window->mnuWindowTileHorizontal_Click();
    int top = area.top();
    for (QMdiSubWindow* child : children) {
        EXPECT_FALSE(child->isMaximized());
        EXPECT_EQ(child->geometry().left(), area.left());
        EXPECT_EQ(child->geometry().width(), area.width());
        EXPECT_EQ(child->geometry().top(), top);
        // Tiles must abut. If the area runs 0..599 and the first tile ends at 199, the next must
        // start at 200, and the last must end at 599.
        top = child->geometry().bottom() + 1;
    }
    EXPECT_EQ(top, area.bottom() + 1);

    window->mnuWindowTileVertical_Click();
    int left = area.left();
    for (QMdiSubWindow* child : children) {
        EXPECT_EQ(child->geometry().height(), area.height());
        EXPECT_EQ(child->geometry().left(), left);
        left = child->geometry().right() + 1;
    }
    EXPECT_EQ(left, area.right() + 1);

    // Children step right and down in order, and each is three quarters of the area. For example,
    // a 980 by 760 area gives 735 by 570, with integer division.
    window->mnuWindowCascade_Click();
    EXPECT_LT(children[0]->pos().x(), children[1]->pos().x());
    EXPECT_LT(children[1]->pos().y(), children[2]->pos().y());
    // Each three quarters of the area, and wholly in it.
    for (QMdiSubWindow* child : children) {
        EXPECT_EQ(child->size(), QSize(area.width() * 3 / 4, area.height() * 3 / 4));
        EXPECT_TRUE(area.contains(child->geometry()));
    }

    // A window that cannot be as narrow as its share keeps its least width; the others stand
    // beside it, and the area scrolls to the last.
    children[0]->widget()->setMinimumWidth(area.width() / 2);
    // With a minimum of half the width, child 0 keeps at least that. The others still follow edge
    // to edge, so together they may run past the viewport.
    window->mnuWindowTileVertical_Click();
    EXPECT_GE(children[0]->width(), area.width() / 2);
    for (int i = 1; i < 3; ++i)
        EXPECT_EQ(children[i]->geometry().left(), children[i - 1]->geometry().right() + 1);
    // Nor lower than it can be across the tiling.
    children[0]->widget()->setMinimumSize(0, area.height() + 100);
    // A minimum height above the area is kept too, rather than clipped to the tiling height.
    window->mnuWindowTileVertical_Click();
    EXPECT_GE(children[0]->height(), area.height() + 100);

    // Windows that take the area sideways leave room beneath them for its scroll bar, so it
    // needs no second one.
    children[0]->widget()->setMinimumSize(0, 0);
    // Cascading with the minimums cleared lets the area drop its scroll bars. processEvents lets
    // the layout settle, and the assert confirms the viewport is back to the captured size before
    // the next case.
    window->mnuWindowCascade_Click();
    QCoreApplication::processEvents();
    ASSERT_EQ(window->mdiArea()->viewport()->rect(), area);
    children[1]->widget()->setMinimumWidth(area.width());
    // Child 1 now needs the full width, so the tiles overflow sideways and a horizontal scroll bar
    // shortens the viewport. Each child must end above the shortened bottom, or a vertical bar
    // would be needed as well.
    window->mnuWindowTileVertical_Click();
    QCoreApplication::processEvents();
    const QRect shown = window->mdiArea()->viewport()->rect();
    EXPECT_LT(shown.height(), area.height());
    for (QMdiSubWindow* child : children)
        EXPECT_LE(child->geometry().bottom(), shown.bottom());
}

// For each language the help file path follows the language. With the file absent, Help shows a
// box naming the file, with no icon and no title. About shows the version with two trailing spaces
// under a localised title.
TEST_F(MainMenusTest, HelpOpensTheFileOfTheLanguageOrSaysWhyNotAboutGivesTheVersionAndExitCloses) {
    const QString folder = QCoreApplication::applicationDirPath();
    struct Case {
        std::uint8_t language;
        QString file;
        QString version;
        QString versionTitle;
    };
    const Case cases[] = {
        {0, "/KestrelviewHelp.CHM", QStringLiteral("版本 00.03.00.00  "), QStringLiteral("版本")},
        {1, "/KestrelviewHelp_EN.CHM", "Version 00.03.00.00  ", "Version"}};
    for (const Case& c : cases) {
        LanguageIndex = c.language;
        ApplyLanguageToAllForms();
        EXPECT_EQ(HelpFilePath, folder + c.file);
        // The file must be missing for Help to reach its message path instead of opening it.
        ASSERT_FALSE(QFileInfo::exists(HelpFilePath));
        testenv::Ui().expectBox(c.file.mid(1));
        window->mnuHelpContents_Click();
        EXPECT_EQ(testenv::Ui().boxes().back().icon, Icon::None);
        EXPECT_TRUE(testenv::Ui().boxes().back().title.isEmpty());

        testenv::Ui().expectBox(c.version);
        window->mnuHelpAbout_Click();
        EXPECT_EQ(testenv::Ui().boxes().back().title, c.versionTitle);
        EXPECT_EQ(testenv::Ui().boxes().back().icon, Icon::Information);
    }

    // Exit is checked by the shown window becoming hidden.
    window->show();
    window->mnuFileExit_Click();
    EXPECT_FALSE(window->isVisible());
}

// With no child window the first Print click must raise no dialog. Nothing is queued yet, so any
// modal would be unexpected.
TEST_F(MainMenusTest, PrintAsksForThePrinterOnlyWithAnActiveChildAndPrintsIt) {
    // No child window: no dialog (an unexpected one would fail the test).
    window->tbToolBar_ButtonClick("Print");

    window->resize(800, 600);
    window->show();
    QMdiSubWindow* child = AddChild();
    child->resize(300, 200);
    window->mdiArea()->setActiveSubWindow(child);
    const QString pdf = testenv::TempFolder() + "/window.pdf";
    // Rejected: the dialog offers no page range and prints all pages, and nothing is printed.
    testenv::Ui().expectModal([](QDialog& dialog) {
        auto& print = static_cast<QPrintDialog&>(dialog);
        EXPECT_EQ(print.windowTitle(), "Print");
        EXPECT_FALSE(print.testOption(QAbstractPrintDialog::PrintPageRange));
        EXPECT_EQ(print.printRange(), QAbstractPrintDialog::AllPages);
        return static_cast<int>(QDialog::Rejected);
    });
    window->tbToolBar_ButtonClick("Print");

    // Accepted with a PDF printer, so a non-empty file proves the active child was printed. No
    // expectations may be left unused.
    testenv::Ui().expectModal([pdf](QDialog& dialog) {
        auto& print = static_cast<QPrintDialog&>(dialog);
        print.printer()->setOutputFormat(QPrinter::PdfFormat);
        print.printer()->setOutputFileName(pdf);
        return static_cast<int>(QDialog::Accepted);
    });
    window->tbToolBar_ButtonClick("Print");
    EXPECT_GT(QFileInfo(pdf).size(), 0);
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
}

// New runs the scripted wizard, and the project path is built from the folder and the name.
TEST_F(MainMenusTest, TheStandardToolbarsOpenAndSaveAreTheFileCommands) {
    const QString folder = testenv::TempFolder();
    DeviceModel = 3;
    wizardscript::ExpectWizardNewProject(folder, "tools");
    window->tbToolBar_ButtonClick("New");
    ASSERT_EQ(ProjectPath, folder + "/tools.mpj");
    // The project file is removed so that only Save can make it exist again.
    QFile::remove(ProjectPath);
    testenv::Ui().expectBox("Save successfully! ");
    window->tbToolBar_ButtonClick("Save");
    EXPECT_TRUE(QFileInfo::exists(ProjectPath));
    // The open dialog is answered with an empty name; only its filter, which must mention mpj, is
    // checked.
    testenv::Ui().expectFile("");
    window->tbToolBar_ButtonClick("Open");
    EXPECT_EQ(testenv::Ui().fileRequests().back().filter.contains("mpj"), true);
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
}

// The helper queues the form's script and then opens Options. The script returns the dialog's
// result, which OK or Cancel set. Afterwards no OptionFrm may remain loaded.
TEST_F(MainMenusTest, OptionsTakeTheLanguageAndTheWarningSoundOnlyOnOk) {
    BeepOnAlarm = FlagTrue;
    const auto show = [this](std::function<void(OptionFrm&)> act) {
        testenv::Ui().expectModal([act](QDialog& dialog) {
            act(static_cast<OptionFrm&>(dialog));
            return dialog.result();
        });
        window->mnuToolsOptions_Click();
        EXPECT_EQ(OptionFrm::Loaded(), nullptr);
    };

    // Cancel changes nothing and stores nothing; a refused I/O type goes back to USB.
    show([](OptionFrm& form) {
        EXPECT_EQ(form.windowTitle(), "Options");
        EXPECT_TRUE(form.Language_Option[1]->isChecked());
        EXPECT_TRUE(form.LimitWarningSoundOption[0]->isChecked());
        EXPECT_TRUE(form.I_O_Option[0]->isChecked());
        EXPECT_FALSE(form.IO_Frame->isVisibleTo(&form));
        testenv::Ui().expectBox("The I/O type is disable!");
        // I/O type 2 is refused with a box titled "I/O", and the choice falls back to USB (option
        // 0).
        form.I_O_Option[2]->click();
        EXPECT_TRUE(form.I_O_Option[0]->isChecked());
        EXPECT_EQ(testenv::Ui().boxes().back().title, "I/O");
        form.Language_Option[0]->click();
        form.LimitWarningSoundOption[1]->click();
        form.CancelButton->click();
    });
    // After Cancel, the language and the sound are unchanged and no language is stored.
    EXPECT_EQ(LanguageIndex, 1);
    EXPECT_EQ(BeepOnAlarm, FlagTrue);
    EXPECT_TRUE(StoredLanguage().isEmpty());

    // OK: the sound off, Chinese everywhere (Qt's own texts too), the language stored.
    show([](OptionFrm& form) {
        form.Language_Option[0]->click();
        form.LimitWarningSoundOption[1]->click();
        form.OkButton->click();
        // Still inside the modal, the form's own captions are already Chinese after OK, while the
        // English choice keeps its own name.
        EXPECT_EQ(form.OkButton->text(), QStringLiteral("确定"));
        EXPECT_EQ(form.Language_Option[1]->text(), "English");
    });
    EXPECT_EQ(LanguageIndex, 0);
    EXPECT_EQ(BeepOnAlarm, FlagFalse);
    EXPECT_EQ(IoTypeIndex, 0);
    EXPECT_EQ(StoredLanguage(), "0");
    EXPECT_EQ(window->findChild<QMenu*>("mnuFile")->title(), QStringLiteral("文件(&F)"));
    EXPECT_EQ(Item("mnuHelpContents")->text(), QStringLiteral("目录(&C)...  F1"));
    // Qt's own dialog texts follow the language too.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));

    // OK with nothing changed captions and stores again; English takes Qt's texts back.
    show([](OptionFrm& form) {
        EXPECT_TRUE(form.Language_Option[0]->isChecked());
        EXPECT_TRUE(form.LimitWarningSoundOption[1]->isChecked());
        form.Language_Option[1]->click();
        form.OkButton->click();
    });
    EXPECT_EQ(window->findChild<QMenu*>("mnuFile")->title(), "&File");
    EXPECT_EQ(StoredLanguage(), "1");
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");
}

// An unknown language index checks neither radio button, and refusals and LanguageText fall back
// to the English text.
TEST_F(MainMenusTest, RefusalsAreSaidInEnglishWhenTheLanguageIsNoneTheProgramKnows) {
    LanguageIndex = 7;
    OptionFrm form;
    EXPECT_FALSE(form.Language_Option[0]->isChecked() || form.Language_Option[1]->isChecked());
    testenv::Ui().expectBox("The I/O type is disable!");
    form.I_O_Option[3]->click();
    EXPECT_TRUE(form.I_O_Option[0]->isChecked());
    EXPECT_EQ(LanguageText("警告", "Warnning"), "Warnning");
}

}  // namespace
