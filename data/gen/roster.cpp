// The enemy roster "vembrost.dat": a 16-bit record count, then one record of
// 12,564 bytes per character (name, two blocks of 16-bit fields, five faces).
#include <cstring>

#include "data/gen/gen.h"

namespace gen {

std::vector<uint8_t> make_roster(const std::vector<Character>& chars) {
    std::vector<uint8_t> out;
    auto put16 = [&](int v) {
        uint16_t u = uint16_t(int16_t(v));
        out.push_back(uint8_t(u & 0xFF));
        out.push_back(uint8_t(u >> 8));
    };
    put16(int(chars.size()));
    for (const Character& c : chars) {
        char name[20] = {};
        std::strncpy(name, c.name.c_str(), 19);
        out.insert(out.end(), name, name + 20);
        // Fields 1..11: a fresh record, then the play style and the colour.
        const int first[11] = {0, 0, 0, c.attackweight, c.defendweight, c.jumpweight, c.jumpbonus,
                               c.skill, c.red, c.green, c.blue};
        for (int v : first) put16(v);
        // Fields 15..25: career score, shut-outs, defendmin, champion,
        // threatweight, threatmin, titles, and the two spare fields.
        const int second[11] = {0, 0, 0, c.defendmin, 0, c.threatweight, c.threatmin, 0, 0, 0, 0};
        for (int v : second) put16(v);
        std::vector<uint8_t> faces = make_faces(c);
        out.insert(out.end(), faces.begin(), faces.end());
    }
    return out;
}

}  // namespace gen
