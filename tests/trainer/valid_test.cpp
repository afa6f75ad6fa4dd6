// The order of the choices: `valid` on the worked examples, and what a
// question's draw (draw_order, on scripted generator values) makes of every
// value the generator can give.
#include "dialogue.h"
#include "scripted_console.h"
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

// The generator value 910 gives the first order the draw accepts.
constexpr int16_t first_accepted = 910;

// Draws an order from `r`, with `first_accepted` after it in the script:
// whether the draw took `r`'s order (false: it went on to the next value).
bool draw_takes(int16_t r) {
    scripted_console::script_randoms({r, first_accepted});
    dialogue::draw_order();
    const bool taken = scripted_console::randoms_left() == 1;
    scripted_console::script_randoms({});
    return taken;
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

// r * 44444 div 32768 passes 16 bits from r = 24160 on: 24160 wraps to
// -32768, which no order takes, and 24217 to -32690, whose order is taken.
TEST(Valid, GeneratorValuesThatWrapPastSixteenBits) {
    EXPECT_FALSE(draw_takes(24160));
    EXPECT_EQ(current_order(), (Order{4, 3, 2, 1, 0}));  // from 910, as nb 1234 gives
    EXPECT_TRUE(draw_takes(24217));
    EXPECT_EQ(current_order(), (Order{0, 4, 1, 2, 3}));  // as nb -32690 gives
    EXPECT_TRUE(draw_takes(first_accepted));
    EXPECT_EQ(current_order(), (Order{4, 3, 2, 1, 0}));
}

TEST(Valid, FactsOverAllGeneratorValues) {
    int accepted = 0;
    int32_t smallest = -1;
    std::set<Order> orders;
    for (int32_t r = 0; r <= 32767; ++r) {
        if (!draw_takes(static_cast<int16_t>(r))) continue;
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
    EXPECT_EQ(smallest, first_accepted);
}

}  // namespace
