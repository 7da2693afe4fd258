/*
 * Switches the captions of every window between Chinese (language 0) and English (language 1).
 * Each form has a static table of CaptionRow entries that pair a control selector (One, At, Each
 * or Title, built from member pointers) with both texts. ApplyCaptions walks a table, and
 * SetCaption picks the setter by widget kind. Every form has two procedures. One finds the loaded
 * window and passes LanguageIndex. The other takes the window and a language, applies the table,
 * then rebuilds what a table cannot hold: tab strips, combo items, header labels and date
 * displays. ApplyLanguageToAllForms runs all of these after switching Qt's own language, then
 * redoes the main menu, panes, popups and graphs.
 */
#include "logger/ui/RegeditModule.h"

#include "logger/core/DataDefine.h"
#include "logger/core/DateBoxes.h"
#include "logger/core/MainWindowServices.h"
#include "logger/tasks/BaseFrm.h"
#include "logger/tasks/EditTskFrm.h"
#include "logger/tasks/PopuMenuFrm.h"
#include "logger/ui/ConfigureFrm.h"
#include "logger/ui/DataLogFrm.h"
#include "logger/ui/FolderBrowserFrm.h"
#include "logger/ui/OptionFrm.h"
#include "logger/ui/ProjectFrm.h"
#include "logger/views/GraphFrm.h"
#include "logger/views/PicSetFrm.h"
#include "platform/ui/AreaFit.h"
#include "platform/ui/DeviceChoiceFrm.h"
#include "platform/ui/QtTranslations.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTreeWidget>

#include <functional>
#include <optional>
#include <vector>

// The help file beside the program for the current language; it is set only by the no-argument
// SetMainMenuCaptions.
QString HelpFilePath;

