// SPDX-License-Identifier: MIT
// Invite codes: fifteen symbols a person can read out, read back whatever
// the case or the dashes, and a mistyped or swapped symbol is caught.
#include <gtest/gtest.h>

#include <random>

#include "remote/invite.h"

using namespace remote;

namespace {

GameId randomid(std::mt19937& r) {
    GameId id{};
    for (auto& b : id) b = static_cast<uint8_t>(r());
    // Fifteen symbols of five bits hold 75 bits, and an id fills only 70 of them: eight whole
    // bytes and the low six bits of the ninth. A random id with either of the top two bits set
    // could not come back equal, so both are cleared.
    id[8] &= 0x3f;
    return id;
}

}  // namespace

TEST(Invite, CodesReadBackToTheirIds) {
    std::mt19937 r(7);
    for (int i = 0; i < 2000; i++) {
        const GameId id = randomid(r);
        const std::string code = invitecode(id);
        ASSERT_EQ(code.size(), 19u);  // five groups of three, four dashes
        // The dashes stand at indexes 3, 7, 11 and 15, after each group but the last.
        for (int g = 1; g < 5; g++) EXPECT_EQ(code[4 * g - 1], '-');
        const auto back = parseinvite(code);
        ASSERT_TRUE(back) << code;
        EXPECT_EQ(*back, id) << code;
    }
}

TEST(Invite, TheHostKeyGivesTheIdAndSeventyBitsOfIt) {
    const SeatKey a = makeseatkey(), b = makeseatkey();
    EXPECT_EQ(gameidof(a.pub), gameidof(a.pub));
    EXPECT_NE(gameidof(a.pub), gameidof(b.pub));
    EXPECT_EQ(gameidof(a.pub)[8] & 0xc0, 0);
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(subjectof(gameidof(a.pub)).rfind("turncoat.game.", 0), 0u);
    // The prefix is 14 characters, and the other 15 are as many as a code has without its dashes.
    EXPECT_EQ(subjectof(gameidof(a.pub)).size(), 14u + 15u);
}

TEST(Invite, TheCodeIsReadForgivingly) {
    std::mt19937 r(11);
    const GameId id = randomid(r);
    const std::string code = invitecode(id);
    std::string plain, lower, spaced;
    for (char c : code) {
        if (c == '-') continue;
        plain.push_back(c);
        // The cast matters because tolower is undefined for a negative char.
        lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        spaced += std::string(1, c) + " ";
    }
    std::string misread = plain;  // 0 typed as O, 1 as I or l
    for (char& c : misread) {
        if (c == '0') c = 'O';
        if (c == '1') c = 'l';
    }
    // The dot goes in after seven symbols, inside a group, so separators need not fall where the
    // dashes were.
    for (const std::string& s :
         {code, plain, lower, spaced, misread, " " + code + " ", plain.substr(0, 7) + "." + plain.substr(7)})
        EXPECT_EQ(parseinvite(s), id) << s;
}

TEST(Invite, AMistypedCodeIsRefused) {
    std::mt19937 r(5);
    const GameId id = randomid(r);
    std::string plain;
    for (char c : invitecode(id))
        if (c != '-') plain.push_back(c);
    // The 32 symbols leave out I, L, O and U, which is why a code ending in U is refused below.
    const std::string symbols = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
    // Every position tries the 31 other symbols, so tried ends at 15 * 31 = 465 and at least 450
    // must be caught: one miss per position at most.
    int caught = 0, tried = 0;
    for (size_t i = 0; i < plain.size(); i++) {
        for (char c : symbols) {
            if (c == plain[i]) continue;
            std::string s = plain;
            s[i] = c;
            tried++;
            if (!parseinvite(s)) caught++;
        }
        // Swapping two equal neighbours gives the same code back, which would rightly be accepted.
        if (i + 1 < plain.size() && plain[i] != plain[i + 1]) {
            std::string s = plain;
            std::swap(s[i], s[i + 1]);
            EXPECT_FALSE(parseinvite(s)) << "swapped at " << i << ": " << s;
        }
    }
    // Only a symbol changed by 31 places (0 and Z) can slip through the check.
    EXPECT_GE(caught, tried - 15);
    // In turn: nothing at all, one symbol short, one too many, a letter outside the alphabet, a
    // stray sign, and far too long.
    for (const std::string& s : {std::string(""), plain.substr(1), plain + "0", plain.substr(0, 14) + "U",
                                 plain.substr(0, 14) + "!", std::string(40, '0')})
        EXPECT_FALSE(parseinvite(s)) << s;
}
