// Tarnwick as a new user sees it, in English and in Chinese: a datalog and a scan project open on
// the simulated QT7700, a graph open, the task editor and every dialog shown, with the main window
// at its first-start size, at 1024 x 768 and maximised on a 1600 x 1000 screen. Every visible
// control must fit its text, lie inside its parent and leave its siblings uncovered, and every
// visible text must be in the chosen language.

#include "logger/app/frmMain.h"
#include "logger/core/DataDefine.h"
#include "logger/recording/SaveProcessFrm.h"
#include "logger/tasks/BaseFrm.h"
#include "logger/tasks/EditTskFrm.h"
#include "logger/tasks/PopuMenuFrm.h"
#include "logger/ui/ConfigureFrm.h"
#include "logger/ui/DataLogFrm.h"
#include "logger/ui/ProjectFrm.h"
#include "logger/ui/RegeditModule.h"
#include "logger/ui/RegeditModuleSettings.h"
#include "logger/views/GraphFrm.h"
#include "logger/views/TextFrm.h"
#include "platform/meter/SimBackend.h"
#include "platform/meter/SimMeterKinds.h"
#include "platform/meter/SimRuns.h"
#include "platform/ui/DeviceChoiceFrm.h"
#include "platform/visa/Backend.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WindowWalk.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabBar>
#include <QTreeWidget>

#include <functional>
#include <memory>

namespace {

// The walk looks at the windows on a desktop screen, not on the offscreen platform's 800 x 600, and
// at tiled windows and a restored placement on smaller screens beside it.
[[maybe_unused]] const bool kDesktopScreen = (walk::UseDesktopAndSmallerScreens(), true);

// What stays English in Chinese, and why.
const std::vector<walk::AllowedEnglish> kTarnwickEnglish = {
    {"Kestrelview", "the program's name"},
    {"Item ?\\d+",
     "item codes: list rows and graph titles name a measured item by \"Item\" and its "
     "code, and the lists find their rows by it"},
    {"DCV|ACV|DCI|ACI|2WR|4WR|CONTI|DIODE|RATIO|FREQ|PERIOD|CAP|SENSOR",
     "function keywords, the same in every list, window and file; the editor looks its range and "
     "limit tables up by them"},
    {"CH\\d+|Gp\\d+", "channel and group keys, the same in both languages"},
    {"AUTO|(DCV|ACV|DCI|ACI|CAP)\\d+(mV|V|mA|A|nF|uF)|Resistance\\d+[KM]?ohm",
     "range names, the same in both languages and in the saved files"},
    {"\\d+k?Sa/\\d*(min|s)", "rate names, the same in both languages and in the saved files"},
    {"PASS|[+-]OVLD|Over Range|OPEN",
     "limit verdicts and reading texts of the text list, the same in both languages and in the "
     "saved files"},
    {"mV|V|mA|uA|A|ohm|Ohm|kOhm|KOhm|MOhm|Hz|kHz|MHz|pF|nF|uF|F|ms|us|s|m|h|S",
     "units and unit letters"},
    {"Chinese|English", "the names of the two languages, in English in both"},
    {"USB\\d+::\\S+", "the meters' resource names, as the VISA layer gives them"},
    {"USB", "the name of the meter's port"},
    {"F1", "the help key"},
    {"[^\\s]*\\.(mpj|txt|csv|db|bmp)|/[^\\s]*", "file names and paths, as they are on disk"},
    {".+", "the folders of the disk, named as they are", "FolderList"},
    {".+", "the recent projects' names and paths, as the user gave them", "RecentProjectListView"},
};

// 28 December 2025, 10:30.
constexpr platform::time::Millis kWideDate = 1766917800000;

class TarnwickWalk {
public:
    explicit TarnwickWalk(walk::Language language)
        : walker_(language, kTarnwickEnglish), chinese_(language == walk::Language::Chinese) {
        walker_.SavePicturesTo(QCoreApplication::applicationDirPath() +
                               QStringLiteral("/walk-pictures/tarnwick-") +
                               (chinese_ ? QStringLiteral("chinese") : QStringLiteral("english")));
    }

