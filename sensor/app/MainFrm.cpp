// The start-up, command and link part of the main window.

#include "sensor/app/MainFrm.h"

#include "platform/files/FileOutput.h"
#include "platform/settings/SettingsStore.h"
#include "platform/time/Clock.h"
#include "platform/ui/DeviceChoiceFrm.h"
#include "platform/ui/Ui.h"
#include "platform/ui/WindowPlacement.h"
#include "sensor/link/CommunicateFunBox.h"
#include "sensor/link/RS232FuncBox.h"
#include "sensor/link/SensorDownload.h"
#include "sensor/link/SystemStatus.h"
#include "sensor/link/TickTimer.h"
#include "sensor/model/CodeModule.h"
#include "sensor/model/SensorProjectFile.h"
#include "sensor/windows/ProjectSheetFrm.h"
#include "sensor/windows/RefPointRules.h"
#include "sensor/windows/SendProjFrm.h"
#include "sensor/windows/SensorProjFrm.h"
#include "sensor/windows/SensorTypeTables.h"

#include <QAction>
#include <QCloseEvent>
#include <QCursor>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSerialPort>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>

#include <algorithm>
#include <vector>

using platform::ui::Answer;
using platform::ui::Buttons;
using platform::ui::Icon;
using platform::ui::MsgBox;

namespace {

constexpr int kClockPanelMs = 1000;
constexpr int kLampSize = 16;
// The main window's size, place and state, kept for the next start.
const QString kWindowSection = QStringLiteral("Window");
const QString kPlacementKey = QStringLiteral("Placement");

QPixmap lamp(const QColor& colour) {
    QPixmap pixmap(kLampSize, kLampSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(1, 1, kLampSize - 2, kLampSize - 2);
    return pixmap;
}

}  // namespace

MainFrm::MainFrm(QWidget* parent)
    : QMainWindow(parent),
      MdiArea(new QMdiArea(this)),
      tbToolBar(new QToolBar(this)),
      picLED_ON(new QLabel(this)),
      picLED_OFF(new QLabel(this)),
      MSComm1(new QSerialPort(this)),
      DeviceChoice(new DeviceChoiceFrm(this)),
      ProjectSheet(nullptr),
      TimerInit(new TickTimer(this, 1, [this] { TimerInit_Timer(); })),
      CheckLinkTimer(new TickTimer(this, 1000, [this] { CheckLinkTimer_Timer(); })),
      CommTimer(new TickTimer(this, 2000, [this] { CommTimer_Timer(); })),
      clockTimer_(new QTimer(this)) {
    setWindowTitle(QLatin1String(Title));
    setCentralWidget(MdiArea);
    // Windows that cannot be as small as the area is are scrolled to, never left out of reach.
    MdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    MdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    buildMenus();
    buildToolbar();
    buildStatusBar();
    buildWindowParts();
    connect(MSComm1, &QSerialPort::readyRead, this, [this] { MSComm1_OnComm(CommEventReceive); });
    connect(MSComm1, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        if (e != QSerialPort::NoError) MSComm1_OnComm(CommEventUnknown);
    });
    connect(MdiArea, &QMdiArea::subWindowActivated, this, [this] { subWindowActivated(); });
    MdiArea->viewport()->installEventFilter(this);
    connect(clockTimer_, &QTimer::timeout, this, [this] { updateClockPanels(); });
    clockTimer_->start(kClockPanelMs);
    resize(1024, 700);
    const bool restored = restoreGeometry(
        QByteArray::fromBase64(platform::settings::GetSetting(QLatin1String(SensorSettingsApp),
                                                              kWindowSection, kPlacementKey)
                                   .toLatin1()));
    MDIForm_Load();
    placeOnScreen(restored);
}

