// The task table operations, each step of each case followed by a check of the table's invariants.

#include "logger/tasks/TaskTable.h"
#include "logger/core/DataDefine.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Rows hold their tasks without gaps, numbered by row and kind; the counts add up to at most 100;
// the Timer tasks start strictly one after the other; the unused fifth kind stays empty.
void ExpectInvariants() {
    // The total is summed from the per-kind counts and compared with TotalTaskCount, so a step
    // that updates one count without the other fails here.
    int total = 0;
    for (int kind = 0; kind < UsedTaskKinds; ++kind) {
        // ASSERT in a void helper ends only this helper, not the test; the count bounds are
        // checked first so the row loop below never reads past MaxTaskCount rows.
        ASSERT_GE(TaskCount[kind], 0);
        ASSERT_LE(TaskCount[kind], MaxTaskCount);
        for (int row = 0; row < TaskCount[kind]; ++row) {
            EXPECT_EQ(Tasks[kind][row].ItemNo, row) << kind;
            EXPECT_EQ(Tasks[kind][row].Kind, kind) << row;
        }
        total += TaskCount[kind];
    }
    EXPECT_EQ(TotalTaskCount, total);
    EXPECT_LE(TotalTaskCount, MaxTaskCount);
    // Kind 4 lies outside the loop over UsedTaskKinds, so it is checked on its own; the last
    // case's Add to kind 4 must leave it at 0.
    EXPECT_EQ(TaskCount[4], 0);
    // Equal starts fail too: for 100 then 100 the check 100 < 100 is false, which matches the Add
    // the Timer case refuses.
    for (int row = 1; row < TaskCount[KindTimer]; ++row)
        EXPECT_LT(Tasks[KindTimer][row - 1].Params.StartTime,
                  Tasks[KindTimer][row].Params.StartTime);
}

enum class Op { Add, Insert, Edit, Delete, Up, Down };

// The channel tags a task, so the order of a kind can be read back.
struct Step {
    Op op;
    std::int16_t kind;
    // Add ignores the row and appends after the kind's last row.
    int row;
    std::int16_t tag;
    // Only the Timer case gives starts other than 0, since ExpectInvariants orders starts only for
    // KindTimer.
    std::int32_t start;
    TableResult expected;
};

struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::vector<int>> tags;  // per kind 0 to 3 after the steps
};

// LastInterval is 10 plus the tag, so a row's own value can be told apart after a move: tag 1
// holds 11.
TaskEntry Entry(std::int16_t tag, std::int32_t start) {
    TaskEntry entry;
    entry.Channel = tag;
    entry.Params.SampleCount = 1;
    entry.Params.StartTime = start;
    entry.Params.LastInterval = 10 + tag;
    return entry;
}

TableResult Apply(const Step& s) {
    switch (s.op) {
        case Op::Add:
            return AddTask(s.kind, Entry(s.tag, s.start));
        case Op::Insert:
            return InsertTask(s.kind, s.row, Entry(s.tag, s.start));
        case Op::Edit:
            return EditTask(s.kind, s.row, Entry(s.tag, s.start));
        case Op::Delete:
            return DeleteTask(s.kind, s.row);
        case Op::Up:
            return MoveTask(s.kind, s.row, true);
        case Op::Down:
            return MoveTask(s.kind, s.row, false);
    }
    return TableResult::Done;
}

constexpr auto Done = TableResult::Done;

