// Both programs' libraries linked whole into one program: a global name defined in both would
// fail the link, or quietly take one program's meaning where the other's was meant.

#include "logger/ui/DataLogLists.h"
#include "sensor/model/StringFunction.h"

#include <gtest/gtest.h>

namespace {

TEST(BothPrograms, EachReadsANumberItsOwnWay) {
    // The logger's entry boxes take decimal numbers only; the sensor program also reads "&H".
    EXPECT_EQ(LeadingDecimalNumber(QStringLiteral("&H10")), 0);
    EXPECT_EQ(LeadingNumberWithRadix(QStringLiteral("&H10")), 16);
    EXPECT_EQ(LeadingDecimalNumber(QStringLiteral("2.5E1 V")), 25);
    EXPECT_EQ(LeadingNumberWithRadix(QStringLiteral("2.5E1 V")), 25);
}

}  // namespace