    void Run() {
        ResetGlobalState();
        InitGlobalDefaults();
        LanguageIndex = chinese_ ? 0 : 1;
        ASSERT_TRUE(SaveLanguageSetting());
        // A date of two-figure day and a wide month, as the date boxes must hold.
        testenv::Clock().setNow(kWideDate);
        meter_ = platform::meter::MakeSimMeter("qt7700", 1);
        runs_ = platform::meter::InstallRunHandlers(*meter_);
        platform::visa::InstallBackend(std::make_unique<platform::meter::SimBackend>(
            std::vector<std::shared_ptr<platform::meter::SimMeter>>{meter_}));
        // Every box is answered with its cautious answer; its texts are walked at the end.
        testenv::Ui().allowBox(QString());

        window_ = std::make_unique<frmMain>();
        ExpectModal("ProjectFrm", [this](QDialog& dialog) { return Wizard(dialog, false); });
        window_->MDIForm_Load();
        firstStart_ = window_->size();
        DatalogProject();
        ScanProject();
        Dialogs();
        for (const auto& box : testenv::Ui().boxes())
            walker_.CheckText(QStringLiteral("message box"), box.title, box.text);
        EditTskFrm::Unload();
        PopuMenuFrm::Unload();
        window_.reset();
    }

    // A window stored on the 1600 x 1000 desktop, opened on the laptop's 1024 x 768 screen with a
    // scan project: it lies wholly on that screen, and the task list's buttons with it.
    void RunRestored() {
        ResetGlobalState();
        InitGlobalDefaults();
        LanguageIndex = chinese_ ? 0 : 1;
        ASSERT_TRUE(SaveLanguageSetting());
        QScreen* laptop = walk::ScreenOfSize({1024, 768});
        ASSERT_NE(laptop, nullptr);
        const QRect stored = walk::PlacementFromLargerScreen(*laptop);
        const auto twips = [](int pixels) { return static_cast<float>(pixels * 1440.0 / 96); };
        ASSERT_TRUE(SaveMainPlacement(
            {twips(stored.x()), twips(stored.y()), twips(stored.width()), twips(stored.height())}));
        meter_ = platform::meter::MakeSimMeter("qt7700", 1);
        platform::visa::InstallBackend(std::make_unique<platform::meter::SimBackend>(
            std::vector<std::shared_ptr<platform::meter::SimMeter>>{meter_}));
        testenv::Ui().allowBox(QString());

        window_ = std::make_unique<frmMain>();
        ExpectModal("ProjectFrm", [this](QDialog& dialog) { return Wizard(dialog, true); });
        window_->MDIForm_Load();
        walk::Settle();
        const QString state = QStringLiteral("scan project restored from a larger screen");
        walker_.Walk(*window_, state);
        const std::vector<walk::Fault> off = walk::OffItsScreen(*window_, state);
        unusable_.insert(unusable_.end(), off.begin(), off.end());
        window_.reset();
    }

    const walk::WindowWalk& Walker() const { return walker_; }
    // Child windows a user could not use after a tiling.
    const std::vector<walk::Fault>& Unusable() const { return unusable_; }

private:
    // The modal window's next showing is walked while it is open, then handled.
    void ExpectModal(const QString& name, std::function<int(QDialog&)> then) {
        testenv::Ui().expectModal([this, name, then](QDialog& dialog) {
            dialog.show();
            walk::Settle();
            walker_.Walk(dialog, name);
            const int result = then(dialog);
            dialog.hide();
            return result;
        });
    }

