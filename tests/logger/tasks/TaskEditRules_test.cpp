// The editor's rules apart from its widgets: channel and function lists, range and resolution
// lists in both range families, the numbers users type, and the limit check before storing.

#include "logger/tasks/TaskEditRules.h"
#include "logger/core/DataDefine.h"

#include <gtest/gtest.h>

#include <limits>

#include <ostream>

// Lets gtest print a failing QString as quoted text.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

// GetMeasIndexFromCH is expected to give a function's position in the channel's list, and 0 when
// the channel does not list that function, as with DCV on 14, FREQ on 3 and DCI on 5.
TEST(ChannelRules, TheLastFourChannelsMeasureCurrentAndStoredFunctionsFindTheirPlace) {
    EXPECT_EQ(ChannelFunctions(11),
              (std::vector<std::int16_t>{FuncDCV, FuncACV, Func2WR, FuncCAP, FuncDIODE}));
    EXPECT_EQ(ChannelFunctions(12), (std::vector<std::int16_t>{FuncDCI, FuncACI}));
    EXPECT_EQ(GetMeasIndexFromCH(5, FuncCAP), 3);
    EXPECT_EQ(GetMeasIndexFromCH(14, FuncACI), 1);
    EXPECT_EQ(GetMeasIndexFromCH(14, FuncDCV), 0);
    EXPECT_EQ(GetMeasIndexFromCH(3, FuncFREQ), 0);
    EXPECT_EQ(GetMeasIndexFromCH(5, FuncDCI), 0);
    // StringToMeasFunc matches the keyword exactly, so lowercase "acv" and empty text both fall
    // back to FuncDCV rather than failing.
    EXPECT_EQ(StringToMeasFunc("PERIOD"), FuncPERIOD);
    EXPECT_EQ(StringToMeasFunc("acv"), FuncDCV);
    EXPECT_EQ(StringToMeasFunc(""), FuncDCV);
}

// One row per function and range family: positions is the expected length of the range list,
// selected the preselected index and selectedText its caption, and enabled whether the list can be
// changed.
struct RangeCase {
    const char* keyword;
    int rangeSet;
    int positions;
    int selected;
    const char* selectedText;
    bool enabled;
    const char* resolution;  // position 1, "" when the list is left as it is
};

class RangeRules : public testing::TestWithParam<RangeCase> {};

// Every list checked here starts with AUTO, so a selected index of 0 means automatic ranging.
TEST_P(RangeRules, TheListsFollowTheFunctionAndTheRangeFamily) {
    const RangeCase& c = GetParam();
    const std::optional<RangeChoice> choice = RangeChoiceOf(c.keyword, c.rangeSet);
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->ranges.size(), c.positions);
    EXPECT_EQ(choice->ranges.front(), "AUTO");
    EXPECT_EQ(choice->selected, c.selected);
    EXPECT_EQ(choice->ranges.at(c.selected), c.selectedText);
    EXPECT_EQ(choice->enabled, c.enabled);
    // QStringList::value returns an empty string past the end, so a resolution list shorter than
    // two entries compares equal to "".
    EXPECT_EQ(choice->resolutions.value(1), c.resolution);
}

// The family changes both captions and resolutions: DCV preselects position 3 in either family,
// shown as "20V" in family 0 and "40V" in family 1. DIODE keeps AUTO alone with the list disabled.
INSTANTIATE_TEST_SUITE_P(Functions, RangeRules,
                         testing::Values(RangeCase{"DCV", 0, 6, 3, "20V", true, "5 1/2"},
                                         RangeCase{"DCV", 1, 6, 3, "40V", true, "4 3/4"},
                                         RangeCase{"DCI", 0, 6, 2, "20mA", true, "5 1/2"},
                                         RangeCase{"DCI", 1, 6, 2, "20mA", true, "4 1/2"},
                                         RangeCase{"ACI", 1, 5, 1, "20mA", true, "4 1/2"},
                                         RangeCase{"2WR", 0, 8, 0, "AUTO", true, "5 1/2"},
                                         RangeCase{"2WR", 1, 7, 0, "AUTO", true, "4 3/4"},
                                         RangeCase{"CAP", 1, 7, 0, "AUTO", true, "4 3/4"},
                                         RangeCase{"DIODE", 0, 1, 0, "AUTO", false, "5 1/2"},
                                         RangeCase{"FREQ", 1, 6, 3, "20V", true, ""}));

