#include "logger/ui/RegeditModule.h"

#include "logger/core/DataDefine.h"
#include "logger/core/DeviceChoiceFrm.h"
#include "logger/core/MainModule.h"
#include "logger/core/frmMain.h"
#include "logger/tasks/BaseFrm.h"
#include "logger/tasks/EditTskFrm.h"
#include "logger/ui/ConfigureFrm.h"
#include "logger/ui/DataLogFrm.h"
#include "logger/ui/FolderBrowserFrm.h"
#include "logger/ui/ProjectFrm.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabBar>

namespace {

bool KnownLanguage() {
    return LanguageIndex == 0 || LanguageIndex == 1;
}

// One caption in both languages.
struct Caption {
    const char* chinese;
    const char* english;

    QString text(std::uint8_t language) const {
        return QString::fromUtf8(language == 1 ? english : chinese);
    }
    QString text() const { return text(LanguageIndex); }
};

// The language the texts of the procedure being run are set in.
std::uint8_t captionLanguage = 1;

template <typename Control>
void Set(Control* control, const Caption& caption) {
    if (control) control->setText(caption.text(captionLanguage));
}

void SetTitle(QGroupBox* frame, const Caption& caption) {
    if (frame) frame->setTitle(caption.text(captionLanguage));
}

// Runs a window's caption procedure on the loaded window in the chosen language.
template <typename Form>
void CaptionLoaded(void (*procedure)(Form&, std::uint8_t)) {
    if (Form* form = Form::Loaded(); form && KnownLanguage()) procedure(*form, LanguageIndex);
}

constexpr Caption kOk = {"确定", "Ok"};
constexpr Caption kCancel = {"取消", "Cancel"};
constexpr Caption kHour = {"时", "Hour"};
constexpr Caption kMinute = {"分", "Minute"};
constexpr Caption kSecond = {"秒", "Second"};
constexpr Caption kInterval = {"间隔", "Interval"};
constexpr Caption kTimerSaveFrame = {"保存模式", "TimerSave"};
constexpr Caption kTimerSave = {"定时保存", "TimerSave"};
constexpr Caption kCommonSave = {"普通保存", "CommonSave"};
constexpr Caption kPressButton = {"按键", "Press Button"};
constexpr Caption kTimer = {"定时", "Timer"};
constexpr Caption kExecuteRules = {"执行规则", "Execute Rules"};
constexpr Caption kExecRules[] = {{"每次触发执行一个项目", "Execute one Item per trigger"},
                                  {"每次触发执行一组", "Execute one Group per trigger"},
                                  {"每次触发执行全部项目", "Execute whole Items per trigger"}};

}  // namespace

void SetMainMenuCaptions() {
    if (!KnownLanguage() || !MainWindow) return;
    const std::pair<const char*, Caption> items[] = {
        {"mnuFile", {"文件(&F)", "&File"}},
        {"mnuFileNew", {"新建工程(&N)", "&New Project"}},
        {"mnuFileOpen", {"打开(&O)...", "&Open..."}},
        {"mnuFileSaveAs", {"工程另存为(&P)...", "Save &Project As..."}},
        {"mnuFileSave", {"保存工程(&S)", "&Save Project"}},
    };
    for (const auto& [name, caption] : items) {
        if (auto* menu = MainWindow->findChild<QMenu*>(QString::fromLatin1(name)))
            menu->setTitle(caption.text());
        else if (auto* item = MainWindow->findChild<QAction*>(QString::fromLatin1(name)))
            item->setText(caption.text());
    }
}

namespace {

QString Text(const char* chinese, const char* english) {
    return LanguageText(QString::fromUtf8(chinese), QString::fromLatin1(english));
}

}  // namespace

