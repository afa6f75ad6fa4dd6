#include "dbf.h"
#include "table_file.h"

#include <gtest/gtest.h>

using namespace testing_tables;

TEST(Smoke, OpensAWrittenTable) {
    ScratchDir dir;
    write_table(dir / "t.d", {.fields = {{"WORD", 'C', 5}}, .records = {record({5}, {"apple"})}});
    static DBF d;
    ASSERT_EQ(db_open((dir / "t.d").c_str(), &d), &d);
    EXPECT_STREQ(db_getd(&d, 0), "apple");
}
