// SPDX-License-Identifier: MIT
// The lockstep checker: what comes off a game's log is applied once, in each
// machine's order, and only when it is signed by its seat, belongs to the
// point the game is at, is that seat's turn and is legal on the board.
#include <gtest/gtest.h>

#include <functional>

#include "match/fixture.h"
#include "remote/invite.h"
#include "remote/lockstep.h"

using namespace remote;

namespace {

using Msgs = std::vector<std::vector<uint8_t>>;

// A host (seat 0, slot 0) and a guest (seat 1, slot 1) with a computer in
// slot 2, on a small board.
struct World {
    // Each Sender numbers its messages as it makes them. The joins and the set-up are made in the
    // constructor, so they come before any move a test makes later.
    Sender host, guest;
    std::vector<uint8_t> hostjoin, guestjoin, setupmsg;

    World() {
        host.key = makeseatkey();
        host.seat = 0;
        // The game's id is derived from the host's public key, so the key has to be made first.
        // The guest then copies the id, since messages carrying another one are refused.
        host.game = gameidof(host.key.pub);
        guest.key = makeseatkey();
        guest.game = host.game;
        hostjoin = host.make(Join{host.key.pub, "Ann"});
        guestjoin = guest.make(Join{guest.key.pub, "Bob"});
        // Set only after the join is made: the guest has no seat until the set-up gives it one,
        // and its later messages speak for seat 1.
        guest.seat = 1;
        GameSetup s;
        s.boardsize = 9;
        s.seed = 42;
        // A seat's number is its place in this list, so h1.owner = 1 below gives slot 1 to Bob.
        s.seats = {{host.key.pub, "Ann"}, {guest.key.pub, "Bob"}};
        SetupSlot h0, h1, c, none;
        h0.type = h1.type = 1;
        h0.rosterindex = 0;
        h1.rosterindex = 4;
        h1.owner = 1;
        c.type = 0;
        s.slots = {h0, h1, c, none};
        setupmsg = host.make(s);
        // The board is global, not part of World, so building a World resets it for whatever runs
        // next. Digits are slots: slot 1 has its piece at x 8, y 8, where most of the guest's
        // moves start.
        fixture::setboard({
            "0.......2",
            ".........",
            ".........",
            ".........",
            "....#....",
            ".........",
            ".........",
            ".........",
            "2.......1",
        });
    }

    // The sender is taken by reference because making a message uses up its next number. The order
    // of calls to move is therefore the order the checker will apply them in, whatever order they
    // are offered in.
    static std::vector<uint8_t> move(Sender& from, Position at, int slot, int sx, int sy, int tx, int ty) {
        Move m;
        m.at = at;
        m.slot = static_cast<uint8_t>(slot);
        m.sx = static_cast<uint8_t>(sx);
        m.sy = static_cast<uint8_t>(sy);
        m.tx = static_cast<uint8_t>(tx);
        m.ty = static_cast<uint8_t>(ty);
        return from.make(m);
    }

    void seat(Lockstep& ls) const {
        ls.offer(hostjoin);
        ls.offer(guestjoin);
        ls.offer(setupmsg);
    }
};

// Looks for a part of a note, so tests need not repeat the full wording.
bool noted(const Lockstep& ls, const std::string& what) {
    for (const std::string& n : ls.notes)
        if (n.find(what) != std::string::npos) return true;
    return false;
}

}  // namespace

TEST(Lockstep, JoinsAndTheSetUpSeatTheMachines) {
    World w;
    Lockstep ls(w.host.game);
    w.seat(ls);
    ASSERT_TRUE(ls.host);
    EXPECT_EQ(ls.host->name, "Ann");
    ASSERT_EQ(ls.joins.size(), 1u);
    EXPECT_EQ(ls.joins[0].name, "Bob");
    ASSERT_TRUE(ls.setup);
    EXPECT_EQ(ls.setup->seed, 42u);
    EXPECT_EQ(ls.seatkey(1), w.guest.key.pub);
    EXPECT_TRUE(ls.notes.empty());
}