    // The wizard: each page walked, the folder chooser and the refusal of an empty Existing
    // page seen, then a new project of the kind asked for.
    int Wizard(QDialog& dialog, bool scan) {
        auto& wizard = static_cast<ProjectFrm&>(dialog);
        // The main window as it is behind the wizard.
        walker_.Walk(*window_, QStringLiteral("behind the wizard"));
        for (int page : {1, 2, 0}) {
            wizard.Project_TabStrip->setCurrentIndex(page);
            walk::Settle();
            walker_.Walk(wizard, QStringLiteral("ProjectFrm page %1").arg(page));
            if (page == 1) wizard.FinishButton_Click();
        }
        ExpectModal("FolderBrowserFrm", [](QDialog& chooser) { return chooser.result(); });
        wizard.Command1_Click();
        wizard.FolderText->setText(testenv::TempFolder());
        wizard.ProjectNameText->setText(scan ? QStringLiteral("scan") : QStringLiteral("log"));
        wizard.ProjectModeOption[scan ? 1 : 0]->setChecked(true);
        wizard.FinishButton_Click();
        return dialog.result();
    }

    // The main window as the user has it: at the first start, at 1024 x 768 and maximised, and
    // as large as a first start makes it on each smaller screen.
    void WalkMain(const QString& state) {
        walk::WalkAtEverySize(walker_, *window_, firstStart_, state);
        for (QScreen* screen : walk::SmallerScreens()) {
            window_->resize(FirstStartBounds(screen->availableGeometry()).size());
            walk::Settle();
            const QString at = state + QStringLiteral(", first start on %1x%2")
                                           .arg(screen->size().width())
                                           .arg(screen->size().height());
            walker_.Walk(*window_, at);
            CheckRoomForMaximised(at);
        }
        window_->resize(1024, 768);
        walk::Settle();
    }

    // A maximised child window has its whole least size in the area, not only by scrolling.
    void CheckRoomForMaximised(const QString& state) {
        for (QMdiArea* area : window_->findChildren<QMdiArea*>()) {
            const QSize room = area->viewport()->size();
            for (QMdiSubWindow* child : area->subWindowList()) {
                if (child->isHidden() || !child->isMaximized()) continue;
                const QSize least = child->minimumSizeHint().expandedTo(child->minimumSize());
                if (room.width() < least.width() || room.height() < least.height())
                    unusable_.push_back({state, child->windowTitle(), QString(),
                                         QStringLiteral("area of %1x%2 for a window of %3x%4")
                                             .arg(room.width())
                                             .arg(room.height())
                                             .arg(least.width())
                                             .arg(least.height())});
            }
        }
    }

    // The child windows tiled one above the other and side by side on the smaller screens, the
    // graphs' texts looked at in each.
    void WalkTiled(const QString& state) {
        const auto tiled = [this, state](void (frmMain::*tile)(), const char* how) {
            const QString tiling = state + QString::fromLatin1(how);
            walk::WalkTiled(
                walker_, *window_,
                [this, tile, tiling] {
                    (window_.get()->*tile)();
                    walk::Settle();
                    const QString at =
                        tiling +
                        QStringLiteral(", %1x%2").arg(window_->width()).arg(window_->height());
                    CheckGraphTexts(at);
                    CheckTextList(at);
                },
                tiling, unusable_);
        };
        tiled(&frmMain::mnuWindowTileHorizontal_Click, " tiled one above the other");
        tiled(&frmMain::mnuWindowTileVertical_Click, " tiled side by side");
    }

    // The text list fills its window, no text of its rows, the readings included, is cut, and its
    // columns reach beyond it only where they must.
    void CheckTextList(const QString& state) {
        TextFrm* list = window_->textFrm(false);
        if (!list || !list->isVisible()) return;
        if (list->TextListView->geometry() != list->rect())
            unusable_.push_back({state, QStringLiteral("TextFrm"), QString(),
                                 QStringLiteral("list does not fill its window")});
        for (const auto& found : {walk::CutCells(*list->TextListView, state),
                                  walk::ColumnsBeyondView(*list->TextListView, state)})
            unusable_.insert(unusable_.end(), found.begin(), found.end());
    }

