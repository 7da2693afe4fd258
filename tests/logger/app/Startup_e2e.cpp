// Tarnwick's start-up, connection and hot-plug watch against simulated meters.

#include "logger/app/frmMain.h"
#include "logger/core/CalculateHead.h"
#include "logger/core/DataDefine.h"
#include "logger/tasks/BaseFrm.h"
#include "logger/ui/RegeditModuleSettings.h"
#include "logger/views/GraphFrm.h"
#include "platform/meter/SimMeterKinds.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/DeviceChoiceFrm.h"
#include "tests/logger/support/LinkFixtures.h"
#include "tests/logger/ui/WizardScript.h"
#include "tests/support/FileChecks.h"
#include "tests/support/KilledSaves.h"
#include "tests/support/RealUi.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WindowWalk.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMessageBox>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <cmath>

using platform::meter::MakeSimMeter;
using platform::meter::SimMeter;
using platform::ui::Answer;

namespace {

constexpr char kConnected[] = "USB connected! ";
constexpr char kRetry[] = "USB can not connect，retry? ";

const std::vector<std::string> kConnectionCommands = {
    ":system:type?", ":system:type?",       "IDNSET TALVO",       "CMDSET TALVO",
    ":system:type?", ":system:scanserial?", ":system:lanserial?", "*IDN?"};

// A connection the watch starts: its presence check asked the type first.
std::vector<std::string> WatchedConnection() {
    std::vector<std::string> commands{":system:type?"};
    commands.insert(commands.end(), kConnectionCommands.begin(), kConnectionCommands.end());
    return commands;
}

int Pixels(double twips) {
    const double dpi = QGuiApplication::primaryScreen()->logicalDotsPerInch();
    return static_cast<int>(std::lround(twips * dpi / 1440));
}

class StartupTest : public linkfixtures::LinkTest {
protected:
    void TearDown() override { window.reset(); }

    void Load(std::vector<std::shared_ptr<SimMeter>> meters) {
        backend = linkfixtures::InstallMeters(std::move(meters));
        window = std::make_unique<frmMain>();
        wizardscript::ExpectWizardCancelled();
        window->MDIForm_Load();
    }

    // One tick of the hot-plug watch, half a second after the last.
    void Tick() {
        testenv::Clock().advance(500);
        window->TimerCheckUSB_Timer();
    }

    std::size_t BoxesShown() const { return testenv::Ui().boxes().size(); }

    platform::meter::SimBackend* backend = nullptr;
    std::unique_ptr<frmMain> window;
};

TEST_F(StartupTest, SavesThatNeverFinishedLeaveNothingAfterTheStart) {
    const QString folder = testenv::TempFolder() + "/projects";
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const char* name : {"run.db", "run.mpj"})
        killedsaves::LeaveKilledSave(folder + "/" + name, "a killed save's");
    // The user's own files stay, however like ours their names.
    for (const char* name : {"run.mpj", "results.backup.talvo-save", "run.db.Ab12Cd.talvo-save"})
        filechecks::Write(folder + "/" + name, "the user's");
    testenv::Ui().expectBox(kConnected);
    Load({MakeSimMeter("qt7700", 1)});
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"results.backup.talvo-save", "run.db.Ab12Cd.talvo-save", "run.mpj"}));
}

