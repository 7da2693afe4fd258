#pragma once

#include "sensor/link/LinkWindows.h"
#include "sensor/model/SensorWindows.h"
#include "sensor/windows/ProjectWindowsHost.h"

#include <QList>
#include <QMainWindow>
#include <QPair>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>
#include <map>
#include <optional>

class DeviceChoiceFrm;
class ProjectSheetFrm;
class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QSerialPort;
class QTimer;
class QToolBar;
class SensorProjFrm;
class TickTimer;

// Tallowprobe's main window: the MDI frame of the sensor project windows, its menus, toolbar and
// status bar, the link commands and its timers. It is also what the project model, the link and the
// project windows ask of the windows (SensorWindows, LinkWindows, ProjectWindowsHost), installed
// while it lives.
class MainFrm : public QMainWindow,
                public SensorWindows,
                public LinkWindows,
                public ProjectWindowsHost {
    Q_OBJECT

public:
    static constexpr const char* Title = "Tallowprobe For QT7700 Series";
    static constexpr const char* Version = "Version:00.04.00.00";

    // Creates the window and loads it.
    explicit MainFrm(QWidget* parent = nullptr);
    ~MainFrm() override;

    QMdiArea* MdiArea;
    QToolBar* tbToolBar;
    QLabel* picLED_ON;
    QLabel* picLED_OFF;
    QSerialPort* MSComm1;
    DeviceChoiceFrm* DeviceChoice;
    ProjectSheetFrm* ProjectSheet;
    TickTimer* TimerInit;
    TickTimer* CheckLinkTimer;
    TickTimer* CommTimer;

    QMenu* mnuFile;
    QAction* mnuFileNew;
    QAction* mnuFileOpen;
    QAction* mnuFileSave;
    QAction* mnuFileSaveAs;
    QAction* mnuFileSaveAllProject;
    QAction* mnuFileCloseAllProjects;
    QAction* mnuFilePageSetup;
    QAction* mnuFileExit;
    QMenu* mnuView;
    QAction* mnuViewToolbar;
    QAction* mnuViewStatusBar;
    QAction* mnuViewProjectWindow;
    QMenu* mnuSettings;
    QAction* mnuSettingsSensorOption;
    QAction* mnuSettingsArithmeticSetting = nullptr;
    QAction* mnuSettingsUserDefine = nullptr;
    QAction* mnuSettingsIO = nullptr;
    QAction* mnuSettingsCommand = nullptr;
    QMenu* mnuLibrary = nullptr;
    QMenu* mnuTools;
    QAction* mnuToolsConnect;
    QAction* mnuToolsDisconnect;
    QAction* mnuToolsSensorOption;
    QAction* mnuToolsEnableSensor;
    QMenu* mnuWindow;
    QAction* mnuWindowCascade;
    QAction* mnuWindowTileHorizontal;
    QAction* mnuWindowTileVertical;
    QAction* mnuWindowArrangeIcons;
    QMenu* mnuHelp;
    QAction* mnuHelpContents;
    QAction* mnuHelpAbout;
    QMenu* mnuHelpLanguage;
    QAction* mnuHelpLang_Chinese;
    QAction* mnuHelpLang_English;
    // The reference list's context menu, shown by the project windows.
    QMenu* mnuPopEditData;
    QAction* mnuPopEditDataAdd = nullptr;
    QAction* mnuPopEditDataChange = nullptr;
    QAction* mnuPopEditDataDelete = nullptr;
    QAction* mnuPopEditDataDeleteAll = nullptr;
    QAction* mnuPopEditDataApply;
    QAction* mnuPopEditDataExport = nullptr;

    // The toolbar button of a key ("New", "Open", "Save", "Connect", "DisConnect", "Options",
    // "TileHorizontal", "TileVertical", "CasadeWindows", "Help"), or nullptr.
    QAction* ToolButton(const QString& key) const;
    // The picture of a toolbar button.
    QIcon ToolButtonPicture(const QString& key) const;

    // Status bar panels 1 to 4.
    QString PanelText(int panel) const;
    void SetPanelText(int panel, const QString& text) override;
    void ShowStatusText(std::function<QString()> text) override;
    // Status panel 2 and the lamps' tips, in the program's language, for the link state.
    void ShowLinkTexts();
    void ShowLamps(bool connected) override;
    bool ConnectedLampShown() const;
    // The serial port's last event and error texts.
    QString CommEventText;
    QString CommErrorText;
    QString HelpFile;

    void MDIForm_Load();
    void TimerInit_Timer();
    // The close question; false when the close is cancelled.
    bool MDIForm_QueryUnload();
    void MDIForm_Unload();

    void mnuFileExit_Click();
    void mnuFilePageSetup_Click();
    void mnuHelpLang_Chinese_Click();
    void mnuHelpLang_English_Click();
    void mnuHelpContents_Click();
    void mnuHelpAbout_Click();
    void mnuViewProjectWindow_Click();
    void mnuViewToolbar_Click();
    void mnuViewStatusBar_Click();
    void mnuWindowCascade_Click();
    void mnuWindowTileHorizontal_Click();
    void mnuWindowTileVertical_Click();
    void mnuWindowArrangeIcons_Click();
    void mnuToolsSensorOption_Click();
    void mnuSettingsSensorOption_Click();
    void mnuToolsConnect_Click();
    void mnuToolsDisconnect_Click();
    void mnuToolsEnableSensor_Click();
    void mnuPopEditDataApply_Click();
    // The reference-data commands on the active project (the windows part).
    void mnuPopEditDataAdd_Click() override;
    void mnuPopEditDataChange_Click() override;
    void mnuPopEditDataDelete_Click();
    void mnuPopEditDataDeleteAll_Click();
    void tbToolBar_ButtonClick(const QString& key);
    void ShowProjectSheet();
    void HideProjectSheet();

    void CheckLinkTimer_Timer();
    void CommTimer_Timer();
    void MSComm1_OnComm(int code);

    // The project window of a slot, or nullptr.
    SensorProjFrm* ProjectForm(int slot) const;

    // SensorWindows.
    int ActiveProjectSlot() override;
    void SetUpProjectWindow(int slot, const ProjectWindowTexts& texts) override;
    void ResetProjectWindow(int slot, const ProjectWindowTexts& texts) override;
    void SetProjectCaption(int slot, const QString& caption) override;
    void SetUndoRedo(int slot, bool undoEnabled, bool redoEnabled) override;
    void SetRefListEnabled(int slot, bool enabled) override;
    void FillRefList(int slot, const std::vector<RefListRow>& rows) override;
    void ShowPage(int slot, int page) override;
    void ActivateProjectWindow(int slot, int page) override;
    void CloseProjectWindow(int slot) override;
    void DrawRefAxisLabels(int slot) override;
    void DrawSensorModelCurve(int slot) override;
    QString AddProjectNodes(int slot, const QString& name) override;
    QString SetNodeText(int index, const QString& text) override;
    void RemoveNode(int index) override;
    int SelectedNodeIndex() override;
    void ShowSensorPropertyFrm() override;
    void RefreshToolbarState() override;
    void RefreshMenuState() override;
    void LoadLanguageMain(int language) override;

    // LinkWindows and ProjectWindowsHost.
    void StartLinkCheck() override;
    DeviceChoiceFrm& DeviceChooser() override;
    void EndRunningMeasurement() override;
    void PopUpRefDataMenu(bool addAllowed, bool rowsListed) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Fits the window, as first started or as its kept place restored it, into the screen it
    // opens on.
    void placeOnScreen(bool restored);
    void buildMenus();
    void buildToolbar();
    void buildStatusBar();
    // The windows part: the hidden menu entries, the rest of the reference-data menu and the
    // object names the caption tables address.
    void buildWindowParts();
    void sensorOption(bool fromTools);
    void tile(Qt::Orientation orientation);
    // The project windows that are not minimised, in the area's order: those a tile places.
    QList<QMdiSubWindow*> tileableWindows() const;
    // True while the windows stand as the last tile placed them.
    bool stillTiled() const;
    // Where Window arranges the project windows, in the area's coordinates.
    QRect arrangingArea() const;
    // Scrolls the area back to its top left, where its coordinates and its viewport's agree.
    void scrollAreaHome();
    // The least size a project window can be and still show its page (scrolled).
    static QSize leastSize(const QMdiSubWindow& window);
    void updateClockPanels();
    // Keeps the recording window the active one while it records.
    void subWindowActivated();
    // Highlights in the project pane the page the window in front shows.
    void showActiveProjectNode();

    // The windows as the last tile placed them, and along which side; while none has moved, they
    // follow the area's size.
    std::optional<Qt::Orientation> tiledAlong_;
    QList<QPair<QPointer<QMdiSubWindow>, QRect>> tiled_;
    std::map<QString, QAction*> toolButtons_;
    std::array<QLabel*, 4> panels_{};
    // What panel 1 shows, made again when the language changes; empty for a plain text.
    std::function<QString()> statusText_;
    QAction* lampOn_ = nullptr;
    QAction* lampOff_ = nullptr;
    bool toolbarShown_ = true;
    bool statusBarShown_ = true;
    QTimer* clockTimer_;
};
