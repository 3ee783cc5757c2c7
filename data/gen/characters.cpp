// SPDX-License-Identifier: MIT
// Reading data/characters.txt: one character per line, columns separated by '|'.
#include <algorithm>
#include <fstream>
#include <sstream>

#include "data/gen/gen.h"

namespace gen {

namespace {

// Parses the character table line by line, checks each value, and appends a Character only once
// its whole line has passed. Each line is trimmed, split at the bars into four columns, and read
// as index, tag and name, then colour, play-style numbers and face words. The first error ends the
// reading with a message in why, so the caller must look at the result before using the list. The
// face words are checked against a table here because the drawing code falls back to a default for
// a word it does not know.
std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    size_t b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// The words the face maker knows, column by column.
const std::vector<std::vector<std::string>> face_words = {
    {"pale", "fair", "peach", "ruddy", "tan", "olive", "brown", "dark", "ghost", "metal"},
    {"black", "brown", "blond", "red", "grey", "white", "green", "purple"},
    {"bald", "short", "long", "curly", "tuft", "pigtails", "bun", "sides", "slick"},
    {"none", "nightcap", "aviator", "strawhat", "turban", "tophat", "helm", "cap", "wizard", "hood", "crown", "tiara"},
    {"normal", "big", "sleepy", "lashes", "narrow", "glasses", "goldglasses", "monocle", "visor"},
    {"none", "stubble", "moustache", "curlstache", "beard", "longbeard", "goatee", "fangs"},
    {"none", "flower", "plaster", "earrings", "bags", "goggles", "straw", "clover", "bowtie", "scar", "collar",
     "lipstick", "antenna", "necklace", "medals", "stars", "beautymark"},
    {"round", "wide", "narrow"},
    {"small", "bulb"},
    {"blue", "brown", "green", "red"},
    {"weeps", "rages"},
    {"thin", "thick"},
};
// Runs parallel to face_words and to the words array in read_characters: one position i picks the
// allowed list, the value and the name for the message. A new column needs the same place in all
// three.
const char* const face_columns[] = {"skin",   "hair", "hairstyle", "hat",  "eyes",   "beard",
                                    "detail", "head", "nose",      "iris", "temper", "brows"};

struct Range {
    // Points into the Character being read, so a Range is of use only while that line is handled.
    int* field;
    int lo, hi;
    const char* what;
};

}  // namespace

// Leaves out alone when the file cannot be opened. After any later failure out holds the
// characters accepted before it, or all of them when just the count is wrong.
bool read_characters(const std::string& path, std::vector<Character>& out, std::string& why) {
    std::ifstream in(path);
    if (!in) {
        why = "cannot read " + path;
        return false;
    }
    out.clear();
    std::string text;
    int lineno = 0;
    while (std::getline(in, text)) {
        ++lineno;
        std::string t = trim(text);
        // Skipped lines have already been counted, so the number in a message is the real line of
        // the file.
        if (t.empty() || t[0] == '#') continue;
        // Returns false itself, so a check can set the message and leave in one statement.
        auto fail = [&](const std::string& m) {
            why = path + ":" + std::to_string(lineno) + ": " + m;
            return false;
        };
        std::vector<std::string> cols;
        std::stringstream ss(t);
        std::string col;
        while (std::getline(ss, col, '|')) cols.push_back(trim(col));
        // An empty column between bars counts, but nothing after a last bar does: "a|b|c|" splits
        // into three and is refused.
        if (cols.size() != 4) return fail("expected four columns separated by '|'");

        Character c;
        std::istringstream head(cols[0]);
        if (!(head >> c.index >> c.tag)) return fail("expected an index and a tag");
        std::string rest;
        // Takes all that is left of the column, so a name may contain spaces.
        std::getline(head, rest);
        c.name = trim(rest);
        if (c.name.empty() || c.name.size() > 19) return fail("the name must have 1 to 19 characters");
        // The next index must equal the number of characters already stored, which rules out gaps,
        // repeats and a wrong order.
        if (c.index != int(out.size())) return fail("the indexes must run 0, 1, 2, ... in order");

        std::istringstream colour(cols[1]);
        std::istringstream style(cols[2]);
        std::istringstream face(cols[3]);
        if (!(colour >> c.red >> c.green >> c.blue)) return fail("expected red green blue");
        if (!(style >> c.attackweight >> c.defendweight >> c.jumpweight >> c.jumpbonus >> c.skill >> c.defendmin >>
              c.threatweight >> c.threatmin))
            return fail("expected eight play-style numbers");
        if (!(face >> c.skin >> c.hair >> c.hairstyle >> c.hat >> c.eyes >> c.beard >> c.detail >> c.head >> c.nose >>
              c.iris >> c.temper >> c.brows))
            return fail("expected twelve face words");
        std::string extra;
        // One more word after the expected values makes an extraction succeed, which is the error
        // here.
        if (colour >> extra || style >> extra || face >> extra) return fail("too many values");
        const std::string* words[] = {&c.skin,   &c.hair, &c.hairstyle, &c.hat,  &c.eyes,   &c.beard,
                                      &c.detail, &c.head, &c.nose,      &c.iris, &c.temper, &c.brows};
        for (size_t i = 0; i < 12; ++i) {
            const auto& known = face_words[i];
            if (std::find(known.begin(), known.end(), *words[i]) == known.end())
                return fail("unknown " + std::string(face_columns[i]) + " '" + *words[i] + "'");
        }

        // clang-format off
        const Range ranges[] = {
            {&c.red, 0, 63, "red"},
            {&c.green, 0, 63, "green"},
            {&c.blue, 0, 63, "blue"},
            {&c.attackweight, -50, 50, "attack"},
            {&c.defendweight, -50, 50, "defend"},
            {&c.jumpweight, -50, 50, "jumpw"},
            {&c.jumpbonus, -50, 50, "jumpbonus"},
            {&c.skill, 0, 10, "skill"},
            {&c.defendmin, 0, 8, "defendmin"},
            {&c.threatweight, -50, 50, "threat"},
            {&c.threatmin, 0, 8, "threatmin"},
        };
        // clang-format on
        for (const Range& r : ranges)
            if (*r.field < r.lo || *r.field > r.hi)
                return fail(std::string(r.what) + " must lie in " + std::to_string(r.lo) + ".." +
                            std::to_string(r.hi));
        out.push_back(c);
    }
    // Together with the index check this means the list holds exactly the indexes 0 to 17.
    if (out.size() != 18) {
        why = path + ": the game needs exactly 18 characters, found " + std::to_string(out.size());
        return false;
    }
    return true;
}

}  // namespace gen
