// SPDX-License-Identifier: MIT
// The enemy roster "vembrost.dat": each character's record with a fresh
// career, its play style, its colour and its five faces. The layout is the
// roster files' own (roster/files.cpp): the generator writes through them.
#include "data/gen/gen.h"
#include "match/state.h"
#include "roster/files.h"

namespace gen {

std::vector<uint8_t> make_roster(const std::vector<Character>& chars) {
    std::vector<uint8_t> out = enemyheader(static_cast<int>(chars.size()));
    for (const Character& c : chars) {
        // A fresh record: no wins, no score, no title; the play style and
        // the colour the character has.
        int16_t row[sizeof playertype[0] / sizeof playertype[0][0]] = {};
        row[pt::attackweight] = static_cast<int16_t>(c.attackweight);
        row[pt::defendweight] = static_cast<int16_t>(c.defendweight);
        row[pt::jumpweight] = static_cast<int16_t>(c.jumpweight);
        row[pt::jumpbonus] = static_cast<int16_t>(c.jumpbonus);
        row[pt::skill] = static_cast<int16_t>(c.skill);
        row[pt::red] = static_cast<int16_t>(c.red);
        row[pt::green] = static_cast<int16_t>(c.green);
        row[pt::blue] = static_cast<int16_t>(c.blue);
        row[pt::defendmin] = static_cast<int16_t>(c.defendmin);
        row[pt::threatweight] = static_cast<int16_t>(c.threatweight);
        row[pt::threatmin] = static_cast<int16_t>(c.threatmin);
        appendenemy(out, c.name.c_str(), row, make_faces(c));
    }
    return out;
}

}  // namespace gen
