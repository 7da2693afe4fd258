// Captions of Tallowprobe's windows in Chinese and English.

#include "sensor/windows/LoadLanguageCode.h"

#include "logger/core/DeviceChoiceFrm.h"
#include "sensor/link/MainFrm.h"
#include "sensor/link/SendProjFrm.h"
#include "sensor/model/CodeModule.h"
#include "sensor/model/StringFunction.h"
#include "sensor/windows/ProjectSheetFrm.h"
#include "sensor/windows/SensorProjFrm.h"

#include <QAction>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidgetItem>

namespace {

struct Caption {
    const char* english;
    const char* chinese;
    QString text(bool inEnglish) const { return QString::fromUtf8(inEnglish ? english : chinese); }
};

}  // namespace

void MainFrm::LoadLanguageMain(int language) {
    if (language != 0 && language != 1) return;
    const bool en = language == 1;
    const auto menu = [en](QMenu* m, Caption c) { m->setTitle(c.text(en)); };
    const auto item = [en](QAction* a, Caption c) { a->setText(c.text(en)); };
    menu(mnuFile, {"&File", "文件(&F)"});
    item(mnuFileNew, {"&New", "新建(&N)"});
    item(mnuFileOpen, {"&Open...", "打开(&O)..."});
    item(mnuFileSave, {"&Save", "保存(&S)"});
    item(mnuFileSaveAs, {"Save &As...", "另存为(&A)..."});
    item(mnuFileSaveAllProject, {"Save A&ll Projects", "保存所有工程(&L)"});
    item(mnuFileCloseAllProjects, {"&Close All Projects", "关闭所有工程(&C)"});
    item(mnuFilePageSetup, {"Print Set&up...", "打印设置(&U)..."});
    item(mnuFileExit, {"E&xit", "退出(&X)"});
    menu(mnuView, {"&View", "视图(&V)"});
    item(mnuViewToolbar, {"&Toolbar", "工具栏(&T)"});
    item(mnuViewStatusBar, {"Status &Bar", "状态栏(&B)"});
    item(mnuViewProjectWindow, {"&Project Window", "工程窗口(&P)"});
    menu(mnuSettings, {"&Settings", "设置(&S)"});
    item(mnuSettingsSensorOption, {"Sensor &Option", "传感器选项(&O)"});
    menu(mnuTools, {"&Tools", "工具(&T)"});
    item(mnuToolsConnect, {"&Connect to Multimeter", "连接万用表(&C)"});
    item(mnuToolsDisconnect, {"&Disconnect", "断开连接(&D)"});
    item(mnuToolsSensorOption, {"Sensor &Option", "传感器选项(&O)"});
    item(mnuToolsEnableSensor, {"Send Project to &Instrument", "发送工程到仪器(&I)"});
    menu(mnuWindow, {"&Window", "窗口(&W)"});
    item(mnuWindowCascade, {"&Cascade", "层叠(&C)"});
    item(mnuWindowTileHorizontal, {"Tile &Horizontal", "水平平铺(&H)"});
    item(mnuWindowTileVertical, {"Tile &Vertical", "垂直平铺(&V)"});
    item(mnuWindowArrangeIcons, {"&Arrange Icons", "排列图标(&A)"});
    menu(mnuHelp, {"&Help", "帮助(&H)"});
    item(mnuHelpContents, {"&Contents", "目录(&C)"});
    item(mnuHelpAbout, {"&About...", "关于(&A)..."});
    menu(mnuHelpLanguage, {"&Language", "语言(&L)"});
    item(mnuHelpLang_Chinese, {"&Chinese", "中文(&C)"});
    item(mnuHelpLang_English, {"&English", "英文(&E)"});
    item(mnuPopEditDataApply, {"Apply", "应用"});

    const std::pair<const char*, Caption> tips[] = {
        {"New", {"New project", "新建工程"}},
        {"Open", {"Open project", "打开工程"}},
        {"Save", {"Save project", "保存工程"}},
        {"Connect", {"Connect", "连接"}},
        {"DisConnect", {"Disconnect", "断开连接"}},
        {"Options", {"Sensor option", "传感器选项"}},
        {"TileHorizontal", {"Tile horizontal", "水平平铺"}},
        {"TileVertical", {"Tile vertical", "垂直平铺"}},
        {"CasadeWindows", {"Cascade windows", "层叠窗口"}},
        {"Help", {"Help", "帮助"}},
    };
    for (const auto& [key, tip] : tips) {
        QAction* button = ToolButton(QLatin1String(key));
        button->setToolTip(tip.text(en));
        button->setText(tip.text(en));
    }

    g_ProjectGroupText = Caption{"Project Group", "工程组"}.text(en);
    g_RefCurveTitle = Caption{"Reference Curve", "参考曲线"}.text(en);
    g_EditDataTitle = Caption{"Edit Data", "编辑数据"}.text(en);
    g_MeasureCurveTitle = Caption{"Measure Curve", "测量曲线"}.text(en);
    ProjectSheet->setWindowTitle(Caption{"Project", "工程"}.text(en));
    if (QTreeWidgetItem* root = ProjectSheet->Node(1)) root->setText(0, g_ProjectGroupText);
    for (int slot = 0; slot < MaxProjects; ++slot) {
        if (!g_ProjectUsed[slot]) continue;
        const QString* titles[] = {&g_RefCurveTitle, &g_EditDataTitle, &g_MeasureCurveTitle};
        for (int page = 1; page <= 3; ++page) {
            if (QTreeWidgetItem* node = ProjectSheet->Node(g_ProjInfo[slot].FirstNode + page))
                node->setText(0, *titles[page - 1]);
        }
        if (SensorProjFrm* form = g_ProjectForms[slot]) {
            for (int page = 0; page < 3; ++page)
                form->TabStrip->setTabText(page, *titles[page]);
            form->LoadPlotCaptions(language);
        }
    }

    DeviceChoice->LabelInfo->setText(
        Caption{"Please choice a device.", "请选择一个设备。"}.text(en));
    DeviceChoice->BtOk->setText(Caption{"OK", "确定"}.text(en));
    RefreshRefLists();
    HelpFile =
        QCoreApplication::applicationDirPath() +
        (en ? QStringLiteral("/Tallowprobe Help_EN.chm") : QStringLiteral("/Tallowprobe Help.chm"));
}

void LoadLanguageSendProj(SendProjFrm& f, int language) {
    if (language != 0 && language != 1) return;
    const bool en = language == 1;
    f.setWindowTitle(Caption{"Send Project", "发送工程"}.text(en));
    f.InforFrame->setTitle(Caption{"Information", "信息"}.text(en));
    f.LabLenTitle->setText(Caption{"Data Length", "数据长度"}.text(en));
    f.LabNameTitle->setText(Caption{"Sensor Name", "传感器名称"}.text(en));
    f.LabTypeTitle->setText(Caption{"Sensor Type", "传感器类型"}.text(en));
    f.LabUnitTitle->setText(Caption{"Sensor Unit", "传感器单位"}.text(en));
    f.ComCancel->setText(Caption{"Cancel", "取消"}.text(en));
    f.ComSend->setText(Caption{"Send", "发送"}.text(en));
}
