// Captions of Tallowprobe's windows in Chinese and English.

#include "sensor/windows/LoadLanguageCode.h"

#include "sensor/windows/EditDataFrm.h"
#include "sensor/windows/SendProjFrm.h"
#include "sensor/windows/SensorPropertyFrm.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

namespace {

// Writes one text into a control and reports whether its type was one it knows. The branches are
// tried in order and the first match wins: actions, then menus, then any widget when the row is a
// tool tip, then the caption-bearing widget types. Returns false when no branch applies, so
// ApplyCaptions can list the row as missing.
bool setCaption(QObject* target, const QString& text, bool toolTip) {
    // An action takes either its tool tip or its menu text. The same action can then get its text
    // from one table and its tool tip from another.
    if (auto* a = qobject_cast<QAction*>(target)) {
        toolTip ? a->setToolTip(text) : a->setText(text);
    } else if (auto* m = qobject_cast<QMenu*>(target)) {
        m->setTitle(text);
    } else if (auto* w = qobject_cast<QWidget*>(target); w && toolTip) {
        w->setToolTip(text);
    } else if (auto* g = qobject_cast<QGroupBox*>(target)) {
        g->setTitle(text);
    } else if (auto* b = qobject_cast<QAbstractButton*>(target)) {
        b->setText(text);
    } else if (auto* l = qobject_cast<QLabel*>(target)) {
        l->setText(text);
    } else if (auto* e = qobject_cast<QLineEdit*>(target)) {
        e->setText(text);
    } else {
        return false;
    }
    return true;
}

// Every row is a tool tip, so the toolbar's controls keep their own captions.
constexpr CaptionRow kMainToolTips[] = {
    {"tbNew", "New", "新建", true},
    {"tbOpen", "Open", "打开", true},
    {"tbSave", "Save", "保存", true},
    {"tbConnect", "Connect To Multimeter", "连接万用表", true},
    {"tbDisConnect", "DisConnect", "断开连接", true},
    {"tbOptions", "Sensor Options", "传感器选项", true},
    {"tbTileHorizontal", "Tile Horizontal", "水平平铺", true},
    {"tbTileVertical", "Tile Vertical", "垂直平铺", true},
    {"tbCasadeWindows", "Casade windows", "层叠窗口", true},
    {"tbHelp", "Help", "帮助", true},
};

// Rows for actions set their menu text and rows for menus set their title, both through
// setCaption. The ampersands mark the mnemonic letter in the English texts only.
constexpr CaptionRow kMainMenus[] = {
    {"mnuFile", "&File", "文件"},
    {"mnuFileNew", "&New Project...", "新建工程..."},
    {"mnuFileOpen", "&Open Project...", "打开工程..."},
    {"mnuFileSave", "&Save Project", "保存工程"},
    {"mnuFileSaveAs", "&Save Project As...", "工程另存为..."},
    {"mnuFileSaveAllProject", "Sav&e All", "全部保存"},
    {"mnuFileCloseAllProjects", "&Close All ", "全部关闭"},
    {"mnuFilePageSetup", "Print Set&up...", "打印设置..."},
    {"mnuFileExit", "E&xit", "退出"},
    {"mnuView", "&View", "视图"},
    {"mnuViewToolbar", "&Toolbar", "工具栏"},
    {"mnuViewStatusBar", "Status &Bar", "状态栏"},
    {"mnuViewProjectWindow", "&Project Window", "工程窗口"},
    {"mnuSettings", "&Settings", "设置"},
    {"mnuSettingsSensorOption", "Sensor &Option...", "传感器选项..."},
    {"mnuSettingsArithmeticSetting", "Arithmetic &Setting...", "算法设置..."},
    {"mnuSettingsUserDefine", "&User Define...", "用户定义..."},
    {"mnuSettingsIO", "&I/O Settings...", "输入/输出设置..."},
    {"mnuSettingsCommand", "&Command Collection...", "命令集..."},
    {"mnuTools", "&Tools", "工具"},
    {"mnuToolsConnect", "&Connect to Multimeter", "连接万用表"},
    {"mnuToolsDisconnect", "&Disconnect", "断开连接"},
    {"mnuToolsSensorOption", "Sensor &Option...", "传感器选项..."},
    {"mnuToolsEnableSensor", "&Send Project to Instrument...", "发送工程到仪器..."},
    {"mnuLibrary", "&Library", "传感器库"},
    {"mnuWindow", "&Window", "窗口"},
    {"mnuWindowTileHorizontal", "&Horizontal", "水平平铺"},
    {"mnuWindowTileVertical", "&Vertical", "垂直平铺"},
    {"mnuWindowArrangeIcons", "&Arrange Icons", "排列图标"},
    {"mnuWindowCascade", "&Cascade", "层叠"},
    {"mnuHelp", "&Help", "帮助"},
    {"mnuHelpContents", "Contents...", "目录..."},
    {"mnuHelpAbout", "&About...", "关于..."},
    {"mnuHelpLanguage", "&Language", "语言"},
    {"mnuHelpLang_Chinese", "&Chinese", "中文"},
    {"mnuHelpLang_English", "&English", "英文"},
    // The reference-data menu of the project windows.
    {"mnuPopEditDataAdd", "Add...", "添加..."},
    {"mnuPopEditDataChange", "Modify...", "修改..."},
    {"mnuPopEditDataDelete", "Delete", "删除"},
    {"mnuPopEditDataDeleteAll", "Delete All", "全部删除"},
    {"mnuPopEditDataApply", "Apply", "应用"},
    {"mnuPopEditDataExport", "Export", "导出"},
};

// The row with an empty name becomes the pane's window title rather than a control's text.
constexpr CaptionRow kProjectSheet[] = {
    {"", "Project", "工程"},
    {"mnuNewProject", "&New Project...", "新建工程..."},
    {"mnuOpenProject", "&Open Project...", "打开工程..."},
    {"mnuSaveProject", "&Save Project", "保存工程"},
    {"mnuSaveProjectAs", "Sa&ve Project As...", "工程另存为..."},
    {"mnuSaveAllProjects", "Save &All Projects", "保存所有工程"},
    {"mnuCloseProject", "&Close Project", "关闭工程"},
    {"mnuCloseAllProjects", "Close All &Projects", "关闭所有工程"},
    {"mnuPop2NewProject", "&New Project...", "新建工程..."},
    {"mnuPop2OpenProject", "&Open Project...", "打开工程..."},
    {"mnuPop2SaveAllProjects", "Save &All Projects", "保存所有工程"},
    {"mnuPop2CloseAllProjects", "Close All &Projects", "关闭所有工程"},
};

// All rows are tool tips. The two speed rows carry the same text in both languages.
constexpr CaptionRow kProjectWindowTips[] = {
    {"RecordAresBtn", "Start", "开始", true},
    {"EndAresBtn", "End", "结束", true},
    {"ReplayAresBtn", "Replay", "回放", true},
    {"PauseAresBtn", "Pause", "暂停", true},
    {"StopAresBtn", "Stop", "停止", true},
    {"LowAresBtn", "/ 2", "/ 2", true},
    {"FastAresBtn", "× 2", "× 2", true},
    {"ColorAresBtn", "Color Setting", "颜色设置", true},
    {"ZoominHAresBtn", "Horizontal Zoomin", "水平放大", true},
    {"ZoomInVAresBtn", "Vertical Zoomin", "垂直放大", true},
    {"ZoomOutHAresBtn", "Horizontal Zoomout", "水平缩小", true},
    {"ZoomOutVAresBtn", "Vertical Zoomout", "垂直缩小", true},
    {"ImportAresBtn", "Import", "导入", true},
    {"ExportAresBtn", "Export", "导出", true},
    {"RedoAresBtn", "Redo", "重做", true},
    {"UndoAresBtn", "Undo", "撤销", true},
};

// There is no title row here: the title depends on whether the dialog is adding or modifying, so
// LoadLanguageEditData writes it separately through ShowTitle. Each radio button is addressed by
// its group's name followed by its index in the group.
constexpr CaptionRow kEditData[] = {
    {"NOLal", "NO.", "序号"},
    {"VolLab", "Input", "输入"},
    {"TemperatureLab", "Output", "输出"},
    {"SegmentLab", "Segment dot? ", "分段点? "},
    {"MathLab", "Arithmetic", "算法"},
    {"SegmentOpt0", "Yes", "是"},
    {"SegmentOpt1", "No", "否"},
    {"MathOpt0", "Line", "线性"},
    {"MathOpt1", "Least", "最小二乘"},
    {"OkCmd", "OK", "确定"},
    {"CancelCmd", "Cancel", "取消"},
};

// "Txtname" is a line edit, so its row fills the box with the prompt text as its content.
constexpr CaptionRow kSensorProperty[] = {
    {"", "Sensor Property", "传感器属性"},
    {"LabName", "Sensor name", "传感器名称"},
    {"Txtname", "<Input sensor name here>", "<在此输入传感器名称>"},
    {"LabType", "Sensor type", "传感器类型"},
    {"LabOutUnit", "Output unit", "输出单位"},
    {"LabInUnit", "Input unit", "输入单位"},
    {"LabelSubType", "SubType", "子类型"},
    {"LabelParameter", "R0", "R0"},
    {"Labela", "ALPHA", "温度系数"},
    {"ComdCancel", "Cancel", "取消"},
    {"ComdEnter", "Done", "完成"},
    {"OptDefault", "Default", "默认"},
    {"OptUser", "User define", "用户定义"},
    {"LabelbThermocouple", "Thermocouple? ", "热电偶? "},
    {"OptYes", "Yes", "是"},
    {"OptNo", "No", "否"},
};

// The three colour tables share their button and frame rows and differ only in the dot frames.
constexpr CaptionRow kRefPicColor[] = {
    {"", "Color Setting", "颜色设置"},
    {"GridFrame", "Grid Color", "网格颜色"},
    {"AbscissaFrame", "Abscissa Color", "横坐标颜色"},
    {"OrdinateFrame", "Ordinate Color", "纵坐标颜色"},
    {"SegmentFrame", "Segment Dot Color", "分段点颜色"},
    {"LineDotFrame", "Line Dot Color", "线性点颜色"},
    {"LeastDotFrame", "Least Dot Color", "最小二乘点颜色"},
    {"ComCancel", "Cancel", "取消"},
    {"ComOK", "OK", "确定"},
    {"ComApply", "Apply", "应用"},
};

constexpr CaptionRow kWave1Color[] = {
    {"", "Color Setting", "颜色设置"},
    {"GridFrame", "Grid Color", "网格颜色"},
    {"AbscissaFrame", "Abscissa Color", "横坐标颜色"},
    {"OrdinateFrame", "Ordinate Color", "纵坐标颜色"},
    {"DotFrame", "Dot Color", "点颜色"},
    {"ComCancel", "Cancel", "取消"},
    {"ComOK", "OK", "确定"},
    {"ComApply", "Apply", "应用"},
};

constexpr CaptionRow kWave2Color[] = {
    {"", "Color Setting", "颜色设置"},
    {"GridFrame", "Grid Color", "网格颜色"},
    {"AbscissaFrame", "Abscissa Color", "横坐标颜色"},
    {"OrdinateFrame", "Ordinate Color", "纵坐标颜色"},
    {"DotFrame", "Measure Dot Color", "测量点颜色"},
    {"ComCancel", "Cancel", "取消"},
    {"ComOK", "OK", "确定"},
    {"ComApply", "Apply", "应用"},
};

constexpr CaptionRow kSendProj[] = {
    {"", "Send Project", "发送工程"},
    {"InforFrame", "Information", "信息"},
    {"LabLenTitle", "Data Length", "数据长度"},
    {"LabNameTitle", "Sensor Name", "传感器名称"},
    {"LabTypeTitle", "Sensor Type", "传感器类型"},
    {"LabUnitTitle", "Sensor Unit", "传感器单位"},
    {"ComCancel", "Cancel", "取消"},
    {"ComSend", "Send", "发送"},
};

}  // namespace

