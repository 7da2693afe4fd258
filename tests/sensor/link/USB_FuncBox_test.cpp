/*
 * Checks that when the VISA backend lists a meter but refuses to open it with a permission error,
 * connecting shows a message in the current language, keeps the resource name, and leaves both
 * connection flags false.
 */
#include "sensor/link/USB_FuncBox.h"

#include "tests/sensor/link/LinkTestSupport.h"

using platform::ui::Icon;

namespace {

// A meter on the bus that this user may not open.
class LockedMeterBackend final : public platform::visa::Backend {
public:
    ViStatus list(std::vector<std::string>& names) override {
        names = {"USB0::0x5345::0x7758::QT7758-LOCKED::INSTR"};
        return VI_SUCCESS;
    }
    // Open always fails with VI_ERROR_NPERMISSION and hands back no connection.
    ViStatus open(const std::string&, ViUInt32,
                  std::unique_ptr<platform::visa::Connection>& connection) override {
        connection.reset();
        return VI_ERROR_NPERMISSION;
    }
};

using UsbAccess = LinkTest;

TEST_F(UsbAccess, AMeterThisUserMayNotOpenIsListedAndTheFailureSaysWhy) {
    platform::visa::InstallBackend(std::make_unique<LockedMeterBackend>());
    struct Case {
        int lang;
        QString text;
        QString title;
    };
    const Case cases[] = {
        {1, QStringLiteral("The meter was found, but this user may not open its USB device."),
         QStringLiteral("USB Init")},
        {0, QStringLiteral("已找到仪表，但当前用户无权打开它的 USB 设备。"),
         QStringLiteral("USB初始化")},
    };
    // Language 1 gives the English texts and 0 the Chinese ones; each round runs the whole connect
    // path again.
    for (const Case& c : cases) {
        g_CurrentLang = c.lang;
        testenv::Ui().expectBox(c.text);
        main->mnuToolsConnect_Click();
        ASSERT_FALSE(testenv::Ui().boxes().empty());
        EXPECT_EQ(testenv::Ui().boxes().back().title, c.title);
        EXPECT_EQ(testenv::Ui().boxes().back().icon, Icon::Exclamation);
        EXPECT_EQ(g_VisaResource, QStringLiteral("USB0::0x5345::0x7758::QT7758-LOCKED::INSTR"));
        EXPECT_FALSE(g_Connected);
        EXPECT_FALSE(g_Connecting);
    }
}

}  // namespace