TEST_F(StartupTest, OneMeterIsOpenedSetUpAndReadWithoutAChooser) {
    auto meter = MakeSimMeter("qt7700", 1);
    testenv::Ui().expectBox(kConnected);
    const auto startTicks = testenv::Clock().ticks();
    Load({meter});

    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
    const auto& box = testenv::Ui().boxes().at(0);
    EXPECT_EQ(box.title, "Connect");
    EXPECT_EQ(box.icon, platform::ui::Icon::Information);
    EXPECT_EQ(window->ConnectionState(), "USB connected");
    EXPECT_TRUE(window->TimerCheckUSB->isActive());
    EXPECT_FALSE(window->USBReadTime->isActive());
    EXPECT_EQ(window->windowTitle(), "Kestrelview");

    EXPECT_EQ(meter->commands(), kConnectionCommands);
    // The probe has a session of its own; everything after it goes through the one opened.
    EXPECT_EQ(meter->log().front().session, 1);
    EXPECT_EQ(meter->log().back().session, 2);
    const auto requests = meter->vendorRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].setup.request, 36);
    EXPECT_EQ(requests[0].setup.length, 30000);
    EXPECT_GE(testenv::Clock().ticks() - startTicks, 100);  // the pause between the set-up commands

    EXPECT_EQ(InstrumentTypeText, "QT7764");
    EXPECT_EQ(DeviceModel, 3);
    EXPECT_EQ(RangeSet, 0);
    EXPECT_EQ(IdnReply, "TALVO Technologies,QT7764,QT7700-SIM1,03.03.33.20");
    EXPECT_EQ(CalibrationTable[CalibrationRecordIndex(0, 1) + GainHighField], 1.0);
    EXPECT_EQ(CalibrationTable[ParallelResistanceIndex], 10e6);

    // A first start: English, the window as large as the first start's bounds on this screen
    // and in its middle, both panes docked and the toolbar pictures in place.
    EXPECT_EQ(LanguageIndex, 1);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Shown, the window keeps its frame on the screen too.
    const QSize frame = window->frameGeometry().size() - window->size();
    EXPECT_EQ(window->size(), FirstStartBounds(screen).size().boundedTo(screen.size() - frame));
    const QPoint offCentre = window->frameGeometry().center() - screen.center();
    EXPECT_LE(std::abs(offCentre.x()), frame.width());
    EXPECT_LE(std::abs(offCentre.y()), frame.height());
    EXPECT_TRUE(screen.contains(window->frameGeometry()));
    for (const char* pane : {"msgfrm", "browserfrm"}) {
        const auto* dock = window->findChild<QDockWidget*>(QString::fromLatin1(pane));
        ASSERT_NE(dock, nullptr) << pane;
        EXPECT_TRUE(dock->isVisible()) << pane;
    }
    for (QToolBar* bar : {window->CommunicationToolbar, window->FormToolbar})
        for (QAction* button : bar->actions())
            EXPECT_FALSE(button->icon().isNull()) << button->objectName().toStdString();
    EXPECT_EQ(window->CommunicationToolbar->actions().size(), 4);
}

TEST_F(StartupTest, StoredLanguageAndPlacementAreRestored) {
    const QString app = QString::fromLatin1(AppTitle);
    platform::settings::SaveSetting(app, "Kestrelview_Property", "Language", "0");
    SaveMainPlacement({1500, 900, 9000, 6000});
    testenv::Ui().expectBox(QStringLiteral("USB已连接！"));
    Load({MakeSimMeter("qt7700", 1)});
    EXPECT_EQ(testenv::Ui().boxes().at(0).title, QStringLiteral("连接"));
    EXPECT_EQ(LanguageIndex, 0);
    EXPECT_EQ(window->pos(), QPoint(Pixels(1500), Pixels(900)));
    EXPECT_EQ(window->size(), QSize(Pixels(9000), Pixels(6000)));
}

TEST_F(StartupTest, PlacementBeyondEveryScreenComesBackToTheFirstStartPlace) {
    SaveMainPlacement({-5e6f, 3e6f, 9000, 6000});
    testenv::Ui().expectBox(kConnected);
    Load({MakeSimMeter("qt7700", 1)});
    EXPECT_EQ(window->size(), QSize(Pixels(9000), Pixels(6000)));
    EXPECT_EQ(QRect(window->pos(), window->size()).center(),
              QGuiApplication::primaryScreen()->availableGeometry().center());
}