// A first start opens on the screen the window system puts a new window on, the one under the
// pointer; a kept place on the screen it lies on, which may be smaller than the one it was left on.
void MainFrm::placeOnScreen(bool restored) {
    // A maximised or full-screen window is fitted to its screen by the window system.
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return;
    const QScreen* pointed = QGuiApplication::screenAt(QCursor::pos());
    if (!pointed) pointed = QGuiApplication::primaryScreen();
    if (!pointed) return;
    QList<QRect> freeAreas;
    for (const QScreen* screen : QGuiApplication::screens())
        freeAreas.push_back(screen->availableGeometry());
    // The frame exists only once the window is shown: until then its title bar is taken to be as
    // tall as the style draws one, and its border as wide as an inner window's.
    const int border = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
    const int title = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    const QMargins frame(border, title + border, border, border);
    const QRect free =
        restored ? platform::ui::OpeningScreen(geometry(), freeAreas, pointed->availableGeometry())
                 : pointed->availableGeometry();
    const QRect start = restored ? geometry() : platform::ui::CentredInScreen(size(), frame, free);
    setGeometry(platform::ui::FitIntoScreen(start, frame, free, minimumSizeHint()));
}

MainFrm::~MainFrm() {
    // However the program ends, the next start opens the window where this one was left.
    platform::settings::SaveSetting(QLatin1String(SensorSettingsApp), kWindowSection, kPlacementKey,
                                    QString::fromLatin1(saveGeometry().toBase64()));
    // The child widgets outlive this part of the window: the MDI area still reports its windows
    // going while it is taken down, and none of that may reach a window no longer a MainFrm.
    disconnect(MdiArea, nullptr, this, nullptr);
    MdiArea->viewport()->removeEventFilter(this);
    disconnect(MSComm1, nullptr, this, nullptr);
    InstallSensorWindows(nullptr);
    InstallLinkWindows(nullptr);
    InstallProjectWindowsHost(nullptr);
}