// Resistance in both families and in two- and four-wire form ends at 100Mohm, and family 1 puts
// "400mV" second in the DCV list.
TEST(RangeRulesExtra, ResistanceEndsAtOneHundredMegohmsAndRatioChangesNothing) {
    EXPECT_EQ(RangeChoiceOf("2WR", 0)->ranges.back(), "100Mohm");
    EXPECT_EQ(RangeChoiceOf("4WR", 1)->ranges.back(), "100Mohm");
    EXPECT_EQ(RangeChoiceOf("DCV", 1)->ranges.at(1), "400mV");
    // Keywords are matched case-sensitively: "dcv" gets no choice at all, like RATIO.
    EXPECT_FALSE(RangeChoiceOf("RATIO", 0));
    EXPECT_FALSE(RangeChoiceOf("dcv", 0));
    EXPECT_EQ(LimitUnits("CAP"), (QStringList{"pF", "nF", "uF", "F"}));
    EXPECT_EQ(LimitUnits("DIODE"), QStringList{" V"});
    // DIODE has a unit list but no bounds, so the limit check cannot be run for it.
    EXPECT_FALSE(LimitUnits("RATIO"));
    EXPECT_FALSE(LimitBoundsOf("DIODE"));
    EXPECT_EQ(LimitBoundsOf("ACV")->message.english, "ACV Limit is 0 to 900V");
}

// SampleCountText keeps the magnitude, clamps it to 0..100 and rounds halves to even (2.5 to 2,
// 3.5 to 4). Spaces inside are skipped and reading stops at the first other character, so "12abc"
// gives 12. "&H" and "&O" prefixes read hex and octal (&H10 is 16, &O17 is 15), and values too big
// to hold clamp to 100.
TEST(TypedNumbers, TheSampleCountBecomesAWholeNumberFromZeroToOneHundred) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "0"},        {"abc", "0"},    {"-5", "5"},      {"150", "100"},
        {"100.4", "100"}, {"99.6", "100"}, {"2.5", "2"},     {"3.5", "4"},
        {"12abc", "12"},  {"1 2", "12"},   {"1e3", "100"},   {"&H10", "16"},
        {"&O17", "15"},   {"7", "7"},      {"1e400", "100"}, {"&HFFFFFFFFF", "100"}};
    for (const auto& [typed, shown] : cases)
        EXPECT_EQ(SampleCountText(typed), shown) << typed;
}

TEST(TypedNumbers, LimitTextsAreReadLenientlyAndWrittenAtTheirPrecision) {
    // ReadLimitNumber reads the longest leading number and ignores what follows: "1-2" gives 1,
    // "2E-3x" gives 0.002, and a bare "1e" still gives 1. Empty text or a lone minus reads as 0.
    const std::pair<const char*, double> reads[] = {{"1-2", 1}, {"5.", 5},        {"-", 0},
                                                    {"", 0},    {" 1 . 5 ", 1.5}, {"2E-3x", 0.002},
                                                    {"1e", 1},  {"-5-5", -5}};
    for (const auto& [text, value] : reads)
        EXPECT_EQ(ReadLimitNumber(text), value) << text;
    // A number beyond double range yields no value instead of infinity.
    EXPECT_FALSE(ReadLimitNumber("1e999"));

    // NumberText rounds to the given significant digits and switches to E notation with a signed
    // two-digit exponent when the plain form would need more. For example, 123456789 at 7 digits
    // becomes 1.234568E+08, while at 15 digits it stays plain.
    EXPECT_EQ(NumberText(0.1, 7), "0.1");
    EXPECT_EQ(NumberText(1.2345678, 7), "1.234568");
    EXPECT_EQ(NumberText(1.2345678, 15), "1.2345678");
    EXPECT_EQ(NumberText(123456789, 7), "1.234568E+08");
    EXPECT_EQ(NumberText(123456789, 15), "123456789");
    EXPECT_EQ(NumberText(0.00001, 7), "1E-05");
    EXPECT_EQ(NumberText(-0.25, 7), "-0.25");
    // What is no finite number has no exponent to read.
    EXPECT_EQ(NumberText(std::numeric_limits<double>::infinity(), 7), "inf");
    EXPECT_EQ(NumberText(-std::numeric_limits<double>::infinity(), 7), "-inf");
    // Only the ending of NaN's text is pinned, since whether a sign is printed is left open.
    EXPECT_TRUE(NumberText(std::numeric_limits<double>::quiet_NaN(), 7).endsWith("nan"));

    // LimitDisplayText puts a space where the minus would go and drops the zero before the point,
    // so 0.5 shows as " .5" and -0.25 as "-.25". Zero itself keeps its digit.
    EXPECT_EQ(LimitDisplayText(1.5f), " 1.5");
    EXPECT_EQ(LimitDisplayText(500), " 500");
    EXPECT_EQ(LimitDisplayText(0.5f), " .5");
    EXPECT_EQ(LimitDisplayText(-0.25f), "-.25");
    EXPECT_EQ(LimitDisplayText(0), " 0");
}