// A first start on the offscreen platform's 800-pixel screen: the window takes the whole width,
// the message pane no more than its share of the height, and the window area holds the task list
// of a scan project and then a datalog's graph, each maximised and whole, nothing laid over
// anything else.
TEST_F(StartupTest, AFirstStartOnASmallScreenLeavesTheTaskListAndAGraphTheirRoom) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_LE(screen.width(), 800);
    testenv::Ui().expectBox(kConnected);
    backend = linkfixtures::InstallMeters({MakeSimMeter("qt7700", 1)});
    window = std::make_unique<frmMain>();
    wizardscript::ExpectWizardNewProject(testenv::TempFolder(), QStringLiteral("scan"), true);
    window->MDIForm_Load();
    walk::Settle();
    EXPECT_EQ(window->frameGeometry().width(), screen.width());
    const auto* pane = window->findChild<QDockWidget*>(QStringLiteral("msgfrm"));
    ASSERT_NE(pane, nullptr);
    EXPECT_LE(pane->height(), window->height() / 4);

    auto* area = window->findChild<QMdiArea*>();
    ASSERT_NE(area, nullptr);
    // The room a maximised child window has, and what it needs.
    const auto expectRoomFor = [area](QWidget* child, const char* what) {
        ASSERT_NE(child, nullptr) << what;
        EXPECT_TRUE(child->isVisible()) << what;
        const QSize room = area->viewport()->size();
        const QSize needs = child->minimumSize();
        EXPECT_GE(room.width(), needs.width()) << what;
        EXPECT_GE(room.height(), needs.height()) << what;
        EXPECT_GE(child->width(), needs.width()) << what;
        EXPECT_GE(child->height(), needs.height()) << what;
    };
    expectRoomFor(BaseFrm::Loaded(), "task list");

    wizardscript::ExpectWizardNewProject(testenv::TempFolder(), QStringLiteral("log"));
    window->mnuFileNew_Click();
    window->FormToolbar_ButtonClick(QStringLiteral("Graph"));
    walk::Settle();
    ASSERT_NE(GraphWindows[0], nullptr);
    expectRoomFor(GraphWindows[0], "graph");

    walk::WindowWalk walker(walk::Language::English, {});
    walker.Walk(*window, QStringLiteral("first start on 800 x 600 with a graph"));
    EXPECT_TRUE(walker.Faults().empty()) << walker.Report().toStdString();
}

// The message pane takes its share of the height: a window made lower takes the height from the
// pane, down to a quarter of the window, before the window area loses it; a window made higher
// again leaves the pane as it was.
TEST_F(StartupTest, AWindowMadeLowerTakesTheHeightFromTheMessagePaneFirst) {
    testenv::Ui().expectBox(kConnected);
    Load({MakeSimMeter("qt7700", 1)});
    auto* pane = window->findChild<QDockWidget*>(QStringLiteral("msgfrm"));
    ASSERT_NE(pane, nullptr);
    window->resize(760, 760);
    window->resizeDocks({pane}, {Pixels(3000)}, Qt::Vertical);
    walk::Settle();
    ASSERT_EQ(pane->height(), Pixels(3000));

    for (const int height : {600, 480, 400}) {
        window->resize(760, height);
        walk::Settle();
        EXPECT_LE(pane->height(), height / 4) << height;
    }
    const int low = pane->height();
    window->resize(760, 760);
    walk::Settle();
    EXPECT_EQ(pane->height(), low);
}

// A place stored on a larger screen comes back on the screen it opens on: moved onto it, then made
// smaller where it is still larger than the screen; a place that fits stays as it was.
TEST_F(StartupTest, APlacementFromALargerScreenIsFittedIntoThisOne) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const auto twips = [](int pixels) {
        return static_cast<float>(pixels * 1440.0 /
                                  QGuiApplication::primaryScreen()->logicalDotsPerInch());
    };
    const auto load = [&](const QRect& stored) {
        SaveMainPlacement(
            {twips(stored.x()), twips(stored.y()), twips(stored.width()), twips(stored.height())});
        window.reset();
        testenv::Ui().expectBox(kConnected);
        Load({MakeSimMeter("qt7700", 1)});
        EXPECT_TRUE(screen.contains(window->frameGeometry())) << stored.x() << "," << stored.y();
    };

    const QRect fits(screen.topLeft() + QPoint(100, 80), QSize(400, 300));
    load(fits);
    EXPECT_EQ(window->pos(), fits.topLeft());
    EXPECT_EQ(window->size(), fits.size());

    load({screen.bottomRight() - QPoint(200, 100), QSize(400, 300)});
    EXPECT_EQ(window->size(), QSize(400, 300));
    EXPECT_EQ(window->frameGeometry().bottomRight(), screen.bottomRight());

    load({screen.topLeft() + QPoint(200, 150), screen.size() + QSize(600, 300)});
    EXPECT_EQ(window->frameGeometry(), screen);
}

