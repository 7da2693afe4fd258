#include "logger/ui/RegeditModule.h"

#include "logger/core/DataDefine.h"
#include "logger/core/DeviceChoiceFrm.h"
#include "logger/core/MainModule.h"
#include "logger/tasks/BaseFrm.h"
#include "logger/tasks/EditTskFrm.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>

void SetMainMenuCaptions() {}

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
