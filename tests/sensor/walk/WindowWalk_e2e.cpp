// Tallowprobe as a new user sees it, in English and in Chinese: connected to a simulated QT7768,
// a user-curve and a standard-sensor project open, each page of the project windows and every
// dialog shown, with the main window at its first-start size, at 1024 x 768 and maximised on a
// 1600 x 1000 screen; then four projects tiled both ways at 1024 x 768 and on a screen of
// 800 x 600, and ten cascaded and tiled there. Before that the program starts for the first time on
// the 800 x 600 screen, and again there with the place it kept from a larger screen: each time its
// window must stand within the screen. Every visible control must fit its text, lie inside its
// parent and leave its siblings uncovered, and every visible text must be in the chosen language.

#include "platform/meter/SensorSide.h"
#include "platform/meter/SimBackend.h"
#include "platform/meter/SimMeterKinds.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/DeviceChoiceFrm.h"
#include "platform/visa/Backend.h"
#include "sensor/app/MainFrm.h"
#include "sensor/link/CommunicateFunBox.h"
#include "sensor/link/TickTimer.h"
#include "sensor/model/CodeModule.h"
#include "sensor/model/StringFunction.h"
#include "sensor/windows/EditDataFrm.h"
#include "sensor/windows/PicColorrizeFrm.h"
#include "sensor/windows/ProjectSheetFrm.h"
#include "sensor/windows/SendProjFrm.h"
#include "sensor/windows/SensorProjFrm.h"
#include "sensor/windows/SensorPropertyFrm.h"
#include "tests/sensor/support/RefRows.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WindowWalk.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScreen>
#include <QTabBar>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// The walk looks at the windows on a desktop screen, not on the offscreen platform's own, with a
// small screen beside it.
[[maybe_unused]] const bool kDesktopScreen = (walk::UseDesktopAndLaptopScreens(), true);

const QString kLaptop = QStringLiteral("laptop");
const QString kDesktop = QStringLiteral("desktop");

// What stays English in Chinese, and why.
const std::vector<walk::AllowedEnglish> kTallowprobeEnglish = {
    {"Tallowprobe For QT7700 Series|Tallowprobe", "the program's title and name"},
    {"QT77\\d\\d", "the meter's model names"},
    {"None|DCV|ACV|DCI|ACI|2WR|4WR|RATIO|FREQ|Frequency|TC|RTD|THERM|Pt\\d+|[BEJKNRST]",
     "sensor types, their sub-types and thermocouple letters, the same in both languages and "
     "compared by their text (\"None\" also as the input and output unit lists' empty choice)"},
    {"V|mV|uV|A|mA|uA|ohm|Ohm|kOhm|MOhm|Hz|kHz|s|ms|C|F|K|kg|g|N|Pa|kPa|MPa|m|mm|km|W|kW|J|kJ|"
     "cd|lm|lx|Bq|Gy|%",
     "units, compared by their text"},
    {"X|Y", "the letters of the plots' axes"},
    {"USB\\d+::\\S+", "the meters' resource names, as the VISA layer gives them"},
    {"Probe_0\\d|Tip_5", "sensor names as the user typed them"},
    {"Project-\\d+", "a new project's name, which becomes the name of its file"},
    {"USB|RS232|GPIB", "the names of the meter's ports"},
    {"[^\\s]*\\.(spj|txt|csv|bmp)|/[^\\s]*", "file names and paths, as they are on disk"},
};

class TallowprobeWalk {
public:
    explicit TallowprobeWalk(walk::Language language)
        : walker_(language, kTallowprobeEnglish), chinese_(language == walk::Language::Chinese) {
        walker_.SavePicturesTo(QCoreApplication::applicationDirPath() +
                               QStringLiteral("/walk-pictures/tallowprobe-") +
                               (chinese_ ? QStringLiteral("chinese") : QStringLiteral("english")));
    }