void MainFrm::buildMenus() {
    QMenuBar* bar = menuBar();
    const auto add = [this](QMenu* menu, void (MainFrm::*handler)()) {
        QAction* a = menu->addAction(QString());
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    mnuFile = bar->addMenu(QString());
    mnuFileNew = mnuFile->addAction(QString(), [] { FileNewCommand(); });
    mnuFileNew->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
    mnuFileOpen = mnuFile->addAction(QString(), [] { FileOpenCommand(); });
    mnuFileOpen->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    mnuFile->addSeparator();
    mnuFileSave = mnuFile->addAction(QString(), [] { FileSaveCommand(); });
    mnuFileSave->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    mnuFileSaveAs = mnuFile->addAction(QString(), [] { FileSaveAsCommand(); });
    mnuFileSaveAllProject = mnuFile->addAction(QString(), [] { FileSaveAllCommand(); });
    mnuFileCloseAllProjects = mnuFile->addAction(QString(), [] { CloseAllProjects(); });
    mnuFilePageSetup = add(mnuFile, &MainFrm::mnuFilePageSetup_Click);
    mnuFilePageSetup->setVisible(false);
    mnuFile->addSeparator();
    mnuFileExit = add(mnuFile, &MainFrm::mnuFileExit_Click);

    mnuView = bar->addMenu(QString());
    mnuViewToolbar = add(mnuView, &MainFrm::mnuViewToolbar_Click);
    mnuViewStatusBar = add(mnuView, &MainFrm::mnuViewStatusBar_Click);
    mnuView->addSeparator();
    mnuViewProjectWindow = add(mnuView, &MainFrm::mnuViewProjectWindow_Click);
    for (QAction* a : {mnuViewToolbar, mnuViewStatusBar, mnuViewProjectWindow}) {
        a->setCheckable(true);
        a->setChecked(true);
    }

    mnuSettings = bar->addMenu(QString());
    mnuSettings->menuAction()->setVisible(false);
    mnuSettingsSensorOption = add(mnuSettings, &MainFrm::mnuSettingsSensorOption_Click);

    mnuTools = bar->addMenu(QString());
    mnuToolsConnect = add(mnuTools, &MainFrm::mnuToolsConnect_Click);
    mnuToolsDisconnect = add(mnuTools, &MainFrm::mnuToolsDisconnect_Click);
    mnuTools->addSeparator();
    mnuToolsSensorOption = add(mnuTools, &MainFrm::mnuToolsSensorOption_Click);
    mnuTools->addSeparator();
    mnuToolsEnableSensor = add(mnuTools, &MainFrm::mnuToolsEnableSensor_Click);

    mnuWindow = bar->addMenu(QString());
    mnuWindowCascade = add(mnuWindow, &MainFrm::mnuWindowCascade_Click);
    mnuWindowTileHorizontal = add(mnuWindow, &MainFrm::mnuWindowTileHorizontal_Click);
    mnuWindowTileVertical = add(mnuWindow, &MainFrm::mnuWindowTileVertical_Click);
    mnuWindowArrangeIcons = add(mnuWindow, &MainFrm::mnuWindowArrangeIcons_Click);
    mnuWindowArrangeIcons->setVisible(false);

    mnuHelp = bar->addMenu(QString());
    mnuHelpContents = add(mnuHelp, &MainFrm::mnuHelpContents_Click);
    mnuHelp->addSeparator();
    mnuHelpAbout = add(mnuHelp, &MainFrm::mnuHelpAbout_Click);
    mnuHelpLanguage = mnuHelp->addMenu(QString());
    mnuHelpLang_Chinese = add(mnuHelpLanguage, &MainFrm::mnuHelpLang_Chinese_Click);
    mnuHelpLang_English = add(mnuHelpLanguage, &MainFrm::mnuHelpLang_English_Click);
    for (QAction* a : {mnuHelpLang_Chinese, mnuHelpLang_English}) {
        a->setCheckable(true);
        a->setChecked(true);
    }

    mnuPopEditData = new QMenu(this);
    mnuPopEditDataApply = add(mnuPopEditData, &MainFrm::mnuPopEditDataApply_Click);
}

void MainFrm::buildToolbar() {
    tbToolBar->setObjectName(QStringLiteral("tbToolBar"));
    tbToolBar->setMovable(false);
    addToolBar(tbToolBar);
    const char* const keys[] = {"New",
                                "Open",
                                "Save",
                                "",
                                "Connect",
                                "DisConnect",
                                "",
                                "Options",
                                "",
                                "TileHorizontal",
                                "TileVertical",
                                "CasadeWindows",
                                "",
                                "Help"};
    for (const char* key : keys) {
        if (!*key) {
            tbToolBar->addSeparator();
            continue;
        }
        const QString k = QLatin1String(key);
        QAction* a = tbToolBar->addAction(k, this, [this, k] { tbToolBar_ButtonClick(k); });
        toolButtons_[k] = a;
    }
    // The lamps stand at the right end of the toolbar.
    auto* spacer = new QWidget(tbToolBar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    tbToolBar->addWidget(spacer);
    picLED_ON->setPixmap(lamp(Qt::blue));
    picLED_OFF->setPixmap(lamp(Qt::red));
    lampOn_ = tbToolBar->addWidget(picLED_ON);
    lampOff_ = tbToolBar->addWidget(picLED_OFF);
}

void MainFrm::buildStatusBar() {
    QStatusBar* bar = statusBar();
    for (int i = 0; i < 4; ++i) {
        panels_[i] = new QLabel(bar);
        if (i == 0)
            bar->addWidget(panels_[i], 1);
        else
            bar->addPermanentWidget(panels_[i]);
    }
    ShowLinkTexts();
    updateClockPanels();
}

void MainFrm::ShowLinkTexts() {
    SetPanelText(2, LinkStateText(g_Connected));
    picLED_ON->setToolTip(LangText("Connection Status-[Connected]", "连接状态-[已连接]"));
    picLED_OFF->setToolTip(LangText("Connection Status-[Disconnected]", "连接状态-[未连接]"));
}

QAction* MainFrm::ToolButton(const QString& key) const {
    const auto it = toolButtons_.find(key);
    return it == toolButtons_.end() ? nullptr : it->second;
}

QString MainFrm::PanelText(int panel) const {
    return panel >= 1 && panel <= 4 ? panels_[panel - 1]->text() : QString();
}

void MainFrm::SetPanelText(int panel, const QString& text) {
    if (panel == 1) statusText_ = nullptr;
    if (panel >= 1 && panel <= 4) panels_[panel - 1]->setText(text);
}

void MainFrm::ShowStatusText(std::function<QString()> text) {
    SetPanelText(1, text ? text() : QString());
    statusText_ = std::move(text);
}

void MainFrm::ShowLamps(bool connected) {
    lampOn_->setVisible(connected);
    lampOff_->setVisible(!connected);
}

bool MainFrm::ConnectedLampShown() const {
    return lampOn_->isVisible() && !lampOff_->isVisible();
}

void MainFrm::updateClockPanels() {
    const platform::time::Millis now = platform::time::Now();
    const std::int64_t day = now >= 0 ? now / 86400000 : (now - 86399999) / 86400000;
    int y = 0, m = 0, d = 0;
    platform::time::CivilFromDays(day, y, m, d);
    const std::int64_t secondOfDay = (now - day * 86400000) / 1000;
    SetPanelText(3, QStringLiteral("%1-%2-%3")
                        .arg(y, 4, 10, QLatin1Char('0'))
                        .arg(m, 2, 10, QLatin1Char('0'))
                        .arg(d, 2, 10, QLatin1Char('0')));
    SetPanelText(4, QStringLiteral("%1:%2:%3")
                        .arg(secondOfDay / 3600, 2, 10, QLatin1Char('0'))
                        .arg(secondOfDay / 60 % 60, 2, 10, QLatin1Char('0'))
                        .arg(secondOfDay % 60, 2, 10, QLatin1Char('0')));
}

// --- Start-up and shut-down --------------------------------------------------------------------

void MainFrm::MDIForm_Load() {
    InstallSensorWindows(this);
    InstallLinkWindows(this);
    InstallProjectWindowsHost(this);
    g_ClosingAll = false;
    g_CurrentLang = StoredLanguage();
    // Saves that never finished may have left their temporary files behind.
    platform::files::RemoveLeftovers();
    g_ProjectSheetFirstLoad = true;
    if (!ProjectSheet) {
        ProjectSheet = new ProjectSheetFrm(this);
        addDockWidget(Qt::LeftDockWidgetArea, ProjectSheet);
        ProjectSheet->setMinimumWidth(200);
    }
    ProjectSheet->Form_Load();
    g_ShowProjectWindow = true;
    TimerInit->SetInterval(1);
    TimerInit->SetEnabled(true);
    LoadLanguageMain(g_CurrentLang);
    RefreshToolbarState();
    RefreshMenuState();
    for (ProjInfo& info : g_ProjInfo)
        info.NodeSpan = DefaultNodeSpan;
    g_ProjectUsed.fill(false);
    InitCommunication(MSComm1);
    g_WaveLineMode = 0;
    g_InstrumentSensorMode = false;
    g_Measuring = false;
    g_OverloadAccepted = false;
    CommTimer->SetEnabled(true);
}

void MainFrm::TimerInit_Timer() {
    TimerInit->SetEnabled(false);
    if (g_ShowProjectWindow) ShowProjectSheet();
}

// Every question before anything is closed: asked project by project, a Cancel at the recording
// project, or at the second project with changes, would come after others were gone. Projects
// with unsaved changes are each asked about by name in place of the question for all.
bool MainFrm::MDIForm_QueryUnload() {
    if (g_ProjectCount >= 1) {
        const bool removeAll = g_Measuring || !AnyUnsavedChanges();
        if (removeAll &&
            MsgBox(
                g_Measuring
                    ? LangText("Measuring is running, the action will stop measuring and "
                               "remove all projects! ",
                               "测量正在进行，此操作将停止测量并移除所有工程! ")
                    : LangText("The action will remove all projects! ", "此操作将移除所有工程! "),
                Buttons::OKCancel, Icon::None, LangText("Warning", "警告")) != Answer::OK)
            return false;
        if (!OfferToSaveAll()) return false;
    }
    DeviceChoice->close();
    if (g_Measuring) {
        EndRunningMeasurement();
        g_Measuring = false;
    }
    g_ClosingAll = true;
    return true;
}

void MainFrm::MDIForm_Unload() {
    SEN_Free();
}

void MainFrm::closeEvent(QCloseEvent* event) {
    if (!MDIForm_QueryUnload()) {
        event->ignore();
        return;
    }
    MdiArea->closeAllSubWindows();
    MDIForm_Unload();
    event->accept();
}

// Exit is a close like the close box's: a recording, open projects or unsaved changes are not
// dropped unasked.
void MainFrm::mnuFileExit_Click() {
    close();
}

void MainFrm::mnuFilePageSetup_Click() {}

// --- Help, View and Window ---------------------------------------------------------------------

void MainFrm::mnuHelpLang_Chinese_Click() {
    g_CurrentLang = 0;
    mnuHelpLang_Chinese->setChecked(true);
    mnuHelpLang_English->setChecked(false);
    LoadLanguageMain(g_CurrentLang);
    platform::settings::SaveSetting(QLatin1String(SensorSettingsApp), QStringLiteral("Language"),
                                    QStringLiteral("Currentlang"), QStringLiteral("0"));
}

void MainFrm::mnuHelpLang_English_Click() {
    g_CurrentLang = 1;
    mnuHelpLang_Chinese->setChecked(false);
    mnuHelpLang_English->setChecked(true);
    LoadLanguageMain(g_CurrentLang);
    platform::settings::SaveSetting(QLatin1String(SensorSettingsApp), QStringLiteral("Language"),
                                    QStringLiteral("Currentlang"), QStringLiteral("1"));
}

void MainFrm::mnuHelpContents_Click() {
    if (QFileInfo(HelpFile).isFile() && QDesktopServices::openUrl(QUrl::fromLocalFile(HelpFile)))
        return;
    MsgBox(LangText("Cannot open the help file ", "无法打开帮助文件 ") + HelpFile);
}

void MainFrm::mnuHelpAbout_Click() {
    MsgBox(QLatin1String(Version) + QStringLiteral("\n\r") +
               LangText("Sensor measurement for the QT7700 series multimeters",
                        "QT7700系列万用表的传感器测量软件"),
           Buttons::OK, Icon::None,
           g_CurrentLang != 0 ? QStringLiteral("About ") + QLatin1String(Title)
                              : QStringLiteral("关于 ") + QLatin1String(Title));
}

void MainFrm::mnuViewProjectWindow_Click() {
    g_ShowProjectWindow = !g_ShowProjectWindow;
    mnuViewProjectWindow->setChecked(g_ShowProjectWindow);
    if (!g_ShowProjectWindow) {
        HideProjectSheet();
        return;
    }
    ShowProjectSheet();
    LoadLanguageMain(g_CurrentLang);
}

void MainFrm::mnuViewToolbar_Click() {
    toolbarShown_ = !toolbarShown_;
    mnuViewToolbar->setChecked(toolbarShown_);
    tbToolBar->setVisible(toolbarShown_);
}

void MainFrm::mnuViewStatusBar_Click() {
    statusBarShown_ = !statusBarShown_;
    mnuViewStatusBar->setChecked(statusBarShown_);
    statusBar()->setVisible(statusBarShown_);
}

// Projects created or closed while the pane was hidden or unloaded changed no node, so a pane shown
// is built anew from the open projects.
void MainFrm::ShowProjectSheet() {
    ProjectSheet->Rebuild();
    ProjectSheet->show();
}

void MainFrm::HideProjectSheet() {
    ProjectSheet->hide();
}

// Cascaded windows step a title bar's height down and right of the one before and share what the
// steps leave of the area, so every title bar shows and the window in front lies wholly within
// the area, its plots' buttons in reach. None is made smaller than it can be: when the steps leave
// too little, a window that would reach beyond the area starts again at its top left, and one
// larger than the area is scrolled to. The active window stays in front.
void MainFrm::mnuWindowCascade_Click() {
    QList<QMdiSubWindow*> windows = tileableWindows();
    tiled_.clear();
    tiledAlong_.reset();
    if (windows.isEmpty()) return;
    QMdiSubWindow* active = MdiArea->activeSubWindow();
    if (windows.removeOne(active)) windows.push_back(active);
    scrollAreaHome();
    const QRect area = arrangingArea();
    const int step = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    const int steps = static_cast<int>(windows.size()) - 1;
    const QSize shared(area.width() - steps * step, area.height() - steps * step);
    QPoint at = area.topLeft();
    for (QMdiSubWindow* w : windows) {
        w->showNormal();
        const QRect place(at, shared.expandedTo(leastSize(*w)));
        const bool beyond = place.right() > area.right() || place.bottom() > area.bottom();
        w->setGeometry(beyond ? QRect(area.topLeft(), place.size()) : place);
        w->raise();
        at = w->pos() + QPoint(step, step);
    }
    if (active) MdiArea->setActiveSubWindow(active);
}

void MainFrm::mnuWindowTileHorizontal_Click() {
    tile(Qt::Vertical);
}

void MainFrm::mnuWindowTileVertical_Click() {
    tile(Qt::Horizontal);
}

void MainFrm::mnuWindowArrangeIcons_Click() {
    // The MDI area keeps minimised windows lined up along its foot by itself.
}

// Windows one above the other (stacked along Qt::Vertical) or side by side, each an equal share of
// the area and all of it the other way, but never smaller than it can be: windows that then reach
// beyond the area are scrolled to, and leave room across them for the scroll bar.
void MainFrm::tile(Qt::Orientation along) {
    const QList<QMdiSubWindow*> windows = tileableWindows();
    tiled_.clear();
    tiledAlong_.reset();
    if (windows.isEmpty()) return;
    std::vector<QSize> least;
    for (const QMdiSubWindow* w : windows)
        least.push_back(leastSize(*w));
    scrollAreaHome();
    const std::vector<QRect> places =
        platform::ui::TiledPlaces(arrangingArea(), least, along == Qt::Horizontal,
                                  style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this));
    for (qsizetype i = 0; i < windows.size(); ++i) {
        windows[i]->showNormal();
        windows[i]->setGeometry(places[static_cast<std::size_t>(i)]);
        tiled_.push_back({windows[i], windows[i]->geometry()});
    }
    tiledAlong_ = along;
}

// The area as it is without scroll bars: arranged windows that fit in it need none.
QRect MainFrm::arrangingArea() const {
    return QRect(QPoint(0, 0), MdiArea->maximumViewportSize());
}

// A window is placed in the viewport's coordinates: in an area left scrolled by an arrangement
// wider than it, a place at the area's top left would land off its origin, and the area would keep
// a scroll range over nothing.
void MainFrm::scrollAreaHome() {
    MdiArea->horizontalScrollBar()->setValue(MdiArea->horizontalScrollBar()->minimum());
    MdiArea->verticalScrollBar()->setValue(MdiArea->verticalScrollBar()->minimum());
}

QSize MainFrm::leastSize(const QMdiSubWindow& window) {
    return window.minimumSizeHint().expandedTo(window.minimumSize());
}

QList<QMdiSubWindow*> MainFrm::tileableWindows() const {
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* w : MdiArea->subWindowList())
        if (!w->isMinimized()) windows.push_back(w);
    return windows;
}

