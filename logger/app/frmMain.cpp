#include "logger/app/frmMain.h"

#include "logger/app/MainModule.h"
#include "logger/core/CalculateHead.h"
#include "logger/core/DataDefine.h"
#include "logger/core/ProjectFile.h"
#include "logger/core/SampleRing.h"
#include "logger/core/TimerGuards.h"
#include "logger/core/USBFunc.h"
#include "logger/tasks/BaseFrm.h"
#include "logger/tasks/EditTskFrm.h"
#include "logger/tasks/PopuMenuFrm.h"
#include "logger/ui/ProjectFrm.h"
#include "logger/ui/RegeditModule.h"
#include "logger/ui/RegeditModuleSettings.h"
#include "logger/views/BrowserFrm.h"
#include "logger/views/MsgFrm.h"
#include "logger/views/TextFrm.h"
#include "platform/files/FileOutput.h"
#include "platform/time/Clock.h"
#include "platform/ui/KeepOnScreen.h"
#include "platform/ui/QtTranslations.h"
#include "platform/ui/Ui.h"
#include "platform/ui/WindowPlacement.h"

#include <QAction>
#include <QCloseEvent>
#include <QDockWidget>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <cmath>

namespace {

constexpr int CheckUsbIntervalMs = 500;
constexpr int ReadIntervalMs = 100;
constexpr int SetupPauseMs = 100;
constexpr double TwipsPerInch = 1440;
// Sizes of the panes across the edge they are docked to.
constexpr double BrowserPaneTwips = 4000;
constexpr double MessagePaneTwips = 3000;
// The message pane takes no more than this part of the window's height.
constexpr int MessagePaneShare = 4;

double TwipsPerPixel() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInch() : 0;
    return TwipsPerInch / (dpi > 0 ? dpi : 96);
}

int ToPixels(double twips) {
    return static_cast<int>(std::lround(twips / TwipsPerPixel()));
}

float ToTwips(int pixels) {
    return static_cast<float>(pixels * TwipsPerPixel());
}

// The desktop of every screen together.
QRect Desktop() {
    QRect desktop;
    for (const QScreen* screen : QGuiApplication::screens())
        desktop = desktop.united(screen->availableGeometry());
    return desktop;
}

// The screen a window placed there opens on: the one holding its middle, else the one it covers
// most of, else the primary one.
QScreen* ScreenOf(const QRect& bounds) {
    if (QScreen* screen = QGuiApplication::screenAt(bounds.center())) return screen;
    QScreen* best = QGuiApplication::primaryScreen();
    qint64 most = 0;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect shared = screen->availableGeometry().intersected(bounds);
        const qint64 area = qint64(shared.width()) * shared.height();
        if (area > most) {
            most = area;
            best = screen;
        }
    }
    return best;
}

}  // namespace

frmMain::frmMain(QWidget* parent)
    : QMainWindow(parent),
      TimerCheckUSB(new QTimer(this)),
      USBReadTime(new QTimer(this)),
      TimerSaveTimer(new QTimer(this)),
      CommunicationToolbar(new QToolBar(this)),
      FormToolbar(new QToolBar(this)),
      mdiArea_(new QMdiArea(this)),
      connectionPanel_(new QLabel(this)),
      connectionState_(QString::fromLatin1(NotConnectedText)) {
    MainWindow = this;
    SetMainServices(this);
    setWindowTitle(QString::fromLatin1(MainCaption));
    setCentralWidget(mdiArea_);
    // Child windows that reach beyond the area, after the main window was made smaller, are
    // scrolled to.
    mdiArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    statusBar()->addWidget(connectionPanel_);
    SetConnectionState(connectionState_);

    TimerCheckUSB->setInterval(CheckUsbIntervalMs);
    connect(TimerCheckUSB, &QTimer::timeout, this, &frmMain::TimerCheckUSB_Timer);
    USBReadTime->setInterval(ReadIntervalMs);
    connect(USBReadTime, &QTimer::timeout, this, &frmMain::USBReadTime_Timer);
    connect(TimerSaveTimer, &QTimer::timeout, this, &frmMain::TimerSaveTimer_Timer);
    buildToolbars();
    buildMenus();
    connect(CommunicationToolbar, &QToolBar::actionTriggered, this,
            [this](QAction* button) { CommunicationToolbar_ButtonClick(button->objectName()); });
    connect(FormToolbar, &QToolBar::actionTriggered, this,
            [this](QAction* button) { FormToolbar_ButtonClick(button->objectName()); });
}