// Any value other than 1 gives the Chinese text. ApplyCaptions rejects values other than 0 and 1
// before calling this, so at that point only 0 reaches the Chinese branch. The tables hold UTF-8
// literals, which fromUtf8 decodes into the Chinese characters.
QString CaptionText(const char* english, const char* chinese, int language) {
    return QString::fromUtf8(language == 1 ? english : chinese);
}

// Rows are applied in table order. If two rows address the same control and kind of text, the
// later row wins.
QStringList ApplyCaptions(QObject& window, std::span<const CaptionRow> rows, int language) {
    QStringList missing;
    // An unknown language writes nothing and also reports no row as missing, so the caller cannot
    // tell it apart from a fully matched table.
    if (language != 0 && language != 1) return missing;
    for (const CaptionRow& row : rows) {
        const QString text = CaptionText(row.english, row.chinese, language);
        const QString name = QString::fromUtf8(row.control);
        // An empty control name means the window's own title.
        if (name.isEmpty()) {
            // If the window is not a QWidget the title row is dropped silently. It is not added to
            // the missing list.
            if (auto* w = qobject_cast<QWidget*>(&window)) w->setWindowTitle(text);
            continue;
        }
        // findChild searches every descendant, not only direct children, and returns the first
        // object with this name. Two controls sharing a name therefore leave the second one
        // untouched.
        QObject* target = window.findChild<QObject*>(name);
        // A row counts as missing both when no control has the name and when the control's type is
        // one setCaption does not handle.
        if (!target || !setCaption(target, text, row.toolTip)) missing.push_back(name);
    }
    return missing;
}