bool MainFrm::stillTiled() const {
    if (!tiledAlong_) return false;
    const QList<QMdiSubWindow*> windows = tileableWindows();
    if (windows.size() != tiled_.size()) return false;
    for (qsizetype i = 0; i < windows.size(); ++i)
        if (tiled_[i].first != windows[i] || windows[i]->isMaximized() ||
            windows[i]->geometry() != tiled_[i].second)
            return false;
    return true;
}

bool MainFrm::eventFilter(QObject* watched, QEvent* event) {
    // Tiled windows that nobody has moved since fill the area again at its new size, so none
    // stands out of it when the main window shrinks.
    if (watched == MdiArea->viewport() && event->type() == QEvent::Resize && stillTiled())
        tile(*tiledAlong_);
    return QMainWindow::eventFilter(watched, event);
}

// --- Sensor options and the toolbar ------------------------------------------------------------

void MainFrm::sensorOption(bool fromTools) {
    const int slot = ActiveProjectSlot();
    SensorProjFrm* form = ProjectForm(slot);
    if (!form) return;
    if (form->EndAresBtn->isEnabled()) {
        MsgBox(LangText("Measuring is running, the project can not be edit! ",
                        "测量正在进行，不能编辑工程! "),
               Buttons::OK, Icon::None, LangText("Warning", "警告"));
        return;
    }
    g_NewProjectMode = false;
    g_EditProjectMode = true;
    ShowSensorPropertyFrm();
    if (fromTools && ProjectForm(slot) == form)
        form->EditDataView->setEnabled(!g_SensorProj[slot].StdSensor);
}