frmMain::~frmMain() {
    if (MainWindow == this) MainWindow = nullptr;
    if (MainServices() == this) SetMainServices(nullptr);
}

void frmMain::buildToolbars() {
    const auto icon = [this](QStyle::StandardPixmap pixmap) {
        return style()->standardIcon(pixmap);
    };
    imlToolbarIcons = {{QStringLiteral("Clock"), icon(QStyle::SP_BrowserReload)},
                       {QStringLiteral("Start"), icon(QStyle::SP_MediaPlay)},
                       {QStringLiteral("Stop"), icon(QStyle::SP_MediaStop)},
                       {QStringLiteral("Single"), icon(QStyle::SP_MediaSkipForward)},
                       {QStringLiteral("Task"), icon(QStyle::SP_FileDialogDetailedView)},
                       {QStringLiteral("Text"), icon(QStyle::SP_FileDialogListView)},
                       {QStringLiteral("Graph"), icon(QStyle::SP_DesktopIcon)}};
    const auto addButtons = [](QToolBar* bar, std::initializer_list<const char*> keys) {
        for (const char* key : keys)
            bar->addAction(QString::fromLatin1(key))->setObjectName(QString::fromLatin1(key));
    };
    CommunicationToolbar->setObjectName(QStringLiteral("CommunicationToolbar"));
    FormToolbar->setObjectName(QStringLiteral("FormToolbar"));
    addButtons(CommunicationToolbar, {"Clock", "Start", "Stop", "Single"});
    addButtons(FormToolbar, {"Task", "Text", "Graph"});
    addToolBar(CommunicationToolbar);
    addToolBar(FormToolbar);
}

void frmMain::MDIForm_Load() {
    LoadLanguageSetting();
    platform::ui::UseQtChinese(LanguageIndex == 0);
    // The panel was captioned when the window was built, before the language was known.
    SetConnectionState(ConnectionState());
    applyPlacement();
    ProjectModified = FlagFalse;
    TimerSaveTimer->stop();
    DatalogActive = FlagFalse;
    setWindowTitle(QString::fromLatin1(MainCaption));
    SetMainMenuCaptions();
    show();
    // The placement did not hold the frame the window manager puts around the window.
    platform::ui::KeepOnScreen(*this);
    SysInit();
    // Saves that never finished may have left their temporary files behind, and a run cut off
    // in the middle of an append part of it. Where another program added to that file since,
    // the part stays, and the user hears of it.
    for (const std::string& left : platform::files::RemoveLeftovers()) {
        const QString name = QFile::decodeName(QByteArray::fromStdString(left));
        MessageLogAddLine(
            QStringLiteral(
                "定时保存文件 %1 已按其他程序改动后的样子保留：其中一次未完成的追加未能撤回。")
                .arg(name),
            QStringLiteral("The timed-save file %1 was left as another program made it: an "
                           "unfinished append in it could not be taken back.")
                .arg(name),
            QColor(255, 0, 0));
    }
    USBconnect();
    ShowProjectWizard(this);
    ShowProjectTitle();
}

void frmMain::applyPlacement() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    QRect bounds;
    if (!MainPlacementStored() && !available.isEmpty()) {
        bounds = FirstStartBounds(available);
    } else {
        const WindowPlacement p = LoadMainPlacement();
        bounds = QRect(ToPixels(p.Left), ToPixels(p.Top), ToPixels(p.Width), ToPixels(p.Height));
        // A placement from another desktop may lie beyond every screen; the window then comes
        // back to the middle of the screen, where a first start puts it.
        if (!bounds.intersects(Desktop()) && !available.isEmpty())
            bounds.moveCenter(available.center());
    }
    // One stored on a larger screen than the one it opens on would reach beyond its edges, the
    // task list's buttons with it.
    QScreen* opensOn = ScreenOf(bounds);
    if (opensOn) {
        setScreen(opensOn);
        bounds = platform::ui::FitIntoScreen(bounds, {}, opensOn->availableGeometry());
    }
    move(bounds.topLeft());
    resize(bounds.size());
}