TEST_F(StartupTest, OneStoredPlacementValueIsAStoredPlacement) {
    platform::settings::SaveSetting(QString::fromLatin1(AppTitle), "Settings", "MainWidth", "9000");
    testenv::Ui().expectBox(kConnected);
    Load({MakeSimMeter("qt7700", 1)});
    EXPECT_EQ(window->pos(), QPoint(Pixels(1000), Pixels(1000)));
    EXPECT_EQ(window->size(), QSize(Pixels(9000), Pixels(6500)));
}

TEST_F(StartupTest, TwoMetersAreOfferedAndTheWatchWaitsWhileTheChooserIsOpen) {
    auto first = MakeSimMeter("qt7700", 1);
    auto second = MakeSimMeter("qt7700-noscan", 2);
    backend = linkfixtures::InstallMeters({first, second});
    window = std::make_unique<frmMain>();
    window->TimerCheckUSB->start();

    testenv::Ui().expectModal([&](QDialog& dialog) {
        auto& chooser = dynamic_cast<DeviceChoiceFrm&>(dialog);
        EXPECT_EQ(chooser.CbDeviceList->count(), 2);
        EXPECT_EQ(chooser.CbDeviceList->itemText(0), linkfixtures::Name(*first));
        EXPECT_EQ(chooser.LabelInfo->text(), "Please choice a device.");
        // The watch is held, and a tick or a second attempt arriving now does nothing.
        EXPECT_FALSE(window->TimerCheckUSB->isActive());
        const std::size_t logged = first->log().size() + second->log().size();
        Tick();
        window->USBconnect();
        EXPECT_EQ(first->log().size() + second->log().size(), logged);
        chooser.CbDeviceList->setCurrentIndex(1);
        chooser.BtOk_Click();
        return chooser.result();
    });
    testenv::Ui().expectBox(kConnected);
    wizardscript::ExpectWizardCancelled();
    window->MDIForm_Load();

    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
    EXPECT_EQ(InstrumentResourceName, linkfixtures::Name(*second));
    EXPECT_EQ(InstrumentTypeText, "QT7761");
    EXPECT_EQ(DeviceModel, 1);
    EXPECT_TRUE(window->TimerCheckUSB->isActive());
    // The second meter's identity announces a longer reply, so it hands out its medium image
    // for a 3000-byte request.
    EXPECT_EQ(second->vendorRequests().at(0).setup.length, 3000);
    EXPECT_TRUE(first->vendorRequests().empty());
}

// The status bar speaks the stored language from the start, while the chooser is open too: the
// window is built before the language is read, in the language a fresh process holds.
TEST_F(StartupTest, TheConnectionStateIsInTheStoredLanguageWhileTheChooserIsOpen) {
    struct Case {
        const char* stored;
        std::uint8_t before;
        const char* panel;
    };
    for (const Case& c : {Case{"1", 0, "USB not connected"}, Case{"0", 1, "USB未连接"}}) {
        SCOPED_TRACE(c.stored);
        platform::settings::SaveSetting(QString::fromLatin1(AppTitle), "Kestrelview_Property",
                                        "Language", c.stored);
        LanguageIndex = c.before;
        backend =
            linkfixtures::InstallMeters({MakeSimMeter("qt7700", 1), MakeSimMeter("qt7700", 2)});
        window = std::make_unique<frmMain>();
        QString shown;
        testenv::Ui().expectModal([&](QDialog& dialog) {
            shown = window->statusBar()->findChildren<QLabel*>().front()->text();
            dialog.reject();
            return dialog.result();
        });
        testenv::Ui().allowBox(QString(), Answer::No);
        wizardscript::ExpectWizardCancelled();
        window->MDIForm_Load();
        EXPECT_EQ(shown, QString::fromUtf8(c.panel));
        window.reset();
    }
}

TEST_F(StartupTest, ClosingTheChooserConnectsNothing) {
    testenv::Ui().expectModal([](QDialog& dialog) {
        dialog.reject();
        return dialog.result();
    });
    testenv::Ui().expectBox(kRetry, Answer::No);
    Load({MakeSimMeter("qt7700", 1), MakeSimMeter("qt7700", 2)});
    EXPECT_EQ(window->ConnectionState(), "USB not connected");
    EXPECT_EQ(InstrumentSession, 0u);
    EXPECT_TRUE(window->TimerCheckUSB->isActive());
}