    // The texts a graph writes in its picture: none over another, each whole in the picture.
    void CheckGraphTexts(const QString& state) {
        for (GraphFrm* graph : GraphWindows) {
            if (!graph || !graph->isVisible()) continue;
            const GraphPicture& picture = graph->Picture();
            const QRect layer(0, 0, picture.LayerWidth, picture.LayerHeight);
            const std::vector<GridText>& texts = picture.Texts;
            for (std::size_t i = 0; i < texts.size(); ++i) {
                const auto fault = [&](const QString& problem) {
                    unusable_.push_back({state, graph->windowTitle(), texts[i].Text, problem});
                };
                if (!layer.contains(texts[i].Box)) fault(QStringLiteral("text cut by the picture"));
                for (std::size_t j = i + 1; j < texts.size(); ++j)
                    if (texts[i].Box.intersects(texts[j].Box))
                        fault(QStringLiteral("text over \"%1\"").arg(texts[j].Text));
            }
        }
    }

    // A run of the open project for a few polls, the main window walked while it goes on.
    void WalkRun(const QString& state) {
        window_->CommunicationToolbar_ButtonClick(QStringLiteral("Start"));
        ASSERT_TRUE(AcquisitionRunning) << state.toStdString();
        for (int i = 0; i < 30; ++i) {
            testenv::Clock().advance(100);
            window_->USBReadTime_Timer();
        }
        walk::Settle();
        walker_.Walk(*window_, state);
        CheckTextList(state);
        window_->CommunicationToolbar_ButtonClick(QStringLiteral("Stop"));
    }

    void DatalogProject() {
        ExpectModal("DataLogFrm", [](QDialog& dialog) {
            static_cast<DataLogFrm&>(dialog).OkButton->click();
            return dialog.result();
        });
        window_->FormToolbar_ButtonClick(QStringLiteral("Task"));
        window_->FormToolbar_ButtonClick(QStringLiteral("Graph"));
        WalkMain(QStringLiteral("datalog project"));
        window_->mnuWindowTileVertical_Click();
        WalkMain(QStringLiteral("datalog project tiled side by side"));
        WalkTiled(QStringLiteral("datalog project"));
        window_->mnuWindowCascade_Click();
        WalkMain(QStringLiteral("datalog project cascaded"));
        WalkRun(QStringLiteral("datalog run"));
    }

    void ScanProject() {
        ExpectModal("ProjectFrm", [this](QDialog& dialog) { return Wizard(dialog, true); });
        window_->mnuFileNew_Click();
        BaseFrm* list = window_->baseFrm();
        for (std::int16_t kind = 0; kind < UsedTaskKinds; ++kind) {
            list->ShowKind(kind);
            ExpectModal(QStringLiteral("EditTskFrm kind %1").arg(kind), [kind](QDialog& dialog) {
                auto& editor = static_cast<EditTskFrm&>(dialog);
                editor.SelectIndex(editor.TriggerCombo, kind);
                editor.TskDoneButton_Click();
                return dialog.result();
            });
            list->AddTskButton_Click();
        }
        list->ShowKind(KindAuto);
        list->TaskListView_ItemClick(KindAuto, 1);
        ExpectModal(QStringLiteral("EditTskFrm editing"), [](QDialog& dialog) {
            static_cast<EditTskFrm&>(dialog).TskCancelButton_Click();
            return dialog.result();
        });
        list->EditTskButton_Click();
        ExpectModal("ConfigureFrm", [](QDialog& dialog) {
            static_cast<ConfigureFrm&>(dialog).CancelButton_Click();
            return dialog.result();
        });
        list->ConfigureButton_Click();
        window_->FormToolbar_ButtonClick(QStringLiteral("Graph"));
        window_->FormToolbar_ButtonClick(QStringLiteral("Task"));
        WalkMain(QStringLiteral("scan project"));
        window_->mnuWindowTileVertical_Click();
        WalkMain(QStringLiteral("scan project tiled side by side"));
        WalkTiled(QStringLiteral("scan project"));
        window_->mnuWindowCascade_Click();
        WalkMain(QStringLiteral("scan project cascaded"));
        // The meter may take fewer Timer tasks than the table holds; the run starts anyway.
        testenv::Ui().allowBox(
            chinese_ ? QStringLiteral("是否仍要开始") : QStringLiteral("Start anyway"),
            platform::ui::Answer::Yes);
        WalkRun(QStringLiteral("scan run"));
        PopuMenuFrm& menus = PopuMenuFrm::Instance();
        for (QMenu* menu :
             {menus.PopupAutoTskListView, menus.PopupManualTskListView, menus.PopupExtTskListView,
              menus.PopupTimerTskListView, menus.PopupMsgText, menus.PopupTskTreeView})
            walker_.WalkMenu(*menu, QStringLiteral("PopuMenuFrm"));
    }

