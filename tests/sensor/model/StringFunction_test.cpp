/*
 * Tests the text-number helpers: reading a leading number (with &H and &O radix prefixes),
 * fixed-decimal value text, rounding to a pattern, SI-suffixed axis labels and blank-padded file
 * items. The last test uses the ModelTest fixture to check how RefreshRefLists turns each open
 * project's rows into list rows. That test also depends on globals set before the call: the
 * instrument model, the g_RefSelected flags and the current language.
 */
#include "sensor/model/StringFunction.h"

#include "tests/sensor/model/ModelTestSupport.h"

namespace {

// One input text and the exact text expected from it.
struct TextCase {
    const char* in;
    const char* out;
};

TEST(StringFunction, LeadingNumberReadsWhatTheTextStartsWith) {
    // Blanks inside the number are skipped ("1 2 3" reads 123), D is accepted as an exponent
    // letter, &H1F and &o17 read as 31 and 15, a bare "1e" keeps the 1, and an overflowing "1e999"
    // reads 0.
    const std::pair<const char*, double> cases[] = {
        {"3", 3},      {"  -2.5e2x", -250}, {"1 2 3", 123}, {"\t.5", 0.5}, {"1.5D-3", 0.0015},
        {"12abc", 12}, {"abc", 0},          {"", 0},        {"&H1F", 31},  {"&o17", 15},
        {"-", 0},      {"1e", 1},           {"1e999", 0},   {"+7", 7},
    };
    for (const auto& [text, value] : cases)
        EXPECT_DOUBLE_EQ(LeadingNumberWithRadix(QString::fromLatin1(text)), value) << text;
}

TEST(StringFunction, ReferenceValuesShowOneToSixDecimals) {
    // Both formatters must agree on every entry. Results round to at most six decimals, so
    // 0.0000005 becomes 0.000001 while ±0.0000004 becomes an unsigned "0.0".
    const TextCase cases[] = {
        {"3", "3.0"},
        {"2.5", "2.5"},
        {"0.1234567", "0.123457"},
        {"-1", "-1.0"},
        {"", "0.0"},
        {"abc", "0.0"},
        {"12abc", "12.0"},
        {"0.0000004", "0.0"},
        {"-0.0000004", "0.0"},
        {"999999.9999999", "1000000.0"},
        {"1E-07", "0.0"},
        {"0.0000005", "0.000001"},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(FormatInputValue(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
        EXPECT_EQ(FormatOutputValue(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
    }
}

TEST(StringFunction, PatternsRoundHalfAwayFromZero) {
    EXPECT_EQ(FormatPattern(2.5, "###"), "3");
    EXPECT_EQ(FormatPattern(-2.5, "###"), "-3");
    EXPECT_EQ(FormatPattern(0.285, "#.00"), ".29");
    // A pattern of only # characters writes nothing for a value that rounds to 0.
    EXPECT_EQ(FormatPattern(0.3, "###"), "");
    EXPECT_EQ(FormatPattern(9.995, "##.00"), "10.00");
    EXPECT_EQ(FormatPattern(5, "0.0#####"), "5.0");
}

TEST(StringFunction, ReferenceAxisLabels) {
    const TextCase cases[] = {
        {"0", "0.00"},           {"5", "5.00"},         {"50", "50.0"},
        {"500", "500"},          {"1500", "1.50k"},     {"15000", "15.0k"},
        {"150000", "150k"},      {"2000000", "2.00M"},  {"1E7", "??.?"},
        {"-2000000", "??.?"},    {"0.005", "5.00m"},    {"0.05", "50.0m"},
        {"0.5", "500m"},         {"-50", "-50.0"},      {"-1500", "-1.50k"},
        {"-0.005", "-5.00m"},    {"0.00005", "50.0u"},  {"-0.00005", "-50.0u"},
        {"-0.000002", "-2.00u"}, {"0.0000005", "0.00"}, {"1e300", "??.?"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(FormatRefAxisLabel(QString::fromLatin1(c.in)), QString::fromLatin1(c.out))
            << c.in;
}

TEST(StringFunction, TimePlotAxisLabels) {
    // Four significant figures, reaching down to the p suffix. The final check only requires that
    // a huge value never prints "inf".
    const TextCase cases[] = {
        {"0", "0.000"},     {"5", "5.000"},     {"50", "50.00"},      {"500", "500.0"},
        {"1000", "1000.0"}, {"1500", "1.500k"}, {"-1500", "-1.500k"}, {"2500000", "2.500M"},
        {"0.02", "20.00m"}, {"0.5", "500.0m"},  {"-0.5", "-500.0m"},  {"5E-10", "500.0p"},
        {"3E-6", "3.000u"}, {"4E-8", "40.00n"}, {"1E-14", "0.000"},   {"-50", "-50.00"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(FormatWaveAxisLabel(QString::fromLatin1(c.in)), QString::fromLatin1(c.out))
            << c.in;
    EXPECT_FALSE(FormatWaveAxisLabel(QStringLiteral("1e300")).contains(QStringLiteral("inf")));
}

TEST(StringFunction, FileItemsCarryABlankOrMinusAndATrailingBlank) {
    // Single-precision items keep about seven significant digits and doubles fifteen, so 0.1 + 0.2
    // prints as 0.3.
    EXPECT_EQ(PrintWholeItem(65), " 65 ");
    EXPECT_EQ(PrintWholeItem(-3), "-3 ");
    EXPECT_EQ(PrintWholeItem(0), " 0 ");
    EXPECT_EQ(PrintSingleItem(1000.0f), " 1000 ");
    EXPECT_EQ(PrintSingleItem(0.001f), " 0.001 ");
    EXPECT_EQ(PrintSingleItem(0.000001f), " 1E-06 ");
    EXPECT_EQ(PrintSingleItem(1.23456789f), " 1.234568 ");
    EXPECT_EQ(PrintSingleItem(-0.0f), " 0 ");
    EXPECT_EQ(PrintDoubleItem(-2.5), "-2.5 ");
    EXPECT_EQ(PrintDoubleItem(0.1 + 0.2), " 0.3 ");
    EXPECT_EQ(PrintDoubleItem(1.0 / 3), " 0.333333333333333 ");
    EXPECT_EQ(PrintDoubleItem(1e20), " 1E+20 ");
}

using RefreshLists = ModelTest;

TEST_F(RefreshLists, EveryOpenNonStandardProjectGetsItsRowsAndTheSelection) {
    // Opens three projects, the third being a standard RTD model. Closing window 1 and opening
    // another puts the late project back in slot 1, below the standard one in slot 2.
    NewProject();
    NewProject();
    g_InstrumentModel = ModelQT7768;
    const int standard = NewProject(Choice("RTD", "C"));
    windows.CloseProjectWindow(1);
    const int late = NewProject();  // slot 1 again; slot 2 lies above it
    ASSERT_EQ(standard, 2);

    // Fields run input, output, segment flag, algorithm. A segment row without an algorithm is
    // expected to show "Line", non-segment rows show a blank algorithm, and an output of 1e-7
    // shows "0.0".
    SetRows(0, {{1, 10, true, AlgorithmLeast}, {2.5, -3}, {3, 1e-7, true}});
    SetRows(standard, {{1, 1, true}, {2, 2}});
    SetRows(late, {{4, 4, true}});
    g_RefSelected.fill(false);
    // Flags 1 and 3 mark the first and third rows. The expectations show the first flag cleared in
    // project 0 but kept in the late project's single-row list.
    g_RefSelected[1] = true;
    g_RefSelected[3] = true;
    RefreshRefLists();

    const std::vector<RefListRow>& rows = windows.lists.at(0);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].Number, "1");
    EXPECT_EQ(rows[0].Input, "1.0");
    EXPECT_EQ(rows[0].Algorithm, "Least");
    EXPECT_EQ(rows[0].Segment, "Yes");
    EXPECT_EQ(rows[1].Output, "-3.0");
    EXPECT_TRUE(rows[1].Algorithm.isEmpty());
    EXPECT_EQ(rows[1].Segment, "No");
    EXPECT_EQ(rows[2].Algorithm, "Line");
    EXPECT_EQ(rows[2].Output, "0.0");
    EXPECT_FALSE(rows[0].Selected) << "the first row loses its selection once a second is added";
    EXPECT_TRUE(rows[2].Selected);

    // A standard project gets no rows even though rows were set for it.
    EXPECT_TRUE(windows.lists.at(standard).empty());
    ASSERT_EQ(windows.lists.at(late).size(), 1u);
    EXPECT_TRUE(windows.lists.at(late)[0].Selected) << "an only row keeps its selection";

    // Language 0 switches the Yes/No segment text to Chinese.
    g_CurrentLang = 0;
    RefreshRefLists();
    EXPECT_EQ(windows.lists.at(0)[0].Segment, QStringLiteral("是"));
}

}  // namespace
