/*
 * Drives the device chooser dialog directly: closing it gives a rejected result and an empty
 * choice, and clicking OK accepts it and reports the selected list entry.
 */
#include "platform/ui/DeviceChoiceFrm.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>

namespace {

TEST(DeviceChoiceFrm, OkTakesTheSelectedNameAndTheCloseBoxNone) {
    DeviceChoiceFrm chooser;
    chooser.CbDeviceList->addItems({"USB0::A::QT1::INSTR", "USB0::B::QT2::INSTR"});
    chooser.CbDeviceList->setCurrentIndex(1);
    chooser.show();  // activation selects the first entry
    EXPECT_EQ(chooser.CbDeviceList->currentIndex(), 0);
    chooser.close();
    EXPECT_EQ(chooser.result(), QDialog::Rejected);
    EXPECT_TRUE(chooser.Choice().isEmpty());

    // Set again because showing the dialog put the list back on its first entry.
    chooser.CbDeviceList->setCurrentIndex(1);
    chooser.BtOk->click();
    EXPECT_EQ(chooser.result(), QDialog::Accepted);
    EXPECT_EQ(chooser.Choice(), "USB0::B::QT2::INSTR");
}

}  // namespace