const std::vector<Case>& Cases() {
    // Traces: adds give [1,2], Insert at 0 gives [3,1,2], and Insert at 2 puts 4 before the row
    // there, giving [3,1,4,2]. With [1,2,3], Up at 2 gives [1,3,2], Down at 0 gives [3,1,2], and
    // both ends then answer Unchanged. The Timer rows [1@100,4@200,5@300] refuse 50 and 300 at row
    // 1 and 200 at rows 0 and 2, while 250 at row 1 fits. Insert at row 1 of a one-row kind is
    // refused, so Insert never appends.
    static const std::vector<Case> cases = {
        {"add, insert at the front and in the middle",
         {{Op::Add, 0, 0, 1, 0, Done},
          {Op::Add, 0, 0, 2, 0, Done},
          {Op::Insert, 0, 0, 3, 0, Done},
          {Op::Insert, 0, 2, 4, 0, Done},
          {Op::Add, 1, 0, 5, 0, Done}},
         {{3, 1, 4, 2}, {5}, {}, {}}},
        {"delete the first, a middle and the last task",
         {{Op::Add, 2, 0, 1, 0, Done},
          {Op::Add, 2, 0, 2, 0, Done},
          {Op::Add, 2, 0, 3, 0, Done},
          {Op::Add, 2, 0, 4, 0, Done},
          {Op::Delete, 2, 0, 0, 0, Done},
          {Op::Delete, 2, 1, 0, 0, Done},
          {Op::Delete, 2, 1, 0, 0, Done}},
         {{}, {}, {2}, {}}},
        {"moves, and moves with no neighbour that way",
         {{Op::Add, 1, 0, 1, 0, Done},
          {Op::Add, 1, 0, 2, 0, Done},
          {Op::Add, 1, 0, 3, 0, Done},
          {Op::Up, 1, 2, 0, 0, Done},
          {Op::Down, 1, 0, 0, 0, Done},
          {Op::Up, 1, 0, 0, 0, TableResult::Unchanged},
          {Op::Down, 1, 2, 0, 0, TableResult::Unchanged}},
         {{}, {3, 1, 2}, {}, {}}},
        {"Timer tasks keep their start order",
         {{Op::Add, 3, 0, 1, 100, Done},
          {Op::Add, 3, 0, 2, 100, TableResult::TimerNotAfterLast},
          {Op::Add, 3, 0, 3, 50, TableResult::TimerNotAfterLast},
          {Op::Add, 3, 0, 4, 200, Done},
          {Op::Add, 3, 0, 5, 300, Done},
          {Op::Edit, 3, 1, 6, 50, TableResult::TimerNotAfterPrevious},
          {Op::Edit, 3, 1, 6, 300, TableResult::TimerNotBeforeNext},
          {Op::Edit, 3, 0, 6, 200, TableResult::TimerNotBeforeNext},
          {Op::Edit, 3, 2, 6, 200, TableResult::TimerNotAfterPrevious},
          {Op::Edit, 3, 1, 7, 250, Done},
          {Op::Insert, 3, 0, 8, 10, TableResult::TimerNoInsert},
          {Op::Up, 3, 1, 0, 0, TableResult::TimerNoInsert},
          {Op::Delete, 3, 0, 0, 0, Done},
          {Op::Edit, 3, 0, 9, 1000, TableResult::TimerNotBeforeNext}},
         {{}, {}, {}, {7, 5}}},
        {"rows that name no task change nothing",
         {{Op::Add, 0, 0, 1, 0, Done},
          {Op::Edit, 0, 1, 2, 0, TableResult::NoSuchRow},
          {Op::Insert, 0, 1, 2, 0, TableResult::NoSuchRow},
          {Op::Insert, 1, 0, 2, 0, TableResult::NoSuchRow},
          {Op::Delete, 0, -1, 0, 0, TableResult::NoSuchRow},
          {Op::Delete, 0, 254, 0, 0, TableResult::NoSuchRow},
          {Op::Up, 0, 1, 0, 0, TableResult::NoSuchRow},
          {Op::Down, 2, 0, 0, 0, TableResult::NoSuchRow},
          {Op::Add, 4, 0, 2, 0, TableResult::NoSuchRow}},
         {{1}, {}, {}, {}}},
    };
    return cases;
}

class TaskTableTest : public testing::TestWithParam<Case> {
protected:
    // Tasks and the counts are globals; resetting before each case keeps one case's rows from
    // reaching the next.
    void SetUp() override { ResetGlobalState(); }
};