void SetBaseFrmCaptions(BaseFrm& form) {
    if (BaseFrmLoaded == FlagFalse || LanguageIndex > 1) return;
    form.ConfigureButton->setText(Text("配置", "Configure"));
    form.AddTskButton->setText(Text("添加", "Add"));
    form.InsertTskButton->setText(Text("插入", "Insert"));
    form.DelTskButton->setText(Text("删除", "Delete"));
    form.EditTskButton->setText(Text("编辑", "Edit"));
    form.updownbutton[0]->setText(Text("上移", "Up"));
    form.updownbutton[1]->setText(Text("下移", "Down"));
    const QString tabs[] = {Text("自动", "AUTO"), Text("手动", "MANUAL"), Text("外触发", "EXT"),
                            Text("定时", "TIMER")};
    // Retitled in place, so the tab shown, its list and CurrentKind stay together.
    QTabBar* strip = form.TaskTabStrip;
    const bool quiet = strip->blockSignals(true);
    if (strip->count() != 4) {
        while (strip->count() > 0)
            strip->removeTab(0);
        for (const QString& tab : tabs)
            strip->addTab(tab);
        strip->setCurrentIndex(0);
    }
    for (int i = 0; i < 4; ++i)
        strip->setTabText(i, tabs[i]);
    strip->blockSignals(quiet);
    // Captions of the other language can be wider: lay the strip and the buttons out again.
    form.Form_Resize();
}

void SetBaseFrmCaptions() {
    if (BaseFrm* form = BaseFrm::Loaded()) SetBaseFrmCaptions(*form);
}

void SetEditTskFrmCaptions(EditTskFrm& form) {
    if (LanguageIndex > 1) return;
    const QString functions[] = {Text("通道号", "Channel No"), Text("测量功能", "Measure"),
                                 Text("量程", "Range"), Text("分辨率", "Resolution"),
                                 Text("触发方式", "Trigger")};
    for (int i = 0; i < 5; ++i)
        form.Function_Label[i]->setText(functions[i]);
    for (int k = 0; k < 4; ++k)
        form.AdvancedFrame[k]->setTitle(Text("高级设置", "Advanced"));
    form.LastIntervalLabel->setText(Text("项目间隔", "LastInterval"));
    for (int k = 0; k < 4; ++k) {
        form.counterlabel[k]->setText(Text("采样次数", "SampleCount"));
        form.Interval_Label[k]->setText(Text("采样间隔", "SampleInterval"));
        form.AlarmFrame[k]->setTitle(Text("报警", "Alarm"));
        form.Alarm_UpLabel[k]->setText(Text("上限", "High Limit"));
        form.Alarm_DnLabel[k]->setText(Text("下限", "Low Limit"));
        form.Alarm_UpOption2[k]->setText(Text("无", "None"));
        form.Alarm_DnOption2[k]->setText(Text("无", "None"));
    }
    for (int k : {1, 2})
        form.GroupNum_Label[k]->setText(Text("组号", "Group No"));
    form.startTimeLabel->setText(Text("开始时间", "Start Time"));
    form.ContinueButton->setText(Text("继续", "Continue"));
    form.TskDoneButton->setText(Text("完成", "Done"));
    form.TskCancelButton->setText(Text("取消", "Cancel"));
}

void SetEditTskFrmCaptions() {
    if (EditTskFrm* form = EditTskFrm::Loaded()) SetEditTskFrmCaptions(*form);
}

void SetDeviceChoiceFrmCaptions(DeviceChoiceFrm& form) {
    form.LabelInfo->setText(LanguageText(QStringLiteral("请选择一个设备。"),
                                         QStringLiteral("Please choice a device.")));
    form.BtOk->setText(LanguageText(QStringLiteral("确定"), QStringLiteral("OK")));
}

void SetProjectFrmCaptions() {
    CaptionLoaded(&SetProjectFrmCaptions);
}

void SetProjectFrmCaptions(ProjectFrm& target, std::uint8_t language) {
    ProjectFrm* form = &target;
    captionLanguage = language;
    Set(form->WorkDirectory_Label,
        {"本工程的工作目录：", "The working directory for this project:"});
    Set(form->ProjectName_Label, {"本工程的名称：", "The name of this project:"});
    Set(form->ProjectMode_Label, {"本工程的模式", "The mode of this project"});
    Set(form->ProjectModeOption[0], {"高速采集", "Datalog"});
    Set(form->ProjectModeOption[1], {"扫描", "Scan"});
    Set(form->FinishButton, {"完成", "Finish"});
    Set(form->CancelButton, kCancel);
}

void SetFolderBrowserFrmCaptions() {
    CaptionLoaded(&SetFolderBrowserFrmCaptions);
}

void SetFolderBrowserFrmCaptions(FolderBrowserFrm& target, std::uint8_t language) {
    FolderBrowserFrm* form = &target;
    captionLanguage = language;
    Set(form->Command1[0], kOk);
    Set(form->Command1[1], kCancel);
}