// AcceptLimitKey judges a key against the text already typed. Digits and minus pass, and a point
// passes only when the text has none yet. QChar(8), backspace, passes even on empty text.
TEST(TypedNumbers, TheKeyFilterKeepsDigitsSignsAndOnePoint) {
    EXPECT_TRUE(AcceptLimitKey('5', "1"));
    EXPECT_TRUE(AcceptLimitKey('-', "-5"));
    EXPECT_TRUE(AcceptLimitKey('.', "12"));
    EXPECT_FALSE(AcceptLimitKey('.', "1.2"));
    EXPECT_FALSE(AcceptLimitKey('a', ""));
    EXPECT_FALSE(AcceptLimitKey(' ', ""));
    EXPECT_FALSE(AcceptLimitKey(QChar(22), ""));
    EXPECT_TRUE(AcceptLimitKey(QChar(8), ""));
}

// Each side's LimitInput carries a flag, the typed text and a unit caption. The cases show that a
// side whose flag is false is neither checked nor ordered against the other. upText and dnText are
// the texts expected back after the check.
struct LimitCase {
    const char* name;
    const char* function;
    LimitInput up;
    LimitInput dn;
    bool ok;
    std::vector<QString> messages;
    QString upText;
    QString dnText;
    LimitCheckResult::Focus focus;
};

class LimitRules : public testing::TestWithParam<LimitCase> {};

TEST_P(LimitRules, TheCheckBeforeStoringFollowsTheFunctionsBounds) {
    const LimitCase& c = GetParam();
    const std::optional<LimitBounds> bounds = LimitBoundsOf(c.function);
    ASSERT_TRUE(bounds);
    // Bounds and the bilingual message come from LimitBoundsOf, so a function without bounds stops
    // the case at the assertion. Only the English halves of the messages are compared.
    const LimitCheckResult r = CheckLimits(c.up, c.dn, bounds->min, bounds->max, bounds->message);
    EXPECT_EQ(r.ok, c.ok);
    std::vector<QString> messages;
    for (const Bilingual& m : r.messages)
        messages.push_back(m.english);
    EXPECT_EQ(messages, c.messages);
    EXPECT_EQ(r.upText, c.upText);
    EXPECT_EQ(r.dnText, c.dnText);
    EXPECT_EQ(r.focus, c.focus);
}

using F = LimitCheckResult::Focus;
// The trailing space is part of the expected message.
const QString UpOverflow = "Up limited value Overflow! ";