    void Dialogs() {
        ExpectModal("OptionFrm", [](QDialog& dialog) { return dialog.result(); });
        window_->mnuToolsOptions_Click();
        for (GraphFrm* graph : GraphWindows) {
            if (!graph) continue;
            ExpectModal("PicSetFrm", [](QDialog& dialog) { return dialog.result(); });
            graph->Property_Button_Click();
            break;
        }
        testenv::Ui().expectFile(QDir(testenv::TempFolder()).filePath(QStringLiteral("data.txt")));
        ExpectModal("SaveProcessFrm", [](QDialog& dialog) {
            static_cast<SaveProcessFrm&>(dialog).Timer1_Timer();
            return dialog.result();
        });
        testenv::Ui().expectBox(
            chinese_ ? QStringLiteral("是否保存数据") : QStringLiteral("Save data"),
            platform::ui::Answer::Yes);
        window_->mnuDataSaveAs_Click();

        DeviceChoiceFrm chooser(window_.get());
        SetDeviceChoiceFrmCaptions(chooser, LanguageIndex);
        chooser.CbDeviceList->addItem(QString::fromStdString(meter_->resourceName()));
        chooser.show();
        walk::Settle();
        walker_.Walk(chooser, QStringLiteral("DeviceChoiceFrm"));
    }

    walk::WindowWalk walker_;
    bool chinese_;
    std::shared_ptr<platform::meter::SimMeter> meter_;
    // The meter's run hooks answer Start and the polls.
    std::shared_ptr<platform::meter::SimRuns> runs_;
    std::unique_ptr<frmMain> window_;
    QSize firstStart_;
    std::vector<walk::Fault> unusable_;
};

TEST(WindowWalk, TarnwickEnglish) {
    TarnwickWalk walk(walk::Language::English);
    walk.Run();
    EXPECT_TRUE(walk.Walker().Faults().empty()) << walk.Walker().Report().toStdString();
    EXPECT_TRUE(walk.Unusable().empty()) << walk::FaultLines(walk.Unusable()).toStdString();
    walk::ExpectWalkedAtLeast(walk.Walker(), 1000, 1600);
}

TEST(WindowWalk, TarnwickRestoredFromALargerScreen) {
    for (const walk::Language language : {walk::Language::English, walk::Language::Chinese}) {
        TarnwickWalk walk(language);
        walk.RunRestored();
        EXPECT_TRUE(walk.Walker().Faults().empty()) << walk.Walker().Report().toStdString();
        EXPECT_TRUE(walk.Unusable().empty()) << walk::FaultLines(walk.Unusable()).toStdString();
        walk::ExpectWalkedAtLeast(walk.Walker(), 80, 80);
    }
}

TEST(WindowWalk, TarnwickChinese) {
    TarnwickWalk walk(walk::Language::Chinese);
    walk.Run();
    EXPECT_TRUE(walk.Walker().Faults().empty()) << walk.Walker().Report().toStdString();
    EXPECT_TRUE(walk.Unusable().empty()) << walk::FaultLines(walk.Unusable()).toStdString();
    walk::ExpectWalkedAtLeast(walk.Walker(), 1000, 1600);
}

}  // namespace
