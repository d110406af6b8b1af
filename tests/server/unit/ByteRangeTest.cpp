/*
 * Runs a table of Range header values through ByteRange::parse for a body of 1000 bytes and checks
 * the kind of answer and, for partial ones, the inclusive bounds.
 */
#include "server/ByteRange.h"

#include <gtest/gtest.h>

using server::ByteRange;
using Kind = ByteRange::Kind;

TEST(ByteRangeTest, ServesOneRangeAndAnswersTheRestWhole) {
    struct Case {
        const char* header;
        Kind kind;
        std::uint64_t first, last;
    };
    // Valid offsets are 0 to 999, so "bytes=-10" gives 990 to 999 and an end of 5000 is cut to
    // 999. A start at 1000 is unsatisfiable, while malformed, reversed or multiple ranges get the
    // whole body.
    const Case cases[] = {
        {"", Kind::Whole, 0, 0},
        {"bytes=0-99", Kind::Part, 0, 99},
        {"bytes=100-", Kind::Part, 100, 999},
        {"bytes=900-5000", Kind::Part, 900, 999},
        {"bytes=-10", Kind::Part, 990, 999},
        {"bytes=-5000", Kind::Part, 0, 999},
        {"bytes=999-999", Kind::Part, 999, 999},
        {"bytes=1000-", Kind::Unsatisfiable, 0, 0},
        {"bytes=5000-6000", Kind::Unsatisfiable, 0, 0},
        {"bytes=-0", Kind::Unsatisfiable, 0, 0},
        {"bytes=0-1,5-6", Kind::Whole, 0, 0},
        {"bytes=9-3", Kind::Whole, 0, 0},
        {"items=0-5", Kind::Whole, 0, 0},
        {"bytes=x-5", Kind::Whole, 0, 0},
        {"bytes=99999999999999999999999-", Kind::Whole, 0, 0},
    };
    for (const auto& c : cases) {
        ByteRange r = ByteRange::parse(c.header, 1000);
        EXPECT_EQ(r.kind, c.kind) << c.header;
        if (c.kind == Kind::Part) {
            EXPECT_EQ(r.first, c.first) << c.header;
            EXPECT_EQ(r.last, c.last) << c.header;
        }
    }
}