void MainFrm::mnuToolsSensorOption_Click() {
    sensorOption(true);
}

void MainFrm::mnuSettingsSensorOption_Click() {
    sensorOption(false);
}

void MainFrm::tbToolBar_ButtonClick(const QString& key) {
    if (key == QLatin1String("New"))
        FileNewCommand();
    else if (key == QLatin1String("Open"))
        FileOpenCommand();
    else if (key == QLatin1String("Save"))
        FileSaveCommand();
    else if (key == QLatin1String("Connect"))
        mnuToolsConnect_Click();
    else if (key == QLatin1String("DisConnect"))
        mnuToolsDisconnect_Click();
    else if (key == QLatin1String("Options"))
        mnuToolsSensorOption_Click();
    else if (key == QLatin1String("TileHorizontal"))
        mnuWindowTileHorizontal_Click();
    else if (key == QLatin1String("TileVertical"))
        mnuWindowTileVertical_Click();
    else if (key == QLatin1String("CasadeWindows"))
        mnuWindowCascade_Click();
    else if (key == QLatin1String("Help"))
        mnuHelpContents_Click();
}

// --- Menu and toolbar state --------------------------------------------------------------------

void MainFrm::RefreshToolbarState() {
    const bool e = g_ProjectCount >= 1;
    for (const char* key : {"Options", "Save", "TileHorizontal", "TileVertical", "CasadeWindows"})
        ToolButton(QLatin1String(key))->setEnabled(e);
}

