/*
 * Tests the text forms used for exchange files and the reading of reference-table files back in.
 * Number and print-zone formatting are checked first, then the CSV and text variants of the table
 * writer, and then the parser. The parser tests cover round trips, refusals with their line, the
 * meter's input limit, the 500-point cap, byte-order marks and tabs. Last come the measured-data
 * files. tableOf fills slot 0 of the global reference tables through SetRows, so each call
 * overwrites what an earlier test put there; the returned RefTable is a copy and keeps its rows.
 */
#include "sensor/plots/ExchangeFiles.h"

#include "tests/sensor/support/RefRows.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A project for which the meter sets no input limit.
constexpr double kNoLimit = -1;

// "·" in the expected texts stands for one blank.
std::string dots(std::string s) {
    // "·" is two bytes in a UTF-8 source, so the loop compares two bytes at a time and skips the
    // second one with ++i. Every other byte is copied through unchanged.
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s.compare(i, 2, "·") == 0) {
            out.push_back(' ');
            ++i;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

// A non-negative value gets a blank where the minus sign would go. The leading zero before the
// point is dropped (0.5 gives ".5"). Fixed form is used from 1E-04 up to 15 integer digits, and
// E-form with at least two exponent digits is used outside that range. For example, 1e15 needs 16
// digits and so prints as "1E+15".
TEST(ExchangeFiles, PrintedNumberTextHasASignSlotFifteenDigitsAndATrailingBlank) {
    const std::pair<double, const char*> cases[] = {
        {0, "·0·"},
        {5, "·5·"},
        {500, "·500·"},
        {-2, "-2·"},
        {0.5, "·.5·"},
        {-0.25, "-.25·"},
        {10.5, "·10.5·"},
        {0.1 * 3, "·.3·"},
        {1.0 / 3, "·.333333333333333·"},
        {0.0001, "·.0001·"},
        {0.00015, "·.00015·"},
        // The form follows the 15-digit value: this one rounds up to the lower bound.
        {9.999999999999999e-05, "·.0001·"},
        {-9.9999999999999995e-05, "-.0001·"},
        {9.99999999999999e-05, "·9.99999999999999E-05·"},
        {0.00001, "·1E-05·"},
        {-1.5e-7, "-1.5E-07·"},
        {999999999999999, "·999999999999999·"},
        {1e15, "·1E+15·"},
        {1234567890123456, "·1.23456789012346E+15·"},
        {1e100, "·1E+100·"},
        {123456.789, "·123456.789·"},
        {-8888, "-8888·"},
        {9e15, "·9E+15·"},
    };
    // The failing value is streamed into the message so that a mismatch names its case.
    for (const auto& [value, text] : cases)
        EXPECT_EQ(PrintedNumberText(value).toStdString(), dots(text)) << value;
}

// Zones are 14 columns wide. "Time(s)" fills 0..13 and "V" starts at 14, and the whole line comes
// to 28 columns.
TEST(ExchangeFiles, PrintZonesStartEveryFourteenColumns) {
    std::string line;
    for (std::string_view item : {"Time(s)", "V", ""})
        AppendPrintZoneItem(line, item);
    EXPECT_EQ(line, "Time(s)       V             ");
    // An item running into the next zone pushes the following item one zone further; one that
    // fills its zone exactly keeps an empty zone after it.
    std::string wide;
    for (std::string_view item : {"-1.23456789012E-05", "x", "12345678901234", "y"})
        AppendPrintZoneItem(wide, item);
    // The 18-character item runs past column 14 into the second zone, so "x" takes the third zone,
    // at 28. The 14-character item at 42 ends exactly at 56, which leaves the zone 56..69 empty,
    // so "y" lands at 70.
    EXPECT_EQ(wide.find('x'), 28u);
    EXPECT_EQ(wide.find("12345678901234"), 42u);
    EXPECT_EQ(wide.find('y'), 70u);
}

// Only the last suffix of the file name is replaced: "a.b.c" becomes "a.b.txt". A dot in a folder
// name such as "My.Data" is left alone. An ending already right in any case ("points.TXT") stays
// as it is, and an empty name stays empty.
TEST(ExchangeFiles, SavedNamesTakeTheFilterEndingUnlessTheyHaveIt) {
    const std::tuple<const char*, int, const char*> cases[] = {
        {"/data/My.Data/table.dat", FilterCsv, "/data/My.Data/table.CSV"},
        {"/data/My.Data/table", FilterCsv, "/data/My.Data/table.CSV"},
        {"table", FilterText, "table.txt"},
        {"points.csv", FilterCsv, "points.csv"},
        {"points.TXT", FilterText, "points.TXT"},
        {"points.csv", FilterText, "points.txt"},
        {"a.b.c", FilterText, "a.b.txt"},
        {"", FilterCsv, ""},
    };
    for (const auto& [name, filter, result] : cases)
        EXPECT_EQ(ApplyFilterExtension(QString::fromUtf8(name), filter), QString::fromUtf8(result))
            << name;
}

// Writes into slot 0 and returns a copy, so later calls do not change a table a test already
// holds.
RefTable tableOf(const std::vector<Row>& rows) {
    SetRows(0, rows);
    return g_RefPoints[0];
}

TEST(ExchangeFiles, ReferenceTableFilesInBothVariants) {
    const RefTable t = tableOf({{0.5, 1000, true, AlgorithmLine}});
    // The first line holds the count followed by three empty fields. Each row is X, Y, True/False
    // and the algorithm number, with AlgorithmLine written as 0.
    EXPECT_EQ(RefPointFileText(t, 1, FilterCsv).toStdString(),
              dots("·1·,,,\r\n·.5·,·1000·,True,·0·\r\n"));
    // Columns 1, 15, 29 and 43.
    EXPECT_EQ(RefPointFileText(t, 1, FilterText).toStdString(),
              " 1 \r\n .5 " + std::string(10, ' ') + " 1000 " + std::string(8, ' ') + "True" +
                  std::string(10, ' ') + " 0 \r\n");
    const RefTable u = tableOf({{0, 0, true}, {10.5, -2, false, AlgorithmLeast}});
    // AlgorithmLeast is written as 1, and a negative value uses the sign slot instead of a blank.
    EXPECT_EQ(RefPointFileText(u, 2, FilterCsv).toStdString(),
              dots("·2·,,,\r\n·0·,·0·,True,·0·\r\n·10.5·,-2·,False,·1·\r\n"));
}

TEST(ExchangeFiles, ImportReadsBackEveryTableTheExportWrites) {
    // Values as a user types them: up to 15 significant digits.
    const auto typed = [](double v) { return std::stod(std::to_string(v)); };
    std::vector<Row> rows;
    for (int i = 0; i < 40; ++i)
        rows.push_back({typed(-3.25 + i * 0.1), typed(1e-7 * i) - 2e7, i % 7 == 0,
                        static_cast<std::int16_t>(i % 3 == 0 ? AlgorithmLeast : AlgorithmLine)});
    // These rows sit at the editor's bounds: 3.5e-9 is just above the 1E-9 floor, and -1.2e8 and
    // 1e-9 lie exactly on the bounds.
    rows.push_back({3.5e-9, 0.000123456789012345, false, AlgorithmLine});
    rows.push_back({123456.789012345, 0.00001, true, AlgorithmLeast});
    rows.push_back({-1.2e8, 1e-9, true, AlgorithmLeast});
    const RefTable t = tableOf(rows);
    const int n = static_cast<int>(rows.size());
    for (int filter : {FilterCsv, FilterText}) {
        const RefPointImport in =
            ParseRefPointFile(RefPointFileText(t, n, filter), filter, kNoLimit);
        ASSERT_EQ(in.result, RefPointImport::Accepted) << filter;
        ASSERT_EQ(in.count, n);
        // Rows are numbered from 1, as in the global tables.
        for (int r = 1; r <= n; ++r) {
            EXPECT_TRUE(in.table[r].Used);
            EXPECT_EQ(in.table[r].X, t[r].X) << filter << " row " << r;
            EXPECT_EQ(in.table[r].Y, t[r].Y) << filter << " row " << r;
            EXPECT_EQ(in.table[r].SegmentPoint, t[r].SegmentPoint) << r;
            EXPECT_EQ(in.table[r].Algorithm, t[r].Algorithm) << r;
        }
        // The row after the last one read stays unused, so the import fills no more rows than the
        // count names.
        EXPECT_FALSE(in.table[n + 1].Used);
    }
}

TEST(ExchangeFiles, ImportRefusesAWholeFileForAnyBadItemAndNamesItsLine) {
    using R = RefPointImport;
    struct Case {
        const char* file;
        int filter;
        R::Result result;
        int line;
    };
    // The count must be a whole number above zero, which refuses "abc", " 0 ", "-3" and "2.5".
    // Only "True" or "False" in some case is taken as the segment item, so "F", "Yes", "Maybe" and
    // an empty item are refused. An X that repeats an earlier X is refused on its second line. A
    // number that overflows, such as 1E999, is BadNumber and not OutOfRange. A file that ends
    // early, even partway through a word, is Incomplete.
    const Case cases[] = {
        {"", FilterCsv, R::BadCount, 1},
        {"abc,,,\r\n1,2,True,0\r\n", FilterCsv, R::BadCount, 1},
        {" 0 ,,,\r\n", FilterCsv, R::BadCount, 1},
        {"-3,,,\r\n", FilterCsv, R::BadCount, 1},
        {"2.5,,,\r\n", FilterCsv, R::BadCount, 1},
        // A file of the other variant.
        {" 1 \r\n .5            1000          True          0 \r\n", FilterCsv, R::BadCount, 1},
        {" 1 ,,,\r\n .5 , 1000 ,True, 0 \r\n", FilterText, R::BadCount, 1},
        {"3,,,\r\n1,2,True,0\r\n2,3,F,0\r\n3,4,Yes,0\r\n", FilterCsv, R::BadSegment, 4},
        {"2,,,\r\n1,2,True,0\r\n2,3,,0\r\n", FilterCsv, R::BadSegment, 3},
        {"2,,,\r\n1,2,True,0\r\n2,3,False,5\r\n", FilterCsv, R::BadAlgorithm, 3},
        {"2,,,\r\n1,2,True,x\r\n2,3,False,0\r\n", FilterCsv, R::BadAlgorithm, 2},
        {"2,,,\r\n1,2,True,0\r\n1,3,False,0\r\n", FilterCsv, R::RepeatedInput, 3},
        {"2,,,\r\n1,2,True,0\r\nx,3,False,0\r\n", FilterCsv, R::BadNumber, 3},
        {"2,,,\r\n1,2,True,0\r\n2,1E999,False,0\r\n", FilterCsv, R::BadNumber, 3},
        // What the point editor refuses: a magnitude beyond 1.2E8 or below 1E-9 but for 0.
        {"2,,,\r\n1,2,True,0\r\n1E+306,3,False,0\r\n", FilterCsv, R::OutOfRange, 3},
        {"2,,,\r\n-1E+306,2,True,0\r\n1,3,False,0\r\n", FilterCsv, R::OutOfRange, 2},
        {"2,,,\r\n1,2,True,0\r\n2,130000000,False,0\r\n", FilterCsv, R::OutOfRange, 3},
        {"2,,,\r\n1,2,True,0\r\n1E-10,3,False,0\r\n", FilterCsv, R::OutOfRange, 3},
        {" 2 \r\n 1   2   True   0 \r\n 2   -7E+20   False   1 \r\n", FilterText, R::OutOfRange, 3},
        // An item missing from its line is not taken from the next one.
        {"2,,,\r\n1,2,True\r\n2,3,False,0\r\n", FilterCsv, R::BadAlgorithm, 2},
        {"2,,,\r\n1\r\n2,3,False,0\r\n", FilterCsv, R::BadNumber, 2},
        {"3,,,\r\n1,2,True,0\r\n2,3,False,0\r\n", FilterCsv, R::Incomplete, 0},
        {"2,,,\r\n1,2,True,0\r\n2,3,Fal", FilterCsv, R::Incomplete, 0},
        {" 1 \r\n 1   2   True   5 \r\n", FilterText, R::BadAlgorithm, 2},
        {" 1 \r\n 1   2   Maybe   0 \r\n", FilterText, R::BadSegment, 2},
        {" 2 \r\n 1   2   True   0 \r\n 1   5   False   1 \r\n", FilterText, R::RepeatedInput, 3},
        {" 2 \r\n 1   2 \r\n 3   4   True   0 \r\n", FilterText, R::BadSegment, 2},
        {" 2 \r\n 1   2   True   0 \r\n", FilterText, R::Incomplete, 0},
    };
    // The same checks hold for every case, whatever kind of refusal it tests.
    for (const Case& c : cases) {
        const RefPointImport in = ParseRefPointFile(QByteArray(c.file), c.filter, kNoLimit);
        EXPECT_EQ(in.result, c.result) << c.file;
        EXPECT_EQ(in.line, c.line) << c.file;
        EXPECT_EQ(in.count, 0) << c.file;
        EXPECT_FALSE(in.table[1].Used) << c.file;
    }
}

// The meter's input limit is one of the editor's rules: an input value over it in either sign is
// refused with its line, one at the limit is taken, and without a limit any size the editor
// takes is taken.
TEST(ExchangeFiles, ImportRefusesAnInputOverTheMetersLimitAndNamesItsLine) {
    using R = RefPointImport;
    // Only the X column is checked against the limit: Y values of 1 pass under a limit of 0.22.
    // The first line over the limit is reported, even when later lines are over it too. A value
    // exactly at the limit in either sign is accepted, and kNoLimit accepts 3.
    const struct {
        const char* file;
        int filter;
        double limit;
        R::Result result;
        int line;
    } cases[] = {
        {"3,,,\r\n0,0,True,0\r\n.5,1,False,0\r\n3,2,False,0\r\n", FilterCsv, 0.22, R::OverLimit, 3},
        {"2,,,\r\n-.23,0,True,0\r\n.1,1,False,0\r\n", FilterCsv, 0.22, R::OverLimit, 2},
        {" 2 \r\n 0   0   True   0 \r\n 220.000001   1   False   1 \r\n", FilterText, 220,
         R::OverLimit, 3},
        {"2,,,\r\n-.22,0,True,0\r\n.22,1,False,0\r\n", FilterCsv, 0.22, R::Accepted, 0},
        {" 2 \r\n 0   0   True   0 \r\n 220000   1   False   1 \r\n", FilterText, 220000,
         R::Accepted, 0},
        {"2,,,\r\n0,0,True,0\r\n3,1,False,0\r\n", FilterCsv, kNoLimit, R::Accepted, 0},
    };
    for (const auto& c : cases) {
        const RefPointImport in = ParseRefPointFile(QByteArray(c.file), c.filter, c.limit);
        EXPECT_EQ(in.result, c.result) << c.file;
        EXPECT_EQ(in.line, c.line) << c.file;
        // Row 1 is filled only when the file is accepted.
        EXPECT_EQ(in.table[1].Used, c.result == R::Accepted) << c.file;
    }
}

TEST(ExchangeFiles, ImportTakesTheFirstFiveHundredPointsAndQuotedTexts) {
    // The count says 600, and every row is present.
    QByteArray file = "600,,,\r\n";
    for (int i = 0; i < 600; ++i)
        file += QByteArray::number(i) + ", " + QByteArray::number(2 * i) +
                (i == 0 ? ",\"True\",0\r\n" : ",false,1\r\n");
    const RefPointImport in = ParseRefPointFile(file, FilterCsv, kNoLimit);
    ASSERT_EQ(in.result, RefPointImport::Accepted);
    // Rows past MaxRefPoints are dropped rather than refused.
    EXPECT_EQ(in.count, MaxRefPoints);
    EXPECT_TRUE(in.table[1].SegmentPoint);
    EXPECT_FALSE(in.table[2].SegmentPoint);
    EXPECT_EQ(in.table[2].Algorithm, AlgorithmLeast);
    // i starts at 0 and rows at 1, so row 500 holds i = 499.
    EXPECT_EQ(in.table[500].X, 499);
}

// Spreadsheets saving "CSV UTF-8" put a byte-order mark before the count: the file reads as the
// same file without it, accepted or refused at the same line.
TEST(ExchangeFiles, ImportReadsAFileWithAByteOrderMarkAsTheFileWithoutIt) {
    using R = RefPointImport;
    // The cases use both writers' output, a file with bare "\n" line ends, and a refused file. The
    // refused file checks that the mark does not shift the reported line.
    const RefTable t = tableOf({{-1.5, 20, true, AlgorithmLine}, {4, 7.25, false, AlgorithmLeast}});
    const struct {
        QByteArray file;
        int filter;
        R::Result result;
    } cases[] = {
        {RefPointFileText(t, 2, FilterCsv), FilterCsv, R::Accepted},
        {RefPointFileText(t, 2, FilterText), FilterText, R::Accepted},
        {"2,,,\n0,1,True,0\n3,4,False,1\n", FilterCsv, R::Accepted},
        {"2,,,\r\n1,2,True,0\r\n2,3,Yes,0\r\n", FilterCsv, R::BadSegment},
    };
    for (const auto& c : cases) {
        const R plain = ParseRefPointFile(c.file, c.filter, kNoLimit);
        // EF BB BF is the UTF-8 byte-order mark.
        const R marked = ParseRefPointFile("\xEF\xBB\xBF" + c.file, c.filter, kNoLimit);
        ASSERT_EQ(plain.result, c.result) << c.file.toStdString();
        EXPECT_EQ(marked.result, plain.result) << c.file.toStdString();
        EXPECT_EQ(marked.line, plain.line) << c.file.toStdString();
        ASSERT_EQ(marked.count, plain.count) << c.file.toStdString();
        for (int r = 1; r <= plain.count; ++r) {
            EXPECT_EQ(marked.table[r].X, plain.table[r].X) << r;
            EXPECT_EQ(marked.table[r].Y, plain.table[r].Y) << r;
            EXPECT_EQ(marked.table[r].SegmentPoint, plain.table[r].SegmentPoint) << r;
            EXPECT_EQ(marked.table[r].Algorithm, plain.table[r].Algorithm) << r;
        }
    }
}

// A tab ends an item as a space does: a table saved as tab-separated text, or with tabs and
// spaces mixed, reads as the same table with spaces, in either variant.
TEST(ExchangeFiles, ImportReadsTabsBetweenItemsAsSpaces) {
    // In the text variant a leading blank on the count is optional, and "0.2" reads the same as
    // ".2". In the CSV variant, tabs next to commas are dropped from the items.
    const struct {
        const char* file;
        int filter;
    } cases[] = {
        {" 2 \r\n .2    5    False    0 \r\n-1.5   20   True   1\r\n", FilterText},
        {"2\r\n0.2\t5\tFalse\t0\r\n-1.5\t20\tTrue\t1\r\n", FilterText},
        {"2\t\r\n\t0.2 \t5\t\tFalse \t0\t\r\n -1.5\t 20 True\t\t1 \r\n", FilterText},
        {"2\t,,,\r\n0.2\t,\t5,False\t,0\r\n-1.5\t,20\t,\tTrue,\t1\t\r\n", FilterCsv},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const RefPointImport in = ParseRefPointFile(QByteArray(c.file), c.filter, kNoLimit);
        ASSERT_EQ(in.result, RefPointImport::Accepted) << "line " << in.line;
        ASSERT_EQ(in.count, 2);
        EXPECT_EQ(in.table[1].X, 0.2);
        EXPECT_EQ(in.table[1].Y, 5);
        EXPECT_FALSE(in.table[1].SegmentPoint);
        EXPECT_EQ(in.table[1].Algorithm, AlgorithmLine);
        EXPECT_EQ(in.table[2].X, -1.5);
        EXPECT_EQ(in.table[2].Y, 20);
        EXPECT_TRUE(in.table[2].SegmentPoint);
        EXPECT_EQ(in.table[2].Algorithm, AlgorithmLeast);
        EXPECT_FALSE(in.table[3].Used);
    }
}

// Each sample's first member is its index, and Period is set separately. In the writer's output
// each time is the index times Period: index 2 at period 0.5 is written as "1".
WaveView recording(std::vector<double> values, double period) {
    WaveView v;
    for (std::size_t i = 0; i < values.size(); ++i)
        v.Samples.push_back({static_cast<double>(i), values[i]});
    v.Count = static_cast<int>(values.size());
    v.Period = period;
    return v;
}

// The header is "Time(s)" followed by the two units. An empty second unit leaves an empty last
// field in CSV and an empty zone in text.
TEST(ExchangeFiles, MeasuredDataFilesHoldAHeaderAndOneLinePerSample) {
    const WaveView meas = recording({1.5, 1.6, 1.7}, 0.5);
    const WaveView value = recording({3, 3.2, 3.4}, 0.5);
    EXPECT_EQ(
        MeasuredDataFileText(meas, value, QStringLiteral("V"), QStringLiteral("kg"), FilterCsv),
        dots("Time(s),V,kg\r\n·0·,·1.5·,·3·\r\n·.5·,·1.6·,·3.2·\r\n·1·,·1.7·,·3.4·\r\n"));
    const WaveView one = recording({2}, 1);
    const WaveView twenty = recording({20}, 1);
    EXPECT_EQ(MeasuredDataFileText(one, twenty, QStringLiteral("V"), QString(), FilterCsv),
              dots("Time(s),V,\r\n·0·,·2·,·20·\r\n"));
    EXPECT_EQ(MeasuredDataFileText(one, twenty, QStringLiteral("V"), QString(), FilterText),
              "Time(s)" + std::string(7, ' ') + "V" + std::string(13, ' ') + "\r\n 0 " +
                  std::string(11, ' ') + " 2 " + std::string(11, ' ') + " 20 \r\n");
    // A missed reading keeps its time and has no reading or value.
    const WaveView missed = recording({2, MissedReadingValue, 4}, 0.5);
    EXPECT_EQ(MeasuredDataFileText(missed, missed, QStringLiteral("V"), QString(), FilterCsv),
              dots("Time(s),V,\r\n·0·,·2·,·2·\r\n·.5·,,\r\n·1·,·4·,·4·\r\n"));
    const std::string zone = std::string(11, ' ');
    EXPECT_EQ(MeasuredDataFileText(missed, missed, QStringLiteral("V"), QString(), FilterText),
              "Time(s)" + std::string(7, ' ') + "V" + std::string(13, ' ') + "\r\n 0 " + zone +
                  " 2 " + zone + " 2 \r\n .5 \r\n 1 " + zone + " 4 " + zone + " 4 \r\n");
    // The time for index 3 is 3 × 0.1 = 0.30000000000000004. It still prints as ".3", because the
    // number form rounds to 15 significant digits.
    const WaveView tenth = recording({0, 0, 0, -0.25}, 0.1);
    const std::string text =
        MeasuredDataFileText(tenth, tenth, QStringLiteral("V"), QString(), FilterCsv);
    EXPECT_NE(text.find(dots("\r\n·.3·,-.25·,-.25·\r\n")), std::string::npos);
}

}  // namespace