// The guest's moves, offered in some order, then the moves the game asks
// for: each case says what it gets.
TEST(Lockstep, MovesAreAppliedOnceInOrderAndOnlyWhenTheyHold) {
    struct Ask {
        Position at;
        int slot, seat;
        bool gets;
        // Compared only when a move is expected and comes.
        int tx = 0, ty = 0;  // the target of the move it gets
    };
    // One row of the table. The messages are built by a function, not stored, because they must be
    // signed with the keys of the World made for that case.
    struct Case {
        const char* what;
        // The messages made in order (numbered from 0), then the order they
        // are offered in.
        std::function<Msgs(World&)> make;
        std::vector<int> offered;
        std::vector<Ask> asks;
        const char* note;  // what the checker noted, if anything
    };
    // A position is the fight, then the ply within it; these are the first three plies of fight 0.
    const Position p0{0, 0}, p1{0, 1}, p2{0, 2};
    const std::vector<Case> cases = {
        {"a legal copy",
         [&](World& w) { return Msgs{World::move(w.guest, p0, 1, 8, 8, 7, 7)}; },
         {0},
         {{p0, 1, 1, true, 7, 7}},
         nullptr},
        {"a legal jump over the blocked cell's row",
         [&](World& w) { return Msgs{World::move(w.guest, p0, 1, 8, 8, 6, 6)}; },
         {0},
         {{p0, 1, 1, true, 6, 6}},
         nullptr},
        {"a duplicate is applied once",
         [&](World& w) { return Msgs{World::move(w.guest, p0, 1, 8, 8, 7, 7)}; },
         {0, 0},
         {{p0, 1, 1, true, 7, 7}, {p0, 1, 1, false}},
         "had it already"},
        {"reordered: the later move waits for the earlier",
         [&](World& w) {
             auto a = World::move(w.guest, p0, 1, 8, 8, 7, 7);
             // Made second, so it carries the later number although it is offered first. Asking at
             // p1 gets nothing and must leave this move for p2 in place.
             auto b = World::move(w.guest, p2, 1, 8, 8, 8, 7);
             return Msgs{a, b};
         },
         {1, 0},
         {{p0, 1, 1, true, 7, 7}, {p1, 1, 1, false}, {p2, 1, 1, true, 8, 7}},
         nullptr},
        {"reordered: a later one alone is held, not taken",
         [&](World& w) {
             auto a = World::move(w.guest, p0, 1, 8, 8, 7, 7);
             // The move made before it is never offered, so this one stays behind the gap even
             // when the game asks for exactly its ply.
             auto b = World::move(w.guest, p2, 1, 8, 8, 8, 7);
             return Msgs{a, b};
         },
         {1},
         {{p0, 1, 1, false}, {p2, 1, 1, false}},
         nullptr},
        {"forged: signed with another key",
         [&](World& w) {
             // The copy has the guest's counter too, so the forged move and the real one carry the
             // same number. The forgery must not use that number up, or the real move would be
             // dropped as a duplicate.
             Sender forger = w.guest;
             forger.key = makeseatkey();
             return Msgs{World::move(forger, p0, 1, 8, 8, 7, 7), World::move(w.guest, p0, 1, 8, 8, 6, 7)};
         },
         {0, 1},
         {{p0, 1, 1, true, 6, 7}},
         "signature does not check"},
        {"forged: the host's key moving the guest's slot",
         [&](World& w) { return Msgs{World::move(w.host, p0, 1, 8, 8, 7, 7)}; },
         {0},
         {{p0, 1, 1, false}},
         nullptr},
        {"out of turn: the guest moves the host's slot",
         [&](World& w) {
             // Braced initialisers are evaluated left to right, so the bad move has the lower
             // number. The good one behind it is reached only if a refused message still counts as
             // dealt with.
             return Msgs{World::move(w.guest, p0, 0, 0, 0, 1, 1), World::move(w.guest, p0, 1, 8, 8, 7, 7)};
         },
         {0, 1},
         {{p0, 1, 1, true, 7, 7}},
         "not that slot's turn"},
        {"out of turn: a move for a point the game has passed",
         [&](World& w) {
             // The game asks at ply 1 straight away, so the move for ply 0 is dropped with a note
             // and the one behind it is taken in the same call.
             return Msgs{World::move(w.guest, p0, 1, 8, 8, 7, 7), World::move(w.guest, p1, 1, 8, 8, 7, 8)};
         },
         {0, 1},
         {{p1, 1, 1, true, 7, 8}},
         "too late"},
        {"illegal: three cells away",
         [&](World& w) {
             // From 8,8 to 5,5 is three cells, one more than the jump to 6,6 accepted above. The
             // legal move for the same ply shows that the seat gets another try after a refused
             // one.
             return Msgs{World::move(w.guest, p0, 1, 8, 8, 5, 5), World::move(w.guest, p0, 1, 8, 8, 7, 7)};
         },
         {0, 1},
         {{p0, 1, 1, true, 7, 7}},
         "not a legal move"},
        {"illegal: onto a piece",
         [&](World& w) { return Msgs{World::move(w.guest, p0, 1, 8, 7, 8, 8)}; },
         {0},
         {{p0, 1, 1, false}},
         "not a legal move"},
        {"illegal: from a cell not its own",
         [&](World& w) { return Msgs{World::move(w.guest, p0, 1, 0, 8, 1, 7)}; },
         {0},
         {{p0, 1, 1, false}},
         "not a legal move"},
        {"illegal: onto the blocked cell",
         [&](World& w) {
             // Replaces the board World laid out, putting slot 1 at 5,5, one diagonal step from
             // the blocked cell. The distance is then legal and only the target can be at fault.
             fixture::setboard({"0........", ".........", ".........", ".........", "....#....", ".....1...",
                                ".........", ".........", "........."});
             return Msgs{World::move(w.guest, p0, 1, 5, 5, 4, 4)};
         },
         {0},
         {{p0, 1, 1, false}},
         "not a legal move"},
        {"another game's move",
         [&](World& w) {
             Sender other = w.guest;
             // One flipped bit is enough to make it a different game, while the key and the seat
             // stay right.
             other.game[0] ^= 1;
             return Msgs{World::move(other, p0, 1, 8, 8, 7, 7)};
         },
         {0},
         {{p0, 1, 1, false}},
         "another game"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // New for each case, so keys, message numbers and the board do not carry over from the
        // case before.
        World w;
        Lockstep ls(w.host.game);
        w.seat(ls);
        // Runs after World has set the board and before any move is offered, so a case can lay out
        // a board of its own.
        const auto made = c.make(w);
        for (int i : c.offered) ls.offer(made[static_cast<size_t>(i)]);
        for (const Ask& a : c.asks) {
            const std::optional<Move> m = ls.takemove(a.at, a.slot, a.seat);
            // A wrong answer ends the whole test, later cases included, because the asks that
            // follow depend on what this one took.
            ASSERT_EQ(m.has_value(), a.gets) << "asked at ply " << a.at.ply;
            if (m) {
                EXPECT_EQ(m->tx, a.tx);
                EXPECT_EQ(m->ty, a.ty);
            }
        }
        // A null note means the notes are not looked at, not that there must be none.
        if (c.note) {
            EXPECT_TRUE(noted(ls, c.note)) << (ls.notes.empty() ? "" : ls.notes.back());
        }
    }
}

TEST(Lockstep, MessagesFromSeatsNotKnownYetAreCheckedOnceTheyAre) {
    World w;
    Lockstep ls(w.host.game);
    const auto m = World::move(w.guest, {0, 0}, 1, 8, 8, 7, 7);
    // The log read from the end backwards, worst case.
    ls.offer(m);
    // The set-up can't be accepted yet, as no host is known whose key could vouch for it. It has
    // to be kept, not refused.
    ls.offer(w.setupmsg);
    ls.offer(w.guestjoin);
    EXPECT_FALSE(ls.takemove({0, 0}, 1, 1));
    // The last missing piece: this one offer must bring in the host, then the set-up, then the
    // guest's seat, so that the move offered first can be taken.
    ls.offer(w.hostjoin);
    ASSERT_TRUE(ls.setup);
    EXPECT_TRUE(ls.takemove({0, 0}, 1, 1));
}

TEST(Lockstep, OnlyTheInvitedHostHostsAndSetsUp) {
    World w;
    Lockstep ls(w.host.game);
    // Someone with the code but not the host's key claims to host.
    Sender impostor;
    // The game's id comes from the host's key, so a join that claims seat 0 with any other key
    // does not match it.
    impostor.key = makeseatkey();
    impostor.seat = 0;
    impostor.game = w.host.game;
    ls.offer(impostor.make(Join{impostor.key.pub, "Mallory"}));
    EXPECT_FALSE(ls.host);
    EXPECT_TRUE(noted(ls, "not the key of this game's host"));
    // The real host can still take its place: the refused claim must not have occupied seat 0.
    w.seat(ls);
    ASSERT_TRUE(ls.setup);
    // A second set-up, even the host's own, changes nothing.
    GameSetup again = *ls.setup;
    // Only the seed differs from the accepted set-up, so a seed still at 42 shows that the second
    // one was ignored.
    again.seed = 7;
    ls.offer(w.host.make(again));
    EXPECT_EQ(ls.setup->seed, 42u);
    EXPECT_TRUE(noted(ls, "set up already"));
    // A guest's abandon and refusal are dropped without stalling its moves.
    ls.offer(w.guest.make(Abandon{{0, 0}}));
    ls.offer(w.guest.make(Refusal{2, "no"}));
    ls.offer(World::move(w.guest, {0, 0}, 1, 8, 8, 7, 7));
    EXPECT_TRUE(noted(ls, "only the host abandons"));
    EXPECT_TRUE(ls.refusals.empty());
    EXPECT_TRUE(ls.takemove({0, 0}, 1, 1));
}

TEST(Lockstep, TheHostsAbandonTakesEffectWhereItWasMade) {
    World w;
    Lockstep ls(w.host.game);
    w.seat(ls);
    ls.offer(World::move(w.host, {0, 0}, 0, 0, 0, 1, 1));
    // Numbered after the move and meant for ply 2, so two things hold it back: the move must be
    // taken first, and the game must have reached that ply.
    ls.offer(w.host.make(Abandon{{0, 2}}));
    EXPECT_FALSE(ls.takeabandon({0, 0}));  // the host's move comes first
    EXPECT_TRUE(ls.takemove({0, 0}, 0, 0));
    // The move is out of the way now, but the game is one ply short. Asking early must not use the
    // abandon up.
    EXPECT_FALSE(ls.takeabandon({0, 1}));
    EXPECT_TRUE(ls.takeabandon({0, 2}));
    EXPECT_FALSE(ls.takeabandon({0, 2}));  // once
}

TEST(Lockstep, TitleAnswersComeBeforeTheFightsMoves) {
    World w;
    // Made before the move, so it has the lower number, and it answers for fight 1. Both messages
    // are made once and offered to two separate checkers below.
    const auto answer = w.guest.make(Title{1, Answer::forfeit});
    const auto move = World::move(w.guest, {1, 0}, 1, 8, 8, 7, 7);
    {
        Lockstep ls(w.host.game);
        w.seat(ls);
        // Offered in the wrong order on purpose: the move has to wait until the answer ahead of it
        // has been taken.
        ls.offer(move);
        ls.offer(answer);
        EXPECT_FALSE(ls.taketitle(0, 1));  // fight 0 asks nothing of this
        EXPECT_EQ(ls.taketitle(1, 1), Answer::forfeit);
        EXPECT_TRUE(ls.takemove({1, 0}, 1, 1));
    }
    {
        // A game that went on to the moves without the answer drops it.
        Lockstep ls(w.host.game);
        w.seat(ls);
        ls.offer(answer);
        ls.offer(move);
        // Asking for the fight's first move goes past the title answer still waiting ahead of it,
        // so the answer is noted as late instead of blocking the move.
        EXPECT_TRUE(ls.takemove({1, 0}, 1, 1));
        EXPECT_TRUE(noted(ls, "too late"));
    }
}

TEST(Lockstep, ADigestStopFromAnySeatStopsTheGame) {
    World w;
    Lockstep ls(w.host.game);
    w.seat(ls);
    Mismatch mm;
    mm.at = {0, 5};
    mm.slot = 2;
    // Nothing of the guest's is waiting ahead of it, so the stop takes effect within offer,
    // without the game asking for anything.
    ls.offer(w.guest.make(mm));
    ASSERT_TRUE(ls.stopped);
    // The stop keeps the seat that reported it along with the report itself.
    EXPECT_EQ(ls.stopped->seat, 1);
    EXPECT_EQ(ls.stopped->what.at.ply, 5);
}

TEST(Lockstep, AnotherProtocolVersionIsNoticed) {
    World w;
    Lockstep ls(w.host.game);
    std::vector<uint8_t> b = w.hostjoin;
    // This byte holds the protocol version. It is changed in a copy of the finished message, which
    // is not signed again, and the version must still be reported while the join itself is not
    // accepted.
    b[2] = 9;
    ls.offer(b);
    ASSERT_TRUE(ls.otherversion);
    EXPECT_EQ(*ls.otherversion, 9);
    EXPECT_FALSE(ls.host);
}

TEST(Lockstep, AMachineFarAheadIsHeldWithinBounds) {
    World w;
    Lockstep ls(w.host.game);
    w.seat(ls);
    w.guest.next = 1000;  // a gap nobody fills: everything after it waits
    // The cast is required, since braces do not allow an int variable to narrow to the 16-bit ply.
    for (int i = 0; i < 300; i++) ls.offer(World::move(w.guest, {0, static_cast<uint16_t>(i)}, 1, 8, 8, 7, 7));
    EXPECT_TRUE(noted(ls, "too far ahead"));
    // A move for this very ply was offered, but it too sits behind the gap in the numbers.
    EXPECT_FALSE(ls.takemove({0, 0}, 1, 1));
}

TEST(Lockstep, WhatWaitedBehindATakenMoveIsAppliedThen) {
    World w;
    Lockstep ls(w.host.game);
    w.seat(ls);
    ls.offer(World::move(w.host, {0, 0}, 0, 0, 0, 1, 1));
    Mismatch mm;
    ls.offer(w.host.make(mm));
    EXPECT_FALSE(ls.stopped);  // behind the move
    // Taking the move also works through what was queued behind it, so the stop appears without
    // another offer.
    EXPECT_TRUE(ls.takemove({0, 0}, 0, 0));
    EXPECT_TRUE(ls.stopped);
}

TEST(Lockstep, AFloodOfJoinsIsCutOff) {
    World w;
    Lockstep ls(w.host.game);
    w.seat(ls);
    // Every join has a new key and the right game id, so none can be turned away as a duplicate or
    // as another game's; only a limit on their number stops them.
    for (int i = 0; i < 200; i++) {
        Sender s;
        s.key = makeseatkey();
        s.game = w.host.game;
        ls.offer(s.make(Join{s.key.pub, "Spam"}));
    }
    // Bob's join is among those counted.
    EXPECT_LE(ls.joins.size(), 64u);
    EXPECT_TRUE(noted(ls, "too many joins"));
    // The seated go on.
    EXPECT_FALSE(ls.takemove({0, 0}, 1, 1));
    // The same ply is asked for again after an empty answer, so asking too early costs the seat
    // nothing.
    ls.offer(World::move(w.guest, {0, 0}, 1, 8, 8, 7, 7));
    EXPECT_TRUE(ls.takemove({0, 0}, 1, 1));
}