// No to the retry question means not now: the watch asks again only when the meters on the bus
// change, never every half second for the same ones.
TEST_F(StartupTest, NoIsNotAskedAgainUntilTheMetersChange) {
    auto first = MakeSimMeter("qt7700", 1);
    auto second = MakeSimMeter("qt7700", 2);
    const auto declineChooser = [] {
        testenv::Ui().expectModal([](QDialog& dialog) {
            dialog.reject();
            return dialog.result();
        });
        testenv::Ui().expectBox(kRetry, Answer::No);
    };
    declineChooser();
    Load({first, second});
    ASSERT_EQ(testenv::Ui().pendingExpectations(), 0);
    for (int i = 0; i < 10; ++i)
        Tick();
    EXPECT_EQ(BoxesShown(), 1u);

    // A third meter: the chooser and the question come back once.
    auto third = MakeSimMeter("qt7700", 3);
    backend->add(third);
    declineChooser();
    Tick();
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
    for (int i = 0; i < 10; ++i)
        Tick();
    EXPECT_EQ(BoxesShown(), 2u);

    // Two go: the one left is connected with no choice to make.
    first->unplug();
    second->unplug();
    testenv::Ui().expectBox(kConnected);
    Tick();
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
    EXPECT_EQ(window->ConnectionState(), "USB connected");
    EXPECT_EQ(InstrumentResourceName, linkfixtures::Name(*third));
}

TEST_F(StartupTest, NoMeterAsksToRetryAndTheWatchConnectsOneThatComes) {
    testenv::Ui().expectBox(kRetry, Answer::Yes);
    testenv::Ui().expectBox(kRetry, Answer::No);
    Load({MakeSimMeter("qt7768", 1), MakeSimMeter("other", 2)});

    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
    const auto& box = testenv::Ui().boxes().at(0);
    EXPECT_EQ(box.title, "Connect");
    EXPECT_EQ(box.buttons, platform::ui::Buttons::YesNo);
    EXPECT_EQ(box.icon, platform::ui::Icon::Critical);
    EXPECT_EQ(window->ConnectionState(), "USB not connected");
    EXPECT_TRUE(window->TimerCheckUSB->isActive());
    EXPECT_EQ(DeviceModel, 3);
    EXPECT_EQ(window->windowTitle(), "Kestrelview");

    // A meter the logger leaves out never starts an attempt.
    Tick();
    Tick();
    EXPECT_EQ(BoxesShown(), 2u);

    auto meter = MakeSimMeter("qt7700", 3);
    backend->add(meter);
    testenv::Ui().expectBox(kConnected);
    Tick();
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
    EXPECT_EQ(window->ConnectionState(), "USB connected");
    EXPECT_EQ(meter->commands(), WatchedConnection());
    EXPECT_TRUE(window->TimerCheckUSB->isActive());
}

TEST_F(StartupTest, UnplugAndReplugWhileIdle) {
    auto meter = MakeSimMeter("qt7700", 1);
    testenv::Ui().expectBox(kConnected);
    Load({meter});
    const std::uint32_t session = InstrumentSession;

    Tick();
    EXPECT_EQ(window->ConnectionState(), "USB connected");
    meter->unplug();
    Tick();
    EXPECT_EQ(window->ConnectionState(), "USB not connected");
    EXPECT_EQ(InstrumentSession, 0u);
    EXPECT_EQ(viVPrintf(session, "*IDN?\n"), VI_ERROR_INV_OBJECT);
    Tick();
    EXPECT_EQ(BoxesShown(), 1u);  // no message when the meter goes

    meter->clearLog();
    meter->plugIn();
    testenv::Ui().expectBox(kConnected);
    Tick();
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
    EXPECT_EQ(window->ConnectionState(), "USB connected");
    EXPECT_EQ(meter->commands(), WatchedConnection());
    EXPECT_TRUE(window->TimerCheckUSB->isActive());
}