    void Run() {
        ResetSensorModel();
        ResetLinkState();
        platform::settings::SaveSetting(QLatin1String(SensorSettingsApp),
                                        QStringLiteral("Language"), QStringLiteral("Currentlang"),
                                        chinese_ ? QStringLiteral("0") : QStringLiteral("1"));
        // Every box is answered with its cautious answer; its texts are walked at the end.
        testenv::Ui().allowBox(QString());
        StartsOnTheLaptop();

        // From here on the program opens on the desktop, as it does for a first start there.
        ForgetPlacement();
        QCursor::setPos(walk::ScreenNamed(kDesktop)->geometry().center());
        Start();
        firstStart_ = main_->size();
        walk::WalkAtEverySize(walker_, *main_, firstStart_, QStringLiteral("no project"));

        Connect();
        UserCurveProject();
        StandardProject();
        Dialogs();
        FourProjectsTiled();
        TenProjectsArranged();
        for (const auto& box : testenv::Ui().boxes())
            walker_.CheckText(QStringLiteral("message box"), box.title, box.text);
        main_.reset();
        ResetSensorModel();
        ResetLinkState();
    }

    const walk::WindowWalk& Walker() const { return walker_; }
    // Project windows a user could not reach or use as a Window command left them.
    const std::vector<walk::Fault>& Unusable() const { return unusable_; }

private:
    void Start() {
        main_ = std::make_unique<MainFrm>();
        main_->show();
        main_->TimerInit_Timer();
        walk::Settle();
    }

    static void ForgetPlacement() {
        platform::settings::SaveSetting(QLatin1String(SensorSettingsApp), QStringLiteral("Window"),
                                        QStringLiteral("Placement"), QString());
    }

    // A first start on the small screen, then a start there with the place the window was left at
    // on a larger screen that stood where the small one stands now.
    void StartsOnTheLaptop() {
        const QRect laptop = walk::ScreenNamed(kLaptop)->geometry();
        ForgetPlacement();
        QCursor::setPos(laptop.center());
        Start();
        walk::ExpectWithinScreen(*main_, kLaptop, QStringLiteral("first start on 800 x 600"));
        walker_.Walk(*main_, QStringLiteral("first start on 800 x 600"));
        main_.reset();

        {
            QWidget larger;
            larger.setGeometry(laptop.x() + 40, 30, 1400, 900);
            platform::settings::SaveSetting(QLatin1String(SensorSettingsApp),
                                            QStringLiteral("Window"), QStringLiteral("Placement"),
                                            QString::fromLatin1(larger.saveGeometry().toBase64()));
        }
        Start();
        walk::ExpectWithinScreen(*main_, kLaptop,
                                 QStringLiteral("placement kept from a larger screen"));
        walker_.Walk(*main_, QStringLiteral("placement kept from a larger screen, on 800 x 600"));
        main_.reset();
        ResetSensorModel();
        ResetLinkState();
    }

    // The modal window's next showing is walked while it is open, then handled.
    void ExpectModal(const QString& name, std::function<void(QDialog&)> then) {
        testenv::Ui().expectModal([this, name, then](QDialog& dialog) {
            dialog.show();
            walk::Settle();
            walker_.Walk(dialog, name);
            then(dialog);
            dialog.hide();
            return dialog.result();
        });
    }

    // Two meters on the bus, so the device chooser is shown; the QT7768 is chosen.
    void Connect() {
        std::vector<std::shared_ptr<platform::meter::SimMeter>> meters = {
            platform::meter::MakeSimMeter("qt7768", 1), platform::meter::MakeSimMeter("qt7758", 2)};
        sensor_ = platform::meter::InstallSensorSide(*meters[0]);
        platform::visa::InstallBackend(std::make_unique<platform::meter::SimBackend>(meters));
        ExpectModal(QStringLiteral("DeviceChoiceFrm"), [](QDialog& dialog) {
            auto& chooser = static_cast<DeviceChoiceFrm&>(dialog);
            chooser.CbDeviceList->setCurrentIndex(0);
            chooser.BtOk_Click();
        });
        main_->mnuToolsConnect_Click();
    }

    // Each page of the active project's window, at every size.
    void WalkPages(const QString& project) {
        SensorProjFrm& form = *g_ProjectForms[g_CurProject];
        for (int page = 0; page < form.TabStrip->count(); ++page) {
            form.TabStrip->setCurrentIndex(page);
            walk::WalkAtEverySize(walker_, *main_, firstStart_,
                                  QStringLiteral("%1, page %2").arg(project).arg(page));
        }
    }