void frmMain::SysInit() {
    InitGlobalDefaults();

    for (QToolBar* bar : {CommunicationToolbar, FormToolbar})
        for (QAction* button : bar->actions())
            button->setIcon(imlToolbarIcons.value(button->objectName()));
    SetFormToolbarCaptions();

    if (msgDock_) return;
    msgFrm_ = new MsgFrm;
    msgDock_ = new QDockWidget(this);
    msgDock_->setObjectName(QStringLiteral("msgfrm"));
    msgDock_->setWidget(msgFrm_);
    addDockWidget(Qt::BottomDockWidgetArea, msgDock_);

    browserFrm_ = new BrowserFrm;
    browserDock_ = new QDockWidget(this);
    browserDock_->setObjectName(QStringLiteral("browserfrm"));
    browserDock_->setWidget(browserFrm_);
    addDockWidget(Qt::LeftDockWidgetArea, browserDock_);

    resizeDocks({browserDock_}, {ToPixels(BrowserPaneTwips)}, Qt::Horizontal);
    resizeDocks({msgDock_}, {messagePaneHeight(height())}, Qt::Vertical);
    msgDock_->show();
    browserDock_->show();
}

int frmMain::messagePaneHeight(int windowHeight) const {
    return std::min(ToPixels(MessagePaneTwips), windowHeight / MessagePaneShare);
}

void frmMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // A window made lower takes the height from the pane before the child windows lose theirs;
    // a higher one leaves the pane as the user left it.
    if (!msgDock_ || msgDock_->isFloating() || !msgDock_->isVisible()) return;
    const int share = messagePaneHeight(height());
    if (msgDock_->height() > share) resizeDocks({msgDock_}, {share}, Qt::Vertical);
}

bool frmMain::MDIForm_Unload() {
    if (unloaded_) return true;
    // Readings an ended run left in the meter are read, and let go only when the user says so.
    if (!AcquisitionRunning && runReports_.readingsLeft && !ReadRestOfEndedRun(LeftReadings::Close))
        return false;

    if (AcquisitionRunning) {
        VendorOut(ProjectType == ProjectModeDatalog ? VendorRequest::StopDatalog
                                                    : VendorRequest::StopScan);
        USBReadTime->stop();
        AcquisitionRunning = FlagFalse;
        TimerSaveTimer->stop();
    }

    if (ProjectModified) {
        const auto answer = platform::ui::MsgBox(
            LanguageText(QStringLiteral("当前工程已被修改，是否保存？"),
                         QStringLiteral("Present project has been edited,save? ")),
            platform::ui::Buttons::YesNo, platform::ui::Icon::Information,
            LanguageText(QStringLiteral("警告！"), QStringLiteral("warning!")));
        if (answer == platform::ui::Answer::Yes) {
            // Its failure has been shown; leaving now would lose the edits.
            if (!SaveProjectFile(ProjectPath)) return false;
            platform::ui::MsgBox(LanguageText(QStringLiteral("工程已保存！"),
                                              QStringLiteral("Project have been saved! ")),
                                 platform::ui::Buttons::OK, platform::ui::Icon::Information,
                                 LanguageText(QStringLiteral("提示"), QStringLiteral("prompt")));
        }
        ProjectModified = FlagFalse;
    }
    unloaded_ = true;

    if (!isMinimized()) {
        SaveMainPlacement({ToTwips(x()), ToTwips(y()), ToTwips(width()), ToTwips(height())});
    }

    CloseInstrumentSession();
    ClearReadingBuffer();

    UnloadChild(baseFrm_);
    delete browserDock_;
    delete msgDock_;
    UnloadChild(textFrm_);
    EditTskFrm::Unload();
    PopuMenuFrm::Unload();

    TimerCheckUSB->stop();
    TimerSaveTimer->stop();
    USBReadTime->stop();
    CloseAppMutex();
    return true;
}

