// SPDX-License-Identifier: MIT
// movekind: the rules' own answer to "may this piece go there", which a
// move that comes over the network is held against.
#include <gtest/gtest.h>

#include "match/fixture.h"

TEST(MoveKind, CopiesJumpsAndEverythingElse) {
    fixture::setboard({
        "0.......1",
        ".........",
        "..#......",
        "...0.2...",
        ".........",
        "....#1...",
        ".........",
        ".........",
        "1.......2",
    });
    struct Case {
        int sx, sy, tx, ty, player, kind;
        const char* what;
    };
    // clang-format off
    const Case cases[] = {
        {3, 3, 4, 4, 0, 1, "a copy to a diagonal neighbour"},
        {3, 3, 5, 4, 0, 2, "a jump two columns across"},
        {3, 3, 1, 1, 0, 2, "a jump over a blocked cell"},
        {3, 3, 6, 3, 0, 0, "three cells away"},
        {3, 3, 2, 2, 0, 0, "onto a blocked cell"},
        {3, 3, 5, 3, 0, 0, "onto another's piece"},
        {3, 3, 4, 5, 0, 0, "onto a blocked cell at jump distance"},
        {4, 4, 5, 5, 0, 0, "from an empty cell"},
        {5, 3, 6, 2, 0, 0, "from another slot's piece"},
        {5, 3, 6, 2, 2, 1, "that slot's own copy"},
        {0, 0, -1, 0, 0, 0, "off the board on the left"},
        {8, 0, 9, 0, 1, 0, "off the board on the right"},
        {0, 0, 0, 0, 0, 0, "onto itself"},
        {3, 3, 4, 4, 4, 0, "slot 4"},
        {3, 3, 4, 4, -1, 0, "slot -1"},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(movekind(c.sx, c.sy, c.tx, c.ty, c.player), c.kind) << c.what;
}