void MainFrm::RefreshMenuState() {
    const bool e = g_ProjectCount >= 1;
    for (QAction* a : {mnuFileSave, mnuFileSaveAs, mnuFileSaveAllProject, mnuFileCloseAllProjects})
        a->setEnabled(e);
    mnuViewProjectWindow->setChecked(g_ShowProjectWindow);
    mnuSettingsSensorOption->setEnabled(e);
    for (QAction* a : {mnuToolsEnableSensor, mnuToolsSensorOption, mnuWindowTileHorizontal,
                       mnuWindowTileVertical, mnuWindowArrangeIcons, mnuWindowCascade})
        a->setEnabled(e);
    mnuHelpLang_Chinese->setChecked(g_CurrentLang == 0);
    mnuHelpLang_English->setChecked(g_CurrentLang != 0);
}

// --- The link ----------------------------------------------------------------------------------

void MainFrm::mnuToolsConnect_Click() {
    ConnectInstrument();
}

void MainFrm::mnuToolsDisconnect_Click() {
    DisconnectInstrument();
}

void MainFrm::StartLinkCheck() {
    CheckLinkTimer->SetEnabled(true);
}

DeviceChoiceFrm& MainFrm::DeviceChooser() {
    return *DeviceChoice;
}

void MainFrm::EndRunningMeasurement() {
    for (SensorProjFrm* form : g_ProjectForms) {
        if (form && form->EndAresBtn->isEnabled()) {
            form->EndAresBtn_MouseClick();
            return;
        }
    }
}