// Case names become test names. Units are scaled before comparing, so 1 V over 500 mV passes,
// while equal limits fail with no focus. More than seven significant digits rewrites the text in E
// form and reports overflow, and the rewritten text fails the same way. A value whose scaled size
// passes the float maximum, such as 1E+38 Kohm or 1E+39 V, reports "overflow" and its text becomes
// "0.0000". When both sides are out of bounds there are two messages and the focus goes to the
// lower field.
INSTANTIATE_TEST_SUITE_P(
    Cases, LimitRules,
    testing::Values(
        LimitCase{"bounds_pass",
                  "DCV",
                  {true, "1200", " V"},
                  {true, "-1200", " V"},
                  true,
                  {},
                  "1200",
                  "-1200",
                  F::None},
        LimitCase{"above_the_bound",
                  "DCV",
                  {true, "1201", " V"},
                  {false, "x", "mV"},
                  false,
                  {"DCV Limit is -1200V to 1200V"},
                  "1201",
                  "x",
                  F::Up},
        LimitCase{"units_scale",
                  "DCV",
                  {true, "1", " V"},
                  {true, "500", "mV"},
                  true,
                  {},
                  "1",
                  "500",
                  F::None},
        LimitCase{"equal_limits",
                  "DCV",
                  {true, "1", " V"},
                  {true, "1", " V"},
                  false,
                  {"Up Value must larger than Dn Value"},
                  "1",
                  "1",
                  F::None},
        LimitCase{"negative_ac",
                  "ACV",
                  {false, "", "mV"},
                  {true, "-1", "mV"},
                  false,
                  {"ACV Limit is 0 to 900V"},
                  "",
                  "-1",
                  F::Down},
        LimitCase{"too_many_digits",
                  "2WR",
                  {true, "12000000", " ohm"},
                  {false, "", ""},
                  false,
                  {UpOverflow},
                  "1.2E+07",
                  "",
                  F::None},
        LimitCase{"written_again",
                  "2WR",
                  {true, "1.2E+07", " ohm"},
                  {false, "", ""},
                  false,
                  {UpOverflow},
                  "1.2E+07",
                  "",
                  F::None},
        LimitCase{"larger_unit",
                  "2WR",
                  {true, "12", "Mohm"},
                  {false, "", ""},
                  true,
                  {},
                  "12",
                  "",
                  F::None},
        LimitCase{"seven_digits_kept",
                  "DCV",
                  {true, "1.2345678", " V"},
                  {false, "", ""},
                  false,
                  {UpOverflow},
                  "1.234568",
                  "",
                  F::None},
        LimitCase{
            "empty_is_zero", "DCV", {true, "", " V"}, {false, "", ""}, true, {}, "0", "", F::None},
        LimitCase{"scaling_overflows",
                  "2WR",
                  {true, "1E+38", "Kohm"},
                  {true, "5", " ohm"},
                  false,
                  {"overflow"},
                  "0.0000",
                  "5",
                  F::None},
        LimitCase{"lower_overflows_alone",
                  "2WR",
                  {false, "", ""},
                  {true, "1E+38", "Kohm"},
                  false,
                  {"overflow"},
                  "",
                  "0.0000",
                  F::None},
        LimitCase{"beyond_single_range",
                  "DCV",
                  {true, "1E+39", " V"},
                  {false, "", ""},
                  false,
                  {"overflow"},
                  "0.0000",
                  "",
                  F::None},
        LimitCase{"lower_only_no_order",
                  "DCV",
                  {false, "-5", " V"},
                  {true, "3", " V"},
                  true,
                  {},
                  "-5",
                  "3",
                  F::None},
        LimitCase{"one_microsecond_is_below",
                  "PERIOD",
                  {false, "", ""},
                  {true, "1", "us"},
                  false,
                  {"PERIOD Limit is larger than 1us"},
                  "",
                  "1",
                  F::Down},
        LimitCase{"both_out_focus_lower",
                  "ACI",
                  {true, "13", " A"},
                  {true, "-1", " A"},
                  false,
                  {"ACI Limit is 0 to 12A", "ACI Limit is 0 to 12A"},
                  "13",
                  "-1",
                  F::Down},
        LimitCase{"cap_maximum",
                  "CAP",
                  {true, "240", "uF"},
                  {false, "", ""},
                  true,
                  {},
                  "240",
                  "",
                  F::None}),
    [](const testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

}  // namespace
