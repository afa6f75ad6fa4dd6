// Common ground of the hardening tests: a scratch folder and a table handle
// that is closed when the test ends, however it ends, so that every case can
// run in one process under the sanitizers.
#ifndef TESTS_HARDENING_HARDENING_FIXTURE_H
#define TESTS_HARDENING_HARDENING_FIXTURE_H

#include "dbf.h"
#include "table_file.h"

#include <gtest/gtest.h>

namespace hardening {

class TableCase : public ::testing::Test {
protected:
    TableCase() { d.handle = -1; }
    ~TableCase() override { EXPECT_EQ(db_close(&d), 0); }

    testing_tables::ScratchDir dir;
    DBF d{};
};

}  // namespace hardening

#endif