// Each accessor views a namespace-scope constexpr array. The span stays valid for the whole run
// and never copies the rows.
std::span<const CaptionRow> MainToolTipCaptions() {
    return kMainToolTips;
}
std::span<const CaptionRow> MainMenuCaptions() {
    return kMainMenus;
}
std::span<const CaptionRow> ProjectSheetCaptions() {
    return kProjectSheet;
}
std::span<const CaptionRow> ProjectWindowToolTips() {
    return kProjectWindowTips;
}
std::span<const CaptionRow> EditDataCaptions() {
    return kEditData;
}
std::span<const CaptionRow> SensorPropertyCaptions() {
    return kSensorProperty;
}
std::span<const CaptionRow> RefPicColorCaptions() {
    return kRefPicColor;
}
std::span<const CaptionRow> Wave1ColorCaptions() {
    return kWave1Color;
}
std::span<const CaptionRow> Wave2ColorCaptions() {
    return kWave2Color;
}
std::span<const CaptionRow> SendProjCaptions() {
    return kSendProj;
}

// The list of missing rows is discarded in every procedure here. Only ApplyCaptions' direct
// callers, such as tests, see it.
void LoadLanguageSendProj(SendProjFrm& form, int language) {
    ApplyCaptions(form, kSendProj, language);
}

void LoadLanguageEditData(EditDataFrm& form, int language) {
    ApplyCaptions(form, kEditData, language);
    // Called after the table so the mode-dependent title is written together with the captions for
    // the same language.
    form.ShowTitle(language);
}

void LoadLanguageSensorProperty(SensorPropertyFrm& form, int language) {
    ApplyCaptions(form, kSensorProperty, language);
}

void LoadLanguageRefPicColor(QWidget& form, int language) {
    ApplyCaptions(form, kRefPicColor, language);
}

void LoadLanguageWave1Color(QWidget& form, int language) {
    ApplyCaptions(form, kWave1Color, language);
}

void LoadLanguageWave2Color(QWidget& form, int language) {
    ApplyCaptions(form, kWave2Color, language);
}
