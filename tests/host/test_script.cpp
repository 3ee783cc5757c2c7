// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "host/script.h"

using host::parse_script;
using host::ScriptError;
using host::ScriptLine;
using host::ScriptOp;

namespace {

// A compact picture of a parsed script: "move 3 4, press 1, wait 2".
std::string describe(const std::vector<ScriptLine>& lines) {
    // Indexed by the value of ScriptOp, so the order here must match the order of the enumerators.
    // A new command needs its name at the same place.
    static const char* names[] = {"wait", "wait-ms", "sync", "move", "press", "release", "key", "shot", "seed"};
    std::string s;
    for (const ScriptLine& l : lines) {
        if (!s.empty()) s += ", ";
        s += names[static_cast<int>(l.op)];
        // The default covers the steps with one number: wait, wait-ms, press, release and key. A
        // shot's name and a seed are printed from the line's text.
        switch (l.op) {
            case ScriptOp::sync: break;
            case ScriptOp::move: s += " " + std::to_string(l.a) + " " + std::to_string(l.b); break;
            case ScriptOp::shot:
            case ScriptOp::seed: s += " " + l.text; break;
            default: s += " " + std::to_string(l.a); break;
        }
    }
    return s;
}

// A script line and the steps it must become, in the notation of describe.
struct Case {
    const char* line;
    const char* steps;
};

}  // namespace

TEST(Script, EachCommandBecomesItsSteps) {
    // clang-format off
    const Case cases[] = {
        {"wait 5", "wait 5"},
        {"wait 0", "wait 0"},
        {"wait-ms 250", "wait-ms 250"},
        {"sync", "sync"},
        {"move 10 20", "move 10 20"},
        {"move 400 -5", "move 400 -5"},  // clamped when it runs, not refused
        {"press left", "press 1"},
        {"press right", "press 2"},
        {"release left", "release 1"},
        {"release right", "release 2"},
        {"click 30 40", "move 30 40, press 1, wait 2, release 1, wait 2"},
        {"click 30 40 right", "move 30 40, press 2, wait 2, release 2, wait 2"},
        {"drag 1 2 3 4", "move 1 2, press 1, wait 2, move 3 4, wait 2, release 1, wait 2"},
        {"key esc", "key 27"},
        {"key enter", "key 13"},
        {"key backspace", "key 8"},
        {"key space", "key 32"},
        {"key 0", "key 0"},
        {"key 255", "key 255"},
        {"type Ab", "key 65, key 98"},
        {"shot title-1", "shot title-1"},
        {"   move 1 2   # a trailing comment", "move 1 2"},
        {"\twait 3\r", "wait 3"},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Comparing the whole text checks the number and order of the steps as well as their
        // values, which matters for click and drag: one line becomes five or seven steps.
        EXPECT_EQ(describe(parse_script(c.line)), c.steps) << c.line;
    }
}

TEST(Script, TypeKeepsTheRestOfTheLineAsWritten) {
    // The first space ends the command and the second is typed. The '#' starts no comment here,
    // and the line feed is not typed.
    auto lines = parse_script("type  a #b\xE9\n");
    std::string typed;
    // The cast back to char makes the comparison hold for 0xE9, whether the step stores the byte
    // as 233 or as a negative number.
    for (const ScriptLine& l : lines) typed.push_back(static_cast<char>(l.a));
    EXPECT_EQ(typed, " a #b\xE9");
}

TEST(Script, CommentsAndBlankLinesKeepLineNumbers) {
    auto lines = parse_script("# a comment\n\n   \nclick 1 2\r\n#move 5 5\nwait 7");
    ASSERT_EQ(lines.size(), 6u);
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(lines[i].line, 4);
    EXPECT_EQ(lines[5].line, 6);
    EXPECT_TRUE(parse_script("").empty());
    EXPECT_TRUE(parse_script("\n\n# nothing\n").empty());
}

TEST(Script, BadLinesAreRefusedNamingTheLine) {
    // Wrong case, missing or extra arguments, values out of range and unknown names are all
    // refused. A shot name may hold neither a slash nor a space, and the last number does not fit
    // 32 bits.
    const char* bad[] = {
        "clik 1 2",   "Wait 3",       "wait",       "wait -1",   "wait 3 4",         "wait x",
        "wait 1.5",   "wait-ms",      "sync 2",     "move 1",    "move 1 2 3",       "move a 2",
        "press",      "press middle", "release up", "click 1",   "click 1 2 left 3", "click 1 2 middle",
        "drag 1 2 3", "key",          "key 256",    "key -1",    "key escape",       "key 1 2",
        "type",       "shot",         "shot a/b",   "shot ../x", "shot a b",         "move 1 99999999999",
    };
    for (const char* line : bad) {
        std::string script = "wait 1\n# fine\n" + std::string(line) + "\nwait 1\n";
        try {
            parse_script(script);
            // Records the failure and goes on, so one run reports each line wrongly accepted.
            ADD_FAILURE() << "accepted: " << line;
        } catch (const ScriptError& e) {
            EXPECT_EQ(e.line, 3) << line;
            // rfind with position 0 looks only at the start of the text, so 0 means the message
            // begins with the line number.
            EXPECT_EQ(e.message.rfind("line 3: ", 0), 0u) << e.message;
        }
    }
}

TEST(Script, UnknownCommandIsNamed) {
    try {
        parse_script("clik 3 4");
        FAIL();
    } catch (const ScriptError& e) {
        EXPECT_EQ(e.message, "line 1: unknown command 'clik'");
    }
}

// A recorded session carries its seed; a script without the line is read
// as before.
TEST(Script, ASeedLineComesFirstAndOnce) {
    // The largest 32-bit unsigned value is accepted, and a comment may stand before the seed
    // because it is no command.
    EXPECT_EQ(describe(parse_script("# recorded\nseed 4294967295\nwait 2\n")), "seed 4294967295, wait 2");
    EXPECT_EQ(describe(parse_script("seed 0\n")), "seed 0");
    // The expected messages tell three mistakes apart: a seed in the wrong place, a value outside
    // the range, and a missing or extra argument. A second seed counts as misplaced, since the
    // first is already a command before it.
    const std::pair<const char*, const char*> bad[] = {
        {"wait 1\nseed 3\n", "line 2: 'seed' must come before every other command"},
        {"seed 1\nseed 2\n", "line 2: 'seed' must come before every other command"},
        {"seed 4294967296\n", "line 1: 'seed': bad seed '4294967296' (0..4294967295)"},
        {"seed -1\n", "line 1: 'seed': bad seed '-1' (0..4294967295)"},
        {"seed\n", "line 1: 'seed' expects a number 0..4294967295"},
        {"seed 1 2\n", "line 1: 'seed' expects a number 0..4294967295"},
    };
    for (const auto& [text, message] : bad) {
        try {
            parse_script(text);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const ScriptError& e) {
            EXPECT_EQ(e.message, message);
        }
    }
}
