/*
 * Checks that SetDeviceChoiceFrmCaptions rewrites a device chooser's label, OK button and title
 * for the language index it is given: 1 gives the English texts and 0 the Chinese ones, and a
 * later call replaces the earlier texts.
 */
#include "platform/ui/DeviceChoiceFrm.h"

#include "logger/core/DataDefine.h"
#include "logger/ui/RegeditModule.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

namespace {

TEST(DeviceChoiceFrm, CaptionsFollowTheLanguage) {
    DeviceChoiceFrm chooser;
    LanguageIndex = 1;
    SetDeviceChoiceFrmCaptions(chooser, LanguageIndex);
    EXPECT_EQ(chooser.LabelInfo->text(), "Please choice a device.");
    EXPECT_EQ(chooser.BtOk->text(), "OK");
    LanguageIndex = 0;
    SetDeviceChoiceFrmCaptions(chooser, LanguageIndex);
    EXPECT_EQ(chooser.LabelInfo->text(), QStringLiteral("请选择一个设备。"));
    EXPECT_EQ(chooser.BtOk->text(), QStringLiteral("确定"));
    EXPECT_EQ(chooser.windowTitle(), QStringLiteral("选择设备"));
}

}  // namespace
