/*
 * Tests three rule functions for reference points, each by running a table of cases and labelling
 * any failure with its input. CheckValueText judges a typed value text. WithinInputLimit tells
 * whether a value is within the input limit for a model, sensor type and unit. CheckStoredRows
 * checks chosen rows of a RefTable for range, duplicates and the limit, and names the row that
 * fails.
 */
#include "sensor/windows/RefPointRules.h"

#include <gtest/gtest.h>

namespace {

TEST(RefPointRules, ValueTextsAreJudgedAsTheyWouldStand) {
    // Partial entries such as an empty text or a lone minus pass. A magnitude passes from 1E-9 up
    // to 1.2E8, and a text passes at up to 12 characters.
    const std::pair<const char*, ValueTextFault> cases[] = {
        {"", ValueTextFault::None},
        {"-", ValueTextFault::None},
        {"-0", ValueTextFault::None},
        {"0.000000001", ValueTextFault::None},       // 1E-9
        {"120000000", ValueTextFault::None},         // 1.2E8
        {"999999999", ValueTextFault::Exceeded},     // nine nines
        {"0.0000000001", ValueTextFault::Exceeded},  // 1E-10
        {"120000001", ValueTextFault::None},         // equal to 1.2E8 in single precision
        {"120000020", ValueTextFault::Exceeded},
        {"1.2.3", ValueTextFault::SecondPoint},
        {"1e5", ValueTextFault::NotAllowed},
        {"12 ", ValueTextFault::NotAllowed},
        {"1234567.8901", ValueTextFault::None},  // 12 characters
        {"1234567.89012", ValueTextFault::TooLong},
    };
    // Streaming the text into the expectation names the failing case.
    for (const auto& [text, fault] : cases)
        EXPECT_EQ(CheckValueText(QString::fromUtf8(text)), fault) << text;
}

// One limit case: the model, sensor type and unit text passed in, the value, and whether it is
// expected to be within the limit.
struct LimitCase {
    int model;
    std::int32_t type;
    const char* unit;
    double x;
    bool within;
};

// The limit is 220 mA, inclusive, and holds for either sign: -0.23 A is -230 mA, so it fails.
// 220000 uA converts to 220 mA and passes. "MA" is not read as mA, so no limit applies to it.
TEST(RefPointRules, OnlyDcCurrentOnTheQt7768HasAnInputLimit) {
    const LimitCase cases[] = {
        {ModelQT7768, SensorDCI, "mA", 220, true},
        {ModelQT7768, SensorDCI, "mA", 220.000001, false},
        {ModelQT7768, SensorDCI, "A", -0.23, false},
        {ModelQT7768, SensorDCI, "uA", 220000, true},
        {ModelQT7768, SensorDCI, "MA", 1e6, true},  // case matters
        {ModelQT7768, SensorDCV, "mV", 1e6, true},
        {ModelQT7758, SensorDCI, "mA", 1e6, true},
        {ModelOther, SensorDCI, "mA", 1e6, true},
    };
    for (const LimitCase& c : cases)
        EXPECT_EQ(WithinInputLimit(c.x, c.model, c.type, QString::fromUtf8(c.unit)), c.within)
            << c.model << " " << c.unit << " " << c.x;
}

// One table is reused, and row 4 is rewritten between checks. Only rows named in the set are
// judged, which is why row 3 never fails.
TEST(RefPointRules, StoredRowsAreCheckedForRangeDuplicatesAndTheLimit) {
    RefTable t{};
    const auto set = [&](int r, double x, double y) {
        t[r].Used = true;
        t[r].X = x;
        t[r].Y = y;
    };
    set(1, 0, 0);
    set(2, 100, 5);
    set(3, 1e12, 5);  // an old row out of range is not the editor's to judge
    // The default model, with DCI and mA, is the one combination that carries the 220 mA limit.
    const auto check = [&](std::set<int> rows, int model = ModelQT7768) {
        return CheckStoredRows(t, rows, model, SensorDCI, QStringLiteral("mA"));
    };
    EXPECT_EQ(check({1, 2}).fault, RowFault::None);
    set(4, 150, 1e9);
    // Row 2 is within range, so the fault is reported against row 4, whose Y of 1E9 is out of
    // range.
    EXPECT_EQ(check({2, 4}).row, 4);
    EXPECT_EQ(check({2, 4}).fault, RowFault::Exceeded);
    set(4, 100, 7);
    // X 100 repeats row 2's X, and row 2 counts even though only row 4 is being checked.
    EXPECT_EQ(check({4}).fault, RowFault::Duplicate);
    set(4, 230, 7);
    // 230 mA is over the limit on the QT7768, while the QT7758 has no limit.
    EXPECT_EQ(check({4}).fault, RowFault::OverLimit);
    EXPECT_EQ(check({4}, ModelQT7758).fault, RowFault::None);
    // An unused row is not judged at all.
    t[4].Used = false;
    EXPECT_EQ(check({4}).fault, RowFault::None);
}

}  // namespace