TEST_F(StartupTest, TheWatchFollowsTheConnectedMeterNotAnother) {
    auto first = MakeSimMeter("qt7700", 1);
    auto second = MakeSimMeter("qt7700", 2);
    testenv::Ui().expectModal([](QDialog& dialog) {
        dynamic_cast<DeviceChoiceFrm&>(dialog).BtOk_Click();
        return dialog.result();
    });
    testenv::Ui().expectBox(kConnected);
    Load({first, second});
    ASSERT_EQ(InstrumentResourceName, linkfixtures::Name(*first));

    first->unplug();
    Tick();
    EXPECT_EQ(window->ConnectionState(), "USB not connected");
    // The next tick connects the one left, which needs no choice.
    testenv::Ui().expectBox(kConnected);
    Tick();
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
    EXPECT_EQ(InstrumentResourceName, linkfixtures::Name(*second));
    EXPECT_EQ(window->ConnectionState(), "USB connected");
}

TEST_F(StartupTest, AFailingCalibrationReadIsReportedAndTheLinkStays) {
    auto meter = MakeSimMeter("qt7700", 1);
    meter->onVendorIn(36, [](const auto&, auto) { return static_cast<int>(VI_ERROR_IO); });
    testenv::Ui().expectBox(kConnected);
    testenv::Ui().expectBox("Read calibration data failed!");
    Load({meter});
    EXPECT_EQ(testenv::Ui().pendingExpectations(), 0);
    EXPECT_EQ(window->ConnectionState(), "USB connected");
    EXPECT_TRUE(window->TimerCheckUSB->isActive());
    EXPECT_EQ(CalibrationTable[CalibrationRecordIndex(0, 1) + GainHighField], 0);
}

TEST_F(StartupTest, NoVisaLibraryIsOneDriverErrorAndNoWatch) {
    window = std::make_unique<frmMain>();
    testenv::Ui().expectBox("Driver error!");
    wizardscript::ExpectWizardCancelled();
    window->MDIForm_Load();
    EXPECT_EQ(BoxesShown(), 1u);
    EXPECT_EQ(window->ConnectionState(), "USB not connected");
    EXPECT_FALSE(window->TimerCheckUSB->isActive());
    EXPECT_EQ(window->windowTitle(), "Kestrelview");
}

}  // namespace

namespace {

// Qt's own boxes and file dialogs as a Chinese user meets them, with the window at the screen's
// top left rather than in its middle: the retry question at start-up, "There is no project!", the
// open dialog and the refusal of a damaged file after it.
TEST_F(StartupTest, BoxesAndFileDialogsMeetTheUserOverTheWindowAndInTheLanguage) {
    platform::settings::SaveSetting(QString::fromLatin1(AppTitle), "Kestrelview_Property",
                                    "Language", "0");
    SaveMainPlacement({0, 0, 7500, 6500});
    // Without a project, the open dialog starts in the home folder.
    const testenv::HomeFolder home(testenv::TempFolder());
    const QString damaged = QDir(testenv::TempFolder()).filePath("damaged.mpj");
    filechecks::Write(damaged, "no project");

    std::vector<walk::Fault> faults;
    QStringList boxes;
    testenv::RealDialogs real([&](QDialog& dialog) {
        const QString state = dialog.windowTitle();
        std::vector<walk::Fault> found;
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            boxes << box->text();
            found = walk::MessageBoxFaults(dialog, *window, state);
        } else if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
            found = walk::FileDialogFaults(dialog, walk::Language::Chinese, state);
            faults.insert(faults.end(), found.begin(), found.end());
            auto* name = files->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            name->setText(damaged);
            QTest::keyClick(name, Qt::Key_Return);
            return;
        }
        faults.insert(faults.end(), found.begin(), found.end());
        dialog.reject();
    });
    backend = linkfixtures::InstallMeters({});
    window = std::make_unique<frmMain>();
    window->MDIForm_Load();
    window->mnuFileSave_Click();
    window->mnuFileOpen_Click();

    ASSERT_EQ(boxes.size(), 3) << boxes.join(" | ").toStdString();
    EXPECT_TRUE(boxes[0].startsWith("USB无法连接"));
    EXPECT_TRUE(boxes[1].startsWith("没有工程"));
    EXPECT_EQ(real.Places().size(), 5u);  // the wizard and the open dialog besides the boxes
    EXPECT_TRUE(faults.empty()) << walk::FaultLines(faults).toStdString();
}

}  // namespace