void MainFrm::CheckLinkTimer_Timer() {
    TickGuard tick(*CheckLinkTimer);
    if (!tick) return;
    if (!KeepLinkAlive()) CheckLinkTimer->SetEnabled(false);
}

void MainFrm::CommTimer_Timer() {
    SetPanelText(1, QString());
    CommTimer->SetEnabled(false);
}

void MainFrm::MSComm1_OnComm(int code) {
    if (code == CommEventReceive) MSComm1->readAll();
    CommEventTexts(code, CommEventText, CommErrorText);
    const QString& shown = !CommEventText.isEmpty() ? CommEventText : CommErrorText;
    if (shown.isEmpty()) return;
    SetPanelText(1, QStringLiteral("Status: ") + shown);
    CommTimer->SetEnabled(true);
}

// --- Reference data and the download -----------------------------------------------------------

void MainFrm::mnuPopEditDataApply_Click() {
    const int slot = ActiveProjectSlot();
    // The reference list the command is given from shows nothing of the model built: the status
    // bar says it.
    if (slot >= 0 && ApplyReferenceData(slot) && ProjectForm(slot))
        SetPanelText(1, ProjectForm(slot)->RefPageStatus());
}

void MainFrm::mnuToolsEnableSensor_Click() {
    if (g_ProjectCount == 0) return;
    const int slot = ActiveProjectSlot();
    if (slot < 0) return;
    const auto refuse = [](const char* english, const char* chinese) {
        MsgBox(LangText(english, chinese), Buttons::OK, Icon::Exclamation);
    };
    if (!g_Connected) return refuse("Not establish communication! ", "未建立通讯! ");
    const SensorProj& proj = g_SensorProj[slot];
    // A name read from a file written before the name rule may hold characters the meter cannot
    // show; the user mends it in the sensor properties before it is sent.
    if (!HoldsOnlyNameCharacters(proj.Name)) {
        MsgBox(NameCharactersText(), Buttons::OK, Icon::Exclamation);
        return;
    }
    const bool hasPoints = LastRefPointIndex(g_RefPoints[slot]) > 0;
    if (g_InstrumentModel != ModelQT7768) {
        if (!hasPoints) return refuse("There is no reference data! ", "没有参考数据! ");
        if (!proj.StdSensor && !g_ProjInfo[slot].CurveApplied)
            return refuse("Please apply reference data and then send project to the instrument! ",
                          "请先应用参考数据，再发送工程到仪器! ");
        // Only the QT7768 holds a standard sensor.
        if (proj.StdSensor)
            return refuse("You must send the task to QT7768! ", "必须将此任务发送到QT7768! ");
    } else if (!proj.StdSensor && !hasPoints) {
        // A user curve without points would leave the meter converting with nothing.
        return refuse("There is no reference data! ", "没有参考数据! ");
    }
    // A table made on another meter, or opened from a file, may hold an input this meter cannot
    // measure: the meter would convert by a curve it never reaches.
    if (const int row = proj.StdSensor
                            ? 0
                            : FirstRowOverInputLimit(g_RefPoints[slot], g_InstrumentModel,
                                                     proj.TypeCode, proj.InUnit)) {
        MsgBox(LangText("Reference point %1 is over the instrument's input limit (%2 %3)! ",
                        "参考点%1超出仪器的输入上限（%2 %3）! ")
                   .arg(row)
                   .arg(InputValueLimit(g_InstrumentModel, proj.TypeCode, proj.InUnit))
                   .arg(proj.InUnit),
               Buttons::OK, Icon::Exclamation);
        return;
    }
    // The meter takes its points in its own unit, as binary numbers: one that is no number there
    // would have it convert through infinity.
    if (const int row = proj.StdSensor ? 0 : FirstUnsendablePoint(MakeDownloadSource(slot))) {
        MsgBox(LangText("Reference point %1 cannot be sent: its value in the instrument's unit is "
                        "out of range! ",
                        "参考点%1无法发送：换算到仪器单位后数值超出范围! ")
                   .arg(row),
               Buttons::OK, Icon::Exclamation);
        return;
    }
    SendProjFrm dialog(slot, this);
    dialog.Form_Load();
    platform::ui::RunModal(dialog);
}