void frmMain::closeEvent(QCloseEvent* event) {
    // The child windows are asked first: the text list refuses while a run is active, and the
    // window then stays open with the run and its readings.
    if (textFrm_ && !textFrm_->Form_Unload()) {
        event->ignore();
        return;
    }
    if (!MDIForm_Unload()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void frmMain::USBconnect() {
    if (connecting_) return;
    FlagScope attempt(connecting_);
    // The watch waits while this attempt asks the user anything.
    TimerHold hold(TimerCheckUSB);
    const QString connectTitle = LanguageText(QStringLiteral("连接"), QStringLiteral("Connect"));

    for (;;) {
        const std::int32_t listed = OpenUsbInstrument();
        if (listed == -1) return;
        if (listed == 0) {
            SetConnectionState(QString::fromLatin1(NotConnectedText));
            const auto answer = platform::ui::MsgBox(
                UsbConnectRetryText(), platform::ui::Buttons::YesNo, platform::ui::Icon::Critical,
                connectTitle, platform::ui::DefaultButton::Second);
            if (answer == platform::ui::Answer::Yes) continue;
            // No means not now: the watch leaves these meters alone until the set changes.
            declinedMeters_ = LastListedInstruments();
            TimerCheckUSB->start();
            return;
        }
        declinedMeters_.reset();
        SetConnectionState(QString::fromLatin1(ConnectedText));
        VisaWriteLine(QStringLiteral("IDNSET TALVO"));
        platform::time::SleepMs(SetupPauseMs);
        VisaWriteLine(QStringLiteral("CMDSET TALVO"));
        platform::ui::MsgBox(
            LanguageText(QStringLiteral("USB已连接！"), QStringLiteral("USB connected! ")),
            platform::ui::Buttons::OK, platform::ui::Icon::Information, connectTitle);
        ReadInstrumentTypeAndOptions();
        ReadCalibrationData();
        TimerCheckUSB->start();
        return;
    }
}

void frmMain::TimerCheckUSB_Timer() {
    if (checkingUsb_ || connecting_) return;
    FlagScope tick(checkingUsb_);
    const QString state = ConnectionState();
    if (state == QLatin1String(ConnectedText)) {
        if (IsUsbInstrumentPresent(InstrumentResourceName) == 0) DropLostSession();
    } else if (state == QLatin1String(NotConnectedText)) {
        ConnectListedMeter();
    }
}

void frmMain::DropLostSession() {
    // No message, and a run goes on: its own requests find the meter gone.
    SetConnectionState(QString::fromLatin1(NotConnectedText));
    CloseInstrumentSession();
}

void frmMain::ConnectListedMeter() {
    const QStringList present = ListedInstruments();
    // The meters the user declined, still the same: no question every half second.
    if (declinedMeters_ && *declinedMeters_ == present) return;
    declinedMeters_.reset();
    if (!present.isEmpty()) USBconnect();
}

bool frmMain::ReconnectLostMeter() {
    // A meter that was out for less than the watch's interval is listed again at its checks, so
    // only the request that found its session dead can tell that it went. A session that failed
    // otherwise (a reply that did not come in time) is kept.
    const bool connected = MeterConnected();
    if ((connected && !ConnectionLost()) || checkingUsb_ || connecting_) return false;
    FlagScope check(checkingUsb_);
    if (connected) DropLostSession();
    // One that is still away is connected by the watch, or the caller's next try, once it is back.
    ConnectListedMeter();
    return MeterConnected();
}

bool frmMain::MeterConnected() const {
    return ConnectionState() == QLatin1String(ConnectedText);
}

QString frmMain::ConnectionState() const {
    return connectionState_;
}

void frmMain::SetConnectionState(const QString& text) {
    connectionState_ = text;
    // The panel says it in the user's language; the state itself is the same in both.
    if (text == QLatin1String(ConnectedText))
        connectionPanel_->setText(LanguageText(QStringLiteral("USB已连接"), text));
    else if (text == QLatin1String(NotConnectedText))
        connectionPanel_->setText(LanguageText(QStringLiteral("USB未连接"), text));
    else
        connectionPanel_->setText(text);
}

MsgFrm* frmMain::msgFrm() const {
    return msgFrm_;
}

BrowserFrm* frmMain::browserFrm() const {
    return browserFrm_;
}

BaseFrm* frmMain::baseFrm(bool load) {
    if (!baseFrm_ && load) {
        baseFrm_ = new BaseFrm;
        QMdiSubWindow* frame = mdiArea_->addSubWindow(baseFrm_);
        // The child windows show the pictures of the toolbar buttons that bring them forward.
        frame->setWindowIcon(imlToolbarIcons.value(QStringLiteral("Task")));
        FitIntoArea(frame);
    }
    return baseFrm_;
}

TextFrm* frmMain::textFrm(bool load) {
    if (!textFrm_ && load) {
        textFrm_ = new TextFrm;
        // A child window shows itself when it is loaded; the text list opens maximised, and
        // fills the area should another window take the maximised state from it.
        QMdiSubWindow* frame = mdiArea_->addSubWindow(textFrm_);
        frame->setWindowIcon(imlToolbarIcons.value(QStringLiteral("Text")));
        frame->resize(mdiArea_->viewport()->size());
        frame->showMaximized();
    }
    return textFrm_;
}

void frmMain::FitIntoArea(QMdiSubWindow* frame) const {
    const QRect area = mdiArea_->viewport()->rect();
    QRect placed(frame->pos(), frame->size().boundedTo(area.size()));
    placed.moveRight(std::min(placed.right(), area.right()));
    placed.moveBottom(std::min(placed.bottom(), area.bottom()));
    placed.moveLeft(std::max(placed.left(), area.left()));
    placed.moveTop(std::max(placed.top(), area.top()));
    frame->setGeometry(placed);
}

QWidget* frmMain::subWindowOf(QWidget* child) const {
    auto* frame = qobject_cast<QMdiSubWindow*>(child->parentWidget());
    return frame ? static_cast<QWidget*>(frame) : child;
}

void frmMain::ShowChild(QWidget* child, bool maximised) {
    if (!child) return;
    QWidget* frame = subWindowOf(child);
    if (maximised)
        frame->showMaximized();
    else
        frame->show();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(frame)) mdiArea_->setActiveSubWindow(sub);
    frame->raise();
}

void frmMain::HideChild(QWidget* child) {
    if (!child) return;
    QWidget* frame = subWindowOf(child);
    const bool maximised = frame->isMaximized();
    // The area gives every maximised window, hidden or not, its normal state again, and shows
    // it with that, whenever it activates another window: the frame leaves the maximised state
    // while it is still shown, and stays hidden until it is shown by name.
    if (maximised) frame->showNormal();
    frame->hide();
    // The child windows share one maximised state, as MDI children do: the window that comes
    // forward takes it over instead of its never-used normal size.
    if (!maximised) return;
    const QList<QMdiSubWindow*> stack = mdiArea_->subWindowList(QMdiArea::StackingOrder);
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        if ((*it)->isHidden()) continue;
        (*it)->showMaximized();
        mdiArea_->setActiveSubWindow(*it);
        return;
    }
}

void frmMain::UnloadChild(QWidget* child) {
    if (!child) return;
    if (auto* frame = qobject_cast<QMdiSubWindow*>(child->parentWidget()))
        delete frame;
    else
        delete child;
}

QWidget* frmMain::Widget() {
    return this;
}

void frmMain::RefreshTaskTree() {
    if (browserFrm_) browserFrm_->tsktreeview_gene();
}

void frmMain::RefreshTextList(bool load) {
    if (TextFrm* list = textFrm(load)) list->RefreshTextListView();
}

void frmMain::SetToolbarAndPaneCaptions() {
    SetFormToolbarCaptions();
    SetConnectionState(ConnectionState());
    if (browserFrm_) browserFrm_->SetBrowserCaptions();
    if (textFrm_) textFrm_->SetTextListCaptions();
    if (msgFrm_) msgFrm_->SetLogLanguage();
}

void frmMain::InitProjectWindows() {
    ::InitProjectWindows();
}