void SetDataLogFrmCaptions() {
    CaptionLoaded(&SetDataLogFrmCaptions);
}

void SetDataLogFrmCaptions(DataLogFrm& target, std::uint8_t language) {
    DataLogFrm* form = &target;
    captionLanguage = language;
    SetTitle(form->ConfigureFrame[0], {"功能", "Function"});
    const Caption functionLabels[] = {
        {"通道号", "Channel No"}, {"测量", "Measure"}, {"量程", "Range"}, {"速率", "Rate"}};
    for (int i = 0; i < 4; ++i)
        Set(form->Function_Label[i], functionLabels[i]);
    SetTitle(form->ConfigureFrame[1], {"模式", "Mode"});
    SetTitle(form->Mode_Frame[0], {"启动", "Start"});
    SetTitle(form->Mode_Frame[1], {"停止", "Stop"});
    Set(form->DataLogStartOption[0], kPressButton);
    Set(form->DataLogStartOption[1], {"外部触发", "External"});
    Set(form->Delay_Label, {"延时", "Delay"});
    Set(form->DataLogEndOption[0], kTimer);
    Set(form->DataLogEndOption[1], {"记录数", "Records"});
    Set(form->DataLogEndOption[2], {"无限", "Infinite"});
    SetTitle(form->TimerSave, kTimerSaveFrame);
    Set(form->CommonSaveOption, kCommonSave);
    Set(form->TimerSaveOption, kTimerSave);
    Set(form->HLabel, kHour);
    Set(form->MLabel, kMinute);
    Set(form->SLabel, kSecond);
    Set(form->Lable1, kInterval);
    Set(form->OkButton, kOk);
    Set(form->CancelButton, kCancel);
}

void SetConfigureFrmCaptions() {
    CaptionLoaded(&SetConfigureFrmCaptions);
}

void SetConfigureFrmCaptions(ConfigureFrm& target, std::uint8_t language) {
    ConfigureFrm* form = &target;
    captionLanguage = language;
    // The title reads "Configure" in both languages.
    form->setWindowTitle(QStringLiteral("Configure"));
    const Caption tables[] = {
        {"自动表", "Auto Table"}, {"手动表", "Manual Table"}, {"外触发表", "Ext Table"}};
    const Caption autoFrames[] = {{"启动模式", "Start Mode"},
                                  {"停止模式", "Stop Mode"},
                                  {"表循环间隔", "Table Loop Interval"}};
    for (int i = 0; i < 3; ++i) {
        SetTitle(form->ConfigureFrame[i], tables[i]);
        SetTitle(form->Auto_SubFrame[i], autoFrames[i]);
    }
    Set(form->AutoStartOption[0], kPressButton);
    Set(form->AutoStartOption[1], kTimer);
    Set(form->AutoEndOption[1], kTimer);
    Set(form->AutoEndOption[2], {"循环", "Loop"});
    Set(form->Times_Label, {"次", "times"});
    const Caption units[] = {{"时", "Hours"}, {"分", "Minutes"}, {"秒", "Seconds"}};
    for (int i = 0; i < 3; ++i)
        Set(form->Label4[i], units[i]);
    Set(form->Manual_Label, kExecuteRules);
    Set(form->Ext_Label, kExecuteRules);
    for (int i = 0; i < 3; ++i) {
        Set(form->ManualOption[i], kExecRules[i]);
        Set(form->ExtOption[i], kExecRules[i]);
    }
    SetTitle(form->TimerSave, kTimerSaveFrame);
    Set(form->CommonSaveOption, kCommonSave);
    Set(form->TimerSaveOption, kTimerSave);
    Set(form->HLabel, kHour);
    Set(form->MLabel, kMinute);
    Set(form->SLabel, kSecond);
    Set(form->OkButton, kOk);
    Set(form->CancelButton, kCancel);
    Set(form->Label1, kInterval);

    QComboBox* edges = form->ExtTriggerCombo;
    const QSignalBlocker block(edges);
    const int selected = edges->currentIndex();
    edges->clear();
    edges->addItem(Caption{"上升沿", "Rise Edge"}.text(language));
    edges->addItem(Caption{"下降沿", "Fall Edge"}.text(language));
    edges->setCurrentIndex(selected);
}
