// The order of the choices: `valid` on the worked examples, and the facts that
// hold over every generator value once it is turned into `nb` the way a
// question draws it.
#include "trainer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <set>

namespace {

using Order = std::array<int16_t, 5>;

Order current_order() {
    return {dig[0], dig[1], dig[2], dig[3], dig[4]};
}

// A generator value r becomes r * 44444 div 32768, kept in 16 bits.
int16_t nb_from(int32_t r) {
    return static_cast<int16_t>(r * 44444 / 32768);
}

TEST(Valid, WorkedExamples) {
    const struct {
        int16_t nb;
        Order order;
        int16_t accepted;
    } cases[] = {
        {1234, {4, 3, 2, 1, 0}, 1},       {13579, {4, 2, 0, 3, 1}, 1},  {11, {1, 1, 0, 0, 0}, 0},
        {0, {0, 0, 0, 0, 0}, 0},          {-32690, {0, 4, 1, 2, 3}, 1}, {-32768, {-3, -1, -2, -2, -3}, 0},
        {32767, {2, 1, 2, 2, 3}, 0},      {-1234, {4, 3, 2, 1, 0}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nb);
        EXPECT_EQ(valid(c.nb), c.accepted);
        EXPECT_EQ(current_order(), c.order);
    }
}

TEST(Valid, GeneratorValuesThatWrapPastSixteenBits) {
    EXPECT_EQ(nb_from(24160), -32768);
    EXPECT_EQ(valid(nb_from(24160)), 0);
    EXPECT_EQ(nb_from(24217), -32690);
    EXPECT_EQ(nb_from(910), 1234);
}

TEST(Valid, FactsOverAllGeneratorValues) {
    int accepted = 0;
    int32_t smallest = -1;
    std::set<Order> orders;
    for (int32_t r = 0; r <= 32767; ++r) {
        if (valid(nb_from(r)) == 0) continue;
        ++accepted;
        if (smallest < 0) smallest = r;
        Order order = current_order();
        orders.insert(order);
        EXPECT_NE(order[4], 4) << "r = " << r;
        std::sort(order.begin(), order.end());
        EXPECT_EQ(order, (Order{0, 1, 2, 3, 4})) << "r = " << r;
    }
    EXPECT_EQ(accepted, 1282);
    EXPECT_EQ(orders.size(), 90u);
    EXPECT_EQ(smallest, 910);
}

}  // namespace