namespace {

// 0 is Chinese and 1 is English, as TextOf and UseQtChinese read them. For any other value every
// caption procedure returns without changing anything.
bool KnownLanguage(std::uint8_t language) {
    return language == 0 || language == 1;
}

// The controls one row of a table captions: one control, one element of a control array, every
// element of one, or the window itself (its title).
template <typename Form>
using Controls = std::function<std::vector<QWidget*>(Form&)>;

// The selector reads the member from the form when the table is applied, not when it is built. The
// static tables therefore work for any instance of the form.
template <typename Form, typename Control>
Controls<Form> One(Control* Form::*control) {
    return [control](Form& form) { return std::vector<QWidget*>{form.*control}; };
}

// Picks one element of a control array; At(&F::updownbutton, 1) yields the second of the up/down
// buttons.
template <typename Form, typename Control, std::size_t N>
Controls<Form> At(std::array<Control*, N> Form::*controls, std::size_t index) {
    return [controls, index](Form& form) { return std::vector<QWidget*>{(form.*controls)[index]}; };
}

// Yields the first count elements, all N by default; EditTskFrm passes four to caption only the
// first four of some arrays.
template <typename Form, typename Control, std::size_t N>
Controls<Form> Each(std::array<Control*, N> Form::*controls, std::size_t count = N) {
    return [controls, count](Form& form) {
        return std::vector<QWidget*>((form.*controls).begin(), (form.*controls).begin() + count);
    };
}

// Yields the form itself; SetCaption then falls through to setWindowTitle, since a form is neither
// a group box, a button nor a label.
template <typename Form>
Controls<Form> Title() {
    return [](Form& form) { return std::vector<QWidget*>{&form}; };
}

// One row of a caption table. A row without a Chinese text leaves the control as it is in
// Chinese.
template <typename Form>
struct CaptionRow {
    Controls<Form> controls;
    // A null English text also leaves the control unchanged in English; ApplyCaptions skips a null
    // text in either language.
    const char* english;
    const char* chinese;
};

template <typename Form>
using CaptionTable = std::vector<CaptionRow<Form>>;

// Radio buttons, check boxes and push buttons all take setText as QAbstractButton; a group box
// takes setTitle. Any other widget, a whole form included, gets its window title, and a null
// control is skipped.
void SetCaption(QWidget* control, const QString& text) {
    if (auto* frame = qobject_cast<QGroupBox*>(control))
        frame->setTitle(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(text);
    else if (control)
        control->setWindowTitle(text);
}

// Texts go on one control at a time, in the order of the table; nothing else about a control
// changes.
template <typename Form>
bool ApplyCaptions(Form& form, const CaptionTable<Form>& table, std::uint8_t language) {
    // The false result lets callers skip their extra steps (tabs, combos, dates) for an unknown
    // language.
    if (!KnownLanguage(language)) return false;
    for (const CaptionRow<Form>& row : table) {
        const char* text = language == 1 ? row.english : row.chinese;
        if (!text) continue;
        // One row can yield several widgets (Each), and all of them get the same text.
        for (QWidget* control : row.controls(form))
            SetCaption(control, QString::fromUtf8(text));
    }
    return true;
}

// The same choice as the tables, for texts outside them: 1 gives English, anything else Chinese.
// Callers check the language first.
QString TextOf(const char* english, const char* chinese, std::uint8_t language) {
    return QString::fromUtf8(language == 1 ? english : chinese);
}

// A dialog that lives only while it is shown: loaded while a window of its class exists.
template <typename Form>
Form* OpenWindow() {
    // Scans only top-level widgets and returns the first of the class. It serves PicSetFrm and
    // DeviceChoiceFrm, which are found without a Loaded() accessor.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<Form*>(window)) return form;
    return nullptr;
}

// The rows several windows share.
constexpr const char* kOk[] = {"Ok", "确定"};
// Index 0 is English and 1 is Chinese, the same order as CaptionRow's fields.
constexpr const char* kCancel[] = {"Cancel", "取消"};

// ---------------------------------------------------------------------------------------------
// The tables
// ---------------------------------------------------------------------------------------------

const CaptionTable<BaseFrm>& BaseFrmTable() {
    using F = BaseFrm;
    // Built on the first call and reused for every later switch.
    static const CaptionTable<F> table = {
        {Title<F>(), "Task Edit", "任务编辑"},     {One(&F::ConfigureButton), "Configure", "配置"},
        {One(&F::AddTskButton), "Add", "添加"},    {One(&F::InsertTskButton), "Insert", "插入"},
        {One(&F::DelTskButton), "Delete", "删除"}, {One(&F::EditTskButton), "Edit", "编辑"},
        {At(&F::updownbutton, 0), "Up", "上移"},   {At(&F::updownbutton, 1), "Down", "下移"},
    };
    return table;
}

// The task kinds' tabs, in TaskKind order.
constexpr const char* kKindTabs[][2] = {
    {"AUTO", "自动"}, {"MANUAL", "手动"}, {"EXT", "外触发"}, {"TIMER", "定时"}};

// AutoEndOption element 0 has no row, so its text stays as it is in both languages.
const CaptionTable<ConfigureFrm>& ConfigureFrmTable() {
    using F = ConfigureFrm;
    static const CaptionTable<F> table = {
        {Title<F>(), "Configure", "配置"},
        {At(&F::ConfigureFrame, 0), "Auto Table", "自动表"},
        {At(&F::ConfigureFrame, 1), "Manual Table", "手动表"},
        {At(&F::ConfigureFrame, 2), "Ext Table", "外触发表"},
        {At(&F::Auto_SubFrame, 0), "Start Mode", "启动模式"},
        {At(&F::Auto_SubFrame, 1), "Stop Mode", "停止模式"},
        {At(&F::Auto_SubFrame, 2), "Table Loop Interval", "表循环间隔"},
        {At(&F::AutoStartOption, 0), "Press Button", "按键"},
        {At(&F::AutoStartOption, 1), "Timer", "定时"},
        {At(&F::AutoEndOption, 1), "Timer", "定时"},
        {At(&F::AutoEndOption, 2), "Loop", "循环"},
        {One(&F::Times_Label), "times", "次"},
        {At(&F::Label4, 0), "Hours", "时"},
        {At(&F::Label4, 1), "Minutes", "分"},
        {At(&F::Label4, 2), "Seconds", "秒"},
        {One(&F::Manual_Label), "Execute Rules", "执行规则"},
        {At(&F::ManualOption, 0), "Execute one Item per trigger", "每次触发执行一个项目"},
        {At(&F::ManualOption, 1), "Execute one Group per trigger", "每次触发执行一组"},
        {At(&F::ManualOption, 2), "Execute whole Items per trigger", "每次触发执行全部项目"},
        {One(&F::Ext_Label), "Execute Rules", "执行规则"},
        {At(&F::ExtOption, 0), "Execute one Item per trigger", "每次触发执行一个项目"},
        {At(&F::ExtOption, 1), "Execute one Group per trigger", "每次触发执行一组"},
        {At(&F::ExtOption, 2), "Execute whole Items per trigger", "每次触发执行全部项目"},
        {One(&F::TimerSave), "TimerSave", "保存模式"},
        {One(&F::CommonSaveOption), "CommonSave", "普通保存"},
        {One(&F::TimerSaveOption), "TimerSave", "定时保存"},
        {One(&F::HLabel), "Hour", "时"},
        {One(&F::MLabel), "Minute", "分"},
        {One(&F::SLabel), "Second", "秒"},
        {One(&F::OkButton), kOk[0], kOk[1]},
        {One(&F::CancelButton), kCancel[0], kCancel[1]},
        {One(&F::Label1), "Interval", "间隔"},
    };
    return table;
}

// The wizard's pages: New, Existing, Recent.
constexpr const char* kWizardPages[][2] = {
    {"New", "新建"}, {"Existing", "现有"}, {"Recent", "最近"}};

// The trigger edges, in TriggerEdge order.
constexpr const char* kEdges[][2] = {{"Rise Edge", "上升沿"}, {"Fall Edge", "下降沿"}};

const CaptionTable<DataLogFrm>& DataLogFrmTable() {
    using F = DataLogFrm;
    static const CaptionTable<F> table = {
        {Title<F>(), "DataLog Task", "高速采集任务"},
        {At(&F::ConfigureFrame, 0), "Function", "功能"},
        {At(&F::Function_Label, 0), "Channel No", "通道号"},
        {At(&F::Function_Label, 1), "Measure", "测量"},
        {At(&F::Function_Label, 2), "Range", "量程"},
        {At(&F::Function_Label, 3), "Rate", "速率"},
        {At(&F::ConfigureFrame, 1), "Mode", "模式"},
        {At(&F::Mode_Frame, 0), "Start", "启动"},
        {At(&F::Mode_Frame, 1), "Stop", "停止"},
        {At(&F::DataLogStartOption, 0), "Press Button", "按键"},
        {At(&F::DataLogStartOption, 1), "External", "外部触发"},
        {One(&F::Delay_Label), "Delay", "延时"},
        {At(&F::DataLogEndOption, 0), "Timer", "定时"},
        {At(&F::DataLogEndOption, 1), "Records", "记录数"},
        {At(&F::DataLogEndOption, 2), "Infinite", "无限"},
        {One(&F::TimerSave), "TimerSave", "保存模式"},
        {One(&F::CommonSaveOption), "CommonSave", "普通保存"},
        {One(&F::TimerSaveOption), "TimerSave", "定时保存"},
        {One(&F::HLabel), "Hour", "时"},
        {One(&F::MLabel), "Minute", "分"},
        {One(&F::SLabel), "Second", "秒"},
        {One(&F::Lable1), "Interval", "间隔"},
        {One(&F::OkButton), kOk[0], kOk[1]},
        {One(&F::CancelButton), kCancel[0], kCancel[1]},
    };
    return table;
}

// The table has no Title row, so the window title is left as it is; GroupNum_Label element 0 has
// no row either.
const CaptionTable<EditTskFrm>& EditTskFrmTable() {
    using F = EditTskFrm;
    // Four, as many as the tabs in kKindTabs; only that many high/low limit labels and None
    // options get texts.
    constexpr std::size_t kinds = 4;
    static const CaptionTable<F> table = {
        {At(&F::Function_Label, 0), "Channel No", "通道号"},
        {At(&F::Function_Label, 1), "Measure", "测量功能"},
        {At(&F::Function_Label, 2), "Range", "量程"},
        {At(&F::Function_Label, 3), "Resolution", "分辨率"},
        {At(&F::Function_Label, 4), "Trigger", "触发方式"},
        {Each(&F::AdvancedFrame), "Advanced", "高级设置"},
        {One(&F::LastIntervalLabel), "LastInterval", "项目间隔"},
        {Each(&F::counterlabel), "SampleCount", "采样次数"},
        {Each(&F::Interval_Label), "SampleInterval", "采样间隔"},
        {Each(&F::AlarmFrame), "Alarm", "报警"},
        {Each(&F::Alarm_UpLabel, kinds), "High Limit", "上限"},
        {Each(&F::Alarm_DnLabel, kinds), "Low Limit", "下限"},
        {Each(&F::Alarm_UpOption2, kinds), "None", "无"},
        {Each(&F::Alarm_DnOption2, kinds), "None", "无"},
        {At(&F::GroupNum_Label, 1), "Group No", "组号"},
        {At(&F::GroupNum_Label, 2), "Group No", "组号"},
        {One(&F::startTimeLabel), "Start Time", "开始时间"},
        {One(&F::ContinueButton), "Continue", "继续"},
        {One(&F::TskDoneButton), "Done", "完成"},
        {One(&F::TskCancelButton), kCancel[0], kCancel[1]},
    };
    return table;
}

const CaptionTable<FolderBrowserFrm>& FolderBrowserFrmTable() {
    using F = FolderBrowserFrm;
    static const CaptionTable<F> table = {
        {Title<F>(), "Floder Path", "文件夹路径"},
        {At(&F::Command1, 0), kOk[0], kOk[1]},
        {At(&F::Command1, 1), kCancel[0], kCancel[1]},
    };
    return table;
}

const CaptionTable<OptionFrm>& OptionFrmTable() {
    using F = OptionFrm;
    static const CaptionTable<F> table = {
        {Title<F>(), "Options", "选项"},
        {One(&F::Language_Frame), "Language", "语言"},
        {One(&F::IO_Frame), "I/O Setting", "I/O设置"},
        {One(&F::LimitSettingFrame), "Warning Sound", "报警声音"},
        // The two languages are named in English in both.
        {At(&F::Language_Option, 0), "Chinese", "Chinese"},
        {At(&F::Language_Option, 1), "English", "English"},
        {At(&F::LimitWarningSoundOption, 0), "ON", "开"},
        {At(&F::LimitWarningSoundOption, 1), "OFF", "关"},
        {One(&F::OkButton), kOk[0], kOk[1]},
        {One(&F::CancelButton), kCancel[0], kCancel[1]},
    };
    return table;
}

const CaptionTable<PicSetFrm>& PicSetFrmTable() {
    using F = PicSetFrm;
    static const CaptionTable<F> table = {
        {Title<F>(), "Graph Setting", "图形设置"},
        {One(&F::Dot_Label), "Dot Color", "点颜色"},
        {One(&F::Pixel_Label), "Dot Pixel", "点大小"},
        {One(&F::Line_Label), "Line Color", "线颜色"},
        {One(&F::LineEnable), "Display Line", "显示连线"},
        {One(&F::OkButton), kOk[0], kOk[1]},
    };
    return table;
}

// The tab texts and the recent list's column headers are not in this table; SetProjectFrmCaptions
// sets them after it.
const CaptionTable<ProjectFrm>& ProjectFrmTable() {
    using F = ProjectFrm;
    static const CaptionTable<F> table = {
        {Title<F>(), "New Project Wizard ", "新建工程向导"},
        {One(&F::WorkDirectory_Label),
         "The working directory for this project:", "本工程的工作目录："},
        {One(&F::ProjectName_Label), "The name of this project:", "本工程的名称："},
        {One(&F::ProjectMode_Label), "The mode of this project", "本工程的模式"},
        {At(&F::ProjectModeOption, 0), "Datalog", "高速采集"},
        {At(&F::ProjectModeOption, 1), "Scan", "扫描"},
        {One(&F::FinishButton), "Finish", "完成"},
        {One(&F::CancelButton), kCancel[0], kCancel[1]},
    };
    return table;
}

// The main window's menu bar, by control name.
struct MenuCaption {
    // The objectName of a QMenu or QAction somewhere under the main window.
    const char* name;
    const char* english;
    const char* chinese;
};
// Each row is looked up first as a menu and then as an action; a name found as neither is skipped.
constexpr MenuCaption kMainMenu[] = {
    {"mnuFile", "&File", "文件(&F)"},
    {"mnuFileNew", "&New Project", "新建工程(&N)"},
    {"mnuFileOpen", "&Open...", "打开(&O)..."},
    {"mnuFileSaveAs", "Save &Project As...", "工程另存为(&P)..."},
    {"mnuDataSaveAs", "Save &Data As...", "数据另存为(&D)..."},
    {"mnuFileSave", "&Save Project", "保存工程(&S)"},
    {"mnuFileExit", "E&xit", "退出(&X)"},
    {"mnuView", "&View", "视图(&V)"},
    {"mnuViewToolbar", "&Toolbar", "工具栏(&T)"},
    {"mnuViewStatusBar", "Status &Bar", "状态栏(&B)"},
    {"BrowserFrmViewMenu", "BrowserView", "工程浏览窗口"},
    {"MsgFrmViewMenu", "MessageView", "信息窗口"},
    {"mnuTools", "&Tools", "工具(&T)"},
    {"mnuToolsOptions", "&Options...", "选项(&O)..."},
    {"mnuWindow", "&Window", "窗口(&W)"},
    {"mnuWindowTileHorizontal", "Tile &Horizontal", "水平平铺(&H)"},
    {"mnuWindowTileVertical", "Tile &Vertical", "垂直平铺(&V)"},
    {"mnuWindowCascade", "&Cascade", "层叠(&C)"},
    {"mnuHelp", "&Help", "帮助(&H)"},
    {"mnuHelpContents", "Contents(&C)...  F1", "目录(&C)...  F1"},
    {"mnuHelpAbout", "&About...", "关于(&A)..."},
};

// The two help file names, chosen by LanguageIndex when HelpFilePath is set.
constexpr char kHelpFileEnglish[] = "KestrelviewHelp_EN.CHM";
constexpr char kHelpFileChinese[] = "KestrelviewHelp.CHM";

}  // namespace

// ---------------------------------------------------------------------------------------------
// The procedures
// ---------------------------------------------------------------------------------------------

void SetMainMenuCaptions() {
    QWidget* main = MainWidget();
    // Before the main window exists MainWidget gives null; then neither the menus nor HelpFilePath
    // change.
    if (!KnownLanguage(LanguageIndex) || !main) return;
    SetMainMenuCaptions(*main, LanguageIndex);
    // With the program in "/opt/app" and LanguageIndex 1, this gives "/opt/app/" followed by the
    // English help file name.
    HelpFilePath = QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                   QLatin1String(LanguageIndex == 1 ? kHelpFileEnglish : kHelpFileChinese);
}

void SetMainMenuCaptions(QWidget& window, std::uint8_t language) {
    if (!KnownLanguage(language)) return;
    for (const MenuCaption& item : kMainMenu) {
        const QString text = TextOf(item.english, item.chinese, language);
        const QString name = QString::fromLatin1(item.name);
        // findChild searches every descendant and takes the first object with that name.
        if (auto* menu = window.findChild<QMenu*>(name))
            menu->setTitle(text);
        else if (auto* action = window.findChild<QAction*>(name))
            action->setText(text);
    }
}

void ApplyLanguageToAllForms() {
    // The windows that stand within the main window's area stand within it in the other language
    // too, whose captions take other room there and in the main window.
    QWidget* main = MainWidget();
    // No main window, or one without an MDI area, leaves within empty, and nothing is fitted back
    // at the end.
    QMdiArea* area = main ? main->findChild<QMdiArea*>() : nullptr;
    // Made before any caption changes and used only at the end, after every window has its new
    // texts.
    std::optional<platform::ui::AreaPlaces> within;
    if (area) within.emplace(*area);
    // Qt's texts and dates first: the lists and the tree below write dates by them.
    platform::ui::UseQtChinese(LanguageIndex == 0);
    // Each of these does nothing when its window is not loaded, so the order only matters for
    // windows that are open.
    SetBaseFrmCaptions();
    SetConfigureFrmCaptions();
    SetDataLogFrmCaptions();
    SetEditTskFrmCaptions();
    SetFolderBrowserFrmCaptions();
    SetOptionFrmCaptions();
    SetPicSetFrmCaptions();
    SetProjectFrmCaptions();
    SetDeviceChoiceFrmCaptions();
    // Also points HelpFilePath at the help file of the new language.
    SetMainMenuCaptions();
    // The window toolbar, the status bar, the panes, the lists, the popup menus and the graphs
    // have both languages too; they follow.
    if (MainWindowServices* main = MainServices()) main->SetToolbarAndPaneCaptions();
    if (PopuMenuFrm* menus = PopuMenuFrm::Loaded()) menus->SetPopupCaptions();
    // Null entries in GraphWindows are skipped.
    for (GraphFrm* graph : GraphWindows) {
        if (!graph) continue;
        graph->SetGraphButtonTips();
        // Captions of the other language may be wider: the window is laid out and drawn again.
        graph->SetGraphCaptions();
        graph->Form_Resize();
    }
    // Runs only when an MDI area was found above.
    if (within) within->FitBackLater();
}

void SetBaseFrmCaptions() {
    BaseFrm* form = BaseFrm::Loaded();
    // Needs both the loaded flag and a live window; either one missing leaves the task editor as
    // it is.
    if (BaseFrmLoaded == FlagFalse || !form) return;
    SetBaseFrmCaptions(*form, LanguageIndex);
}

void SetBaseFrmCaptions(BaseFrm& form, std::uint8_t language) {
    if (!ApplyCaptions(form, BaseFrmTable(), language)) return;
    // The tabs are made again; the list on show is CurrentKind's, so its tab is selected again
    // without the tab handler, which would change the selection.
    QTabBar* strip = form.TaskTabStrip;
    // The blocker lasts to the end of the procedure, so SetHeaderCaptions and Form_Resize also run
    // with the strip's signals blocked.
    const QSignalBlocker quiet(strip);
    // All tabs are removed and the four from kKindTabs added again in TaskKind order, so tab index
    // and kind stay aligned.
    while (strip->count() > 0)
        strip->removeTab(0);
    for (const auto& tab : kKindTabs)
        strip->addTab(TextOf(tab[0], tab[1], language));
    // A CurrentKind outside 0 to 3, such as -1, selects the first tab.
    strip->setCurrentIndex(CurrentKind >= 0 && CurrentKind < strip->count() ? CurrentKind : 0);
    form.SetHeaderCaptions(language);
    // Captions of the other language can be wider: lay the strip and the buttons out again.
    form.Form_Resize();
}

void SetConfigureFrmCaptions() {
    if (ConfigureFrm* form = ConfigureFrm::Loaded()) SetConfigureFrmCaptions(*form, LanguageIndex);
}

void SetConfigureFrmCaptions(ConfigureFrm& form, std::uint8_t language) {
    if (!ApplyCaptions(form, ConfigureFrmTable(), language)) return;
    QComboBox* edges = form.ExtTriggerCombo;
    // Clearing and refilling would otherwise emit index changes to the trigger handlers.
    const QSignalBlocker quiet(edges);
    // The index survives the rebuild because the edges keep their order; with nothing selected
    // (-1) the combo stays unselected.
    const int selected = edges->currentIndex();
    edges->clear();
    for (const auto& edge : kEdges)
        edges->addItem(TextOf(edge[0], edge[1], language));
    edges->setCurrentIndex(selected);
    // Only the first picker of each array is switched to the new language's date display.
    for (QDateTimeEdit* day : {form.AutoStartDTPicker[0], form.AutoEndDTPicker[0]})
        ShowDatesInLanguage(*day, language == 0);
}

void SetDataLogFrmCaptions() {
    if (DataLogFrm* form = DataLogFrm::Loaded()) SetDataLogFrmCaptions(*form, LanguageIndex);
}

void SetDataLogFrmCaptions(DataLogFrm& form, std::uint8_t language) {
    // The result is not needed: nothing follows the table for this form.
    ApplyCaptions(form, DataLogFrmTable(), language);
}

void SetEditTskFrmCaptions() {
    if (EditTskFrm* form = EditTskFrm::Loaded()) SetEditTskFrmCaptions(*form, LanguageIndex);
}

void SetEditTskFrmCaptions(EditTskFrm& form, std::uint8_t language) {
    if (!ApplyCaptions(form, EditTskFrmTable(), language)) return;
    // Trigger captions come after the table, so they are set in the new language.
    form.SetTriggerCaptions(language);
    for (QDateEdit* day : {form.AutoDayDTPicker, form.TimerDayDTPicker})
        ShowDatesInLanguage(*day, language == 0);
}

void SetFolderBrowserFrmCaptions() {
    if (FolderBrowserFrm* form = FolderBrowserFrm::Loaded())
        SetFolderBrowserFrmCaptions(*form, LanguageIndex);
}

void SetFolderBrowserFrmCaptions(FolderBrowserFrm& form, std::uint8_t language) {
    ApplyCaptions(form, FolderBrowserFrmTable(), language);
}

void SetOptionFrmCaptions() {
    if (OptionFrm* form = OptionFrm::Loaded()) SetOptionFrmCaptions(*form, LanguageIndex);
}

void SetOptionFrmCaptions(OptionFrm& form, std::uint8_t language) {
    ApplyCaptions(form, OptionFrmTable(), language);
}

void SetPicSetFrmCaptions() {
    // Found among the open windows, because this dialog exists only while it is shown.
    if (PicSetFrm* form = OpenWindow<PicSetFrm>()) SetPicSetFrmCaptions(*form, LanguageIndex);
}

void SetPicSetFrmCaptions(PicSetFrm& form, std::uint8_t language) {
    ApplyCaptions(form, PicSetFrmTable(), language);
}

void SetProjectFrmCaptions() {
    if (ProjectFrm* form = ProjectFrm::Loaded()) SetProjectFrmCaptions(*form, LanguageIndex);
}

void SetProjectFrmCaptions(ProjectFrm& form, std::uint8_t language) {
    if (!ApplyCaptions(form, ProjectFrmTable(), language)) return;
    // Stops at three tabs or the strip's count, whichever is smaller, so kWizardPages is never
    // read past its end.
    for (int page = 0; page < form.Project_TabStrip->count() && page < 3; ++page)
        form.Project_TabStrip->setTabText(
            page, TextOf(kWizardPages[page][0], kWizardPages[page][1], language));
    // The recent list has two columns: project name and folder.
    form.RecentProjectListView->setHeaderLabels(
        {TextOf("Project", "工程", language), TextOf("Path", "路径", language)});
}

void SetDeviceChoiceFrmCaptions() {
    if (DeviceChoiceFrm* form = OpenWindow<DeviceChoiceFrm>())
        SetDeviceChoiceFrmCaptions(*form, LanguageIndex);
}

void SetDeviceChoiceFrmCaptions(DeviceChoiceFrm& form, std::uint8_t language) {
    // This form has no table; it takes a flag that is true for Chinese.
    if (KnownLanguage(language)) form.SetCaptions(language == 0);
}