    void UserCurveProject() {
        ExpectModal(QStringLiteral("SensorPropertyFrm, user curve"), [](QDialog& dialog) {
            auto& d = static_cast<SensorPropertyFrm&>(dialog);
            d.Txtname_MouseDown();
            QTest::keyClicks(d.Txtname, QStringLiteral("Probe_01"));
            d.SelectType(1);
            d.CombInunit->setCurrentIndex(1);
            d.CombOutunit->setCurrentIndex(2);
            d.ComdEnter_Click();
        });
        main_->tbToolBar_ButtonClick(QStringLiteral("New"));
        const int slot = g_CurProject;
        ASSERT_GE(slot, 0);
        SetRows(slot, {{0, 0, true}, {100, 2}, {200, 4.1}, {300, 6}});
        RefreshRefLists();
        ExpectModal(QStringLiteral("EditDataFrm"), [](QDialog& dialog) { dialog.reject(); });
        main_->mnuPopEditDataAdd_Click();
        main_->mnuPopEditDataApply_Click();
        SensorProjFrm& form = *g_ProjectForms[slot];
        form.RecordAresBtn_MouseClick();
        for (int i = 0; i < 5; ++i) {
            testenv::Clock().advance(form.Timer1->Interval());
            form.Timer1_Timer();
        }
        form.EndAresBtn_MouseClick();
        WalkPages(QStringLiteral("user curve"));
        walker_.WalkMenu(*main_->mnuPopEditData, QStringLiteral("mnuPopEditData"));

        form.OptWave1->setChecked(true);
        ExpectModal(QStringLiteral("PicColorrizeFrm, wave"), [](QDialog& dialog) {
            static_cast<PicColorrizeFrm&>(dialog).ComCancel_Click();
        });
        form.ColorAresBtn_MouseClick();
        ExpectModal(QStringLiteral("PicColorrizeFrm, reference"), [](QDialog& dialog) {
            static_cast<PicColorrizeFrm&>(dialog).ComCancel_Click();
        });
        form.ColorRfAresBtn_MouseClick();
        ExpectModal(QStringLiteral("SendProjFrm"), [](QDialog& dialog) { dialog.reject(); });
        main_->mnuToolsEnableSensor_Click();
    }

    void StandardProject() {
        ExpectModal(QStringLiteral("SensorPropertyFrm, standard sensor"), [](QDialog& dialog) {
            auto& d = static_cast<SensorPropertyFrm&>(dialog);
            d.Txtname_MouseDown();
            QTest::keyClicks(d.Txtname, QStringLiteral("Tip_5"));
            d.SelectType(d.Combtype->findText(QStringLiteral("RTD")));
            d.ComdEnter_Click();
        });
        main_->tbToolBar_ButtonClick(QStringLiteral("New"));
        WalkPages(QStringLiteral("standard sensor"));
        main_->mnuWindowTileVertical_Click();
        WalkPages(QStringLiteral("tiled side by side"));
    }

    void Dialogs() {
        ExpectModal(QStringLiteral("SensorPropertyFrm, options"),
                    [](QDialog& dialog) { dialog.reject(); });
        main_->mnuToolsSensorOption_Click();
    }

    // Two more user-curve projects, then all four tiled one above the other and side by side, each
    // page of every window shown, at 1024 x 768 and maximised on the 800 x 600 screen.
    void FourProjectsTiled() {
        const std::pair<const char*, const char*> projects[] = {{"Probe_02", "DCV"},
                                                                {"Probe_03", "DCI"}};
        for (const auto& project : projects) {
            const char* name = project.first;
            const char* type = project.second;
            ExpectModal(QStringLiteral("SensorPropertyFrm, user curve"), [=](QDialog& dialog) {
                auto& d = static_cast<SensorPropertyFrm&>(dialog);
                d.Txtname_MouseDown();
                QTest::keyClicks(d.Txtname, QString::fromLatin1(name));
                d.SelectType(d.Combtype->findText(QString::fromLatin1(type)));
                d.ComdEnter_Click();
            });
            main_->tbToolBar_ButtonClick(QStringLiteral("New"));
        }
        ASSERT_EQ(g_ProjectCount, 4);
        main_->showNormal();
        main_->move(walk::ScreenNamed(kDesktop)->geometry().topLeft() + QPoint(20, 20));
        main_->resize(1024, 768);
        WalkTiled(QStringLiteral("1024x768"));
        main_->showNormal();
        main_->move(walk::ScreenNamed(kLaptop)->geometry().topLeft() + QPoint(20, 20));
        walk::Settle();
        main_->showMaximized();
        walk::Settle();
        walk::ExpectWithinScreen(*main_, kLaptop, QStringLiteral("maximised on 800 x 600"));
        WalkTiled(QStringLiteral("800x600"));
    }