TEST_P(TaskTableTest, EveryStepKeepsTheInvariants) {
    const Case& c = GetParam();
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const Step& s = c.steps[i];
        const TaskTable before = Tasks;
        const TableResult result = Apply(s);
        EXPECT_EQ(result, s.expected) << "step " << i;
        // Only Done may change the table: NoSuchRow, Unchanged, TableFull and the Timer refusals
        // must leave it equal to the copy.
        if (result != Done) {
            EXPECT_EQ(Tasks, before) << "step " << i;
        }
        ExpectInvariants();
    }
    for (int kind = 0; kind < UsedTaskKinds; ++kind) {
        std::vector<int> tags;
        for (int row = 0; row < TaskCount[kind]; ++row)
            tags.push_back(Tasks[kind][row].Channel);
        EXPECT_EQ(tags, c.tags[kind]) << kind;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TaskTableTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& info) {
                             // Parameter names may hold only letters, digits and underscores, so
                             // every other character becomes '_', e.g. "add, insert" turns to
                             // "add__insert". The cast keeps std::isalnum away from a negative
                             // char.
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

class TaskTableFieldTest : public testing::Test {
protected:
    void SetUp() override { ResetGlobalState(); }
};

TEST_F(TaskTableFieldTest, TheTaskArrivingAtTheFrontLosesItsLastIntervalAndNothingElseMoves) {
    for (std::int16_t tag : {1, 2, 3})
        ASSERT_EQ(AddTask(KindAuto, Entry(tag, 1000 * tag)), Done);
    // Moving row 1 up brings tag 2 to row 0, where its LastInterval becomes 0 while its start
    // stays 2000; tag 1, now at row 1, keeps its 11.
    ASSERT_EQ(MoveTask(KindAuto, 1, true), Done);
    EXPECT_EQ(Tasks[KindAuto][0].Channel, 2);
    EXPECT_EQ(Tasks[KindAuto][0].Params.LastInterval, 0);
    EXPECT_EQ(Tasks[KindAuto][0].Params.StartTime, 2000);
    EXPECT_EQ(Tasks[KindAuto][1].Params.LastInterval, 11);
}

TEST_F(TaskTableFieldTest, LimitsThatAreOffKeepTheRowsValuesExceptOnInsert) {
    // Row 0 is written before any task exists, so the checks can tell which fields Add overwrites
    // and which it leaves.
    Tasks[KindManual][0].Params.UpLimit = 7;
    Tasks[KindManual][0].Params.StartTime = 55;
    TaskEntry entry = Entry(1, 99);
    entry.Params.UpLimit = 3;
    entry.Params.DnLimitOn = 1;
    entry.Params.DnLimit = -2;
    // Add takes the down limit, whose switch is set, but the row keeps its UpLimit of 7 rather
    // than the entry's 3.
    ASSERT_EQ(AddTask(KindManual, entry), Done);
    EXPECT_EQ(Tasks[KindManual][0].Params.UpLimit, 7);
    EXPECT_EQ(Tasks[KindManual][0].Params.DnLimit, -2);
    // A Manual task has no start of its own: the row keeps what it held.
    EXPECT_EQ(Tasks[KindManual][0].Params.StartTime, 55);
    EXPECT_EQ(Tasks[KindManual][0].Enabled, FlagTrue);

    // Insert writes the whole entry: row 0 gets UpLimit 3, and the old row moves to row 1 with its
    // 7.
    ASSERT_EQ(InsertTask(KindManual, 0, entry), Done);
    EXPECT_EQ(Tasks[KindManual][0].Params.UpLimit, 3);
    EXPECT_EQ(Tasks[KindManual][1].Params.UpLimit, 7);
}

TEST_F(TaskTableFieldTest, AFullTableRefusesAddingAndInsertingInEveryKind) {
    for (int i = 0; i < MaxTaskCount; ++i)
        ASSERT_EQ(AddTask(KindManual, Entry(1, 0)), Done);
    EXPECT_EQ(Tasks[KindManual][99].ItemNo, 99);
    EXPECT_EQ(AddTask(KindAuto, Entry(1, 0)), TableResult::TableFull);
    // Insert at a row that exists is refused too, and deleting one row frees room for an Add to a
    // different kind.
    EXPECT_EQ(InsertTask(KindManual, 0, Entry(1, 0)), TableResult::TableFull);
    ASSERT_EQ(DeleteTask(KindManual, 50), Done);
    EXPECT_EQ(AddTask(KindAuto, Entry(1, 0)), Done);
    ExpectInvariants();
}

TEST(TaskItemText, TheRowIsReadFromTheItemCodeOfTheShownKind) {
    ResetGlobalState();
    // Counts are set directly with no rows filled in: 100, 4, 0, 1 and 0 by kind index.
    TaskCount = {100, 4, 0, 1, 0};
    // Each kind has its own hundred: Auto row 99 is 299, Manual row 0 is 300 and Timer row 0 is
    // 500.
    EXPECT_EQ(ItemText(KindAuto, 99), "Item299");
    EXPECT_EQ(ItemText(KindManual, 0), "Item300");
    EXPECT_EQ(ItemText(KindTimer, 0), "Item500");
    EXPECT_EQ(TaskRowFromItemText("Item299", KindAuto), 99);
    // Item303 gives Manual row 3, the last of its 4 rows; Item304 is past that count and Item300
    // belongs to Manual, not Auto, so both give nullopt.
    EXPECT_EQ(TaskRowFromItemText("Item303", KindManual), 3);
    EXPECT_EQ(TaskRowFromItemText("Item304", KindManual), std::nullopt);
    EXPECT_EQ(TaskRowFromItemText("Item300", KindAuto), std::nullopt);
    EXPECT_EQ(TaskRowFromItemText("Item500", KindTimer), 0);
    EXPECT_EQ(TaskRowFromItemText("Item4", KindExt), std::nullopt);
    EXPECT_EQ(TaskRowFromItemText("", KindAuto), std::nullopt);
}

}  // namespace
