#include "logger/ui/RegeditModule.h"

#include "logger/core/DeviceChoiceFrm.h"
#include "logger/core/MainModule.h"

#include <QLabel>
#include <QPushButton>

void SetMainMenuCaptions() {}

void SetDeviceChoiceFrmCaptions(DeviceChoiceFrm& form) {
    form.LabelInfo->setText(LanguageText(QStringLiteral("请选择一个设备。"),
                                         QStringLiteral("Please choice a device.")));
    form.BtOk->setText(LanguageText(QStringLiteral("确定"), QStringLiteral("OK")));
}
