// Where db_append_blank leaves the file position: at the new record's start,
// whether the file ended right after its last record or with an end mark,
// so that the stores which follow land in the new record.
#include "dbf.h"
#include "table_file.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace testing_tables;

namespace {

struct AppendCase {
    const char *name;
    int records;
    bool end_mark;
};

void PrintTo(const AppendCase &c, std::ostream *out) { *out << c.name; }

class AppendPosition : public testing::TestWithParam<AppendCase> {};

TEST_P(AppendPosition, LeavesThePositionAtTheNewRecord) {
    const AppendCase &c = GetParam();
    ScratchDir dir;
    TableSpec spec{.fields = {{"WORD", 'C', 5}, {"MEANING", 'C', 7}}, .end_mark = c.end_mark};
    for (int i = 0; i < c.records; ++i) spec.records.push_back(record({5, 7}, {"old", "kept"}));
    write_table(dir / "t.d", spec);
    DBF d{};
    ASSERT_EQ(db_open((dir / "t.d").c_str(), &d), &d);
    db_goto(&d, 1);  // the position starts anywhere but at the end

    ASSERT_EQ(db_append_blank(&d), 0);
    const off_t new_record = d.head.data_off + c.records * d.head.rec_size;
    EXPECT_EQ(lseek(d.handle, 0, SEEK_CUR), new_record);
    db_replace(&d, 0, "new");
    db_replace(&d, 1, "entered");

    spec.records.push_back(record({5, 7}, {"new", "entered"}));
    EXPECT_EQ(read_file(dir / "t.d"), table_bytes(spec));
    EXPECT_EQ(lseek(d.handle, 0, SEEK_CUR), new_record);
    std::free(d.record);  // the library never releases a table
    std::free(d.memo);
    close(d.handle);
}

INSTANTIATE_TEST_SUITE_P(Files, AppendPosition,
                         testing::Values(AppendCase{"EndsAfterItsLastRecord", 3, false},
                                         AppendCase{"EndsWithAnEndMark", 3, true},
                                         AppendCase{"EmptyEndingAtItsHeader", 0, false},
                                         AppendCase{"EmptyWithAnEndMark", 0, true}),
                         [](const testing::TestParamInfo<AppendCase> &p) { return p.param.name; });

}  // namespace