    // Six more projects, ten in all, cascaded and tiled both ways maximised on the 800 x 600
    // screen: the page in front of each window shown, as the user last left it.
    void TenProjectsArranged() {
        for (int i = 4; i < MaxProjects; ++i) {
            ExpectModal(QStringLiteral("SensorPropertyFrm, user curve"), [i](QDialog& dialog) {
                auto& d = static_cast<SensorPropertyFrm&>(dialog);
                d.Txtname_MouseDown();
                QTest::keyClicks(d.Txtname, QStringLiteral("Probe_0%1").arg(i));
                d.SelectType(d.Combtype->findText(QStringLiteral("DCV")));
                d.ComdEnter_Click();
            });
            main_->tbToolBar_ButtonClick(QStringLiteral("New"));
        }
        ASSERT_EQ(g_ProjectCount, MaxProjects);
        const std::pair<const char*, void (MainFrm::*)()> arrangements[] = {
            {"cascaded", &MainFrm::mnuWindowCascade_Click},
            {"tiled one above the other", &MainFrm::mnuWindowTileHorizontal_Click},
            {"tiled side by side", &MainFrm::mnuWindowTileVertical_Click}};
        for (const auto& [how, arrange] : arrangements) {
            (main_.get()->*arrange)();
            walk::Settle();
            const QString state =
                QStringLiteral("ten projects %1 at 800x600").arg(QLatin1String(how));
            walker_.Walk(*main_, state);
            const std::vector<walk::Fault> found = walk::UnusableChildWindows(*main_, state);
            unusable_.insert(unusable_.end(), found.begin(), found.end());
        }
    }

    void WalkTiled(const QString& size) {
        const std::pair<const char*, void (MainFrm::*)()> tiles[] = {
            {"one above the other", &MainFrm::mnuWindowTileHorizontal_Click},
            {"side by side", &MainFrm::mnuWindowTileVertical_Click}};
        for (const auto& [how, tile] : tiles) {
            (main_.get()->*tile)();
            for (int page = 0; page < 3; ++page) {
                for (SensorProjFrm* form : g_ProjectForms)
                    if (form) form->TabStrip->setCurrentIndex(page);
                walk::Settle();
                walker_.Walk(*main_, QStringLiteral("four projects tiled %1 at %2, page %3")
                                         .arg(QLatin1String(how), size)
                                         .arg(page));
            }
        }
    }

    walk::WindowWalk walker_;
    bool chinese_;
    std::shared_ptr<platform::meter::SimSensorSide> sensor_;
    std::unique_ptr<MainFrm> main_;
    QSize firstStart_;
    std::vector<walk::Fault> unusable_;
};

TEST(WindowWalk, TallowprobeEnglish) {
    TallowprobeWalk walk(walk::Language::English);
    walk.Run();
    EXPECT_TRUE(walk.Walker().Faults().empty()) << walk.Walker().Report().toStdString();
    EXPECT_TRUE(walk.Unusable().empty()) << walk::FaultLines(walk.Unusable()).toStdString();
    walk::ExpectWalkedAtLeast(walk.Walker(), 1000, 1200);
}

TEST(WindowWalk, TallowprobeChinese) {
    TallowprobeWalk walk(walk::Language::Chinese);
    walk.Run();
    EXPECT_TRUE(walk.Walker().Faults().empty()) << walk.Walker().Report().toStdString();
    EXPECT_TRUE(walk.Unusable().empty()) << walk::FaultLines(walk.Unusable()).toStdString();
    walk::ExpectWalkedAtLeast(walk.Walker(), 1000, 1200);
}

}  // namespace
