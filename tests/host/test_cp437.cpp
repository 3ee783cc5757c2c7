// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "host/cp437.h"

using host::utf8_to_cp437;

TEST(Cp437, TypedTextBecomesCodePageBytes) {
    struct Case {
        const char* utf8;
        std::string cp437;
    } cases[] = {
        {"Abc 1!~", "Abc 1!~"},
        {"\xC3\xA9", "\x82"},                // é
        {"\xC3\xBC", "\x81"},                // ü
        {"\xC3\x87", "\x80"},                // Ç
        {"\xC3\x91o\xC3\xB1", "\xA5o\xA4"},  // Ñoñ
        {"\xC3\x9F", "\xE1"},                // ß
        {"\xCE\xB2", "\xE1"},                // β shares the glyph
        {"\xE2\x82\xA7", "\x9E"},            // ₧
        {"\xE2\x96\x88", "\xDB"},            // █
        {"\xC2\xA0", "\xFF"},                // no-break space
        {"\xE2\x8C\x82", "\x7F"},            // ⌂
        {"\xE2\x82\xAC", ""},                // € is not in the code page
        {"a\xF0\x9F\x98\x80z", "az"},        // an emoji is dropped
        {"\t\n\x7F", ""},                    // control characters
        {"\xC3", ""},                        // cut off
        {"\xA9x", "x"},                      // stray continuation byte
        {"\xC3(", "("},                      // broken sequence
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8_to_cp437(c.utf8), c.cp437) << c.utf8;
    }
}

TEST(Cp437, EveryUpperByteHasOneCharacterThatMapsBack) {
    // Each byte 128..255 is reached by exactly one of the table's characters.
    int reached[256] = {};
    for (char32_t c = 0x80; c < 0x2600; ++c) {
        int v = host::unicode_to_cp437(c);
        if (v >= 128) ++reached[v];
    }
    for (int b = 128; b < 256; ++b) {
        int expect = (b == 0xE1 || b == 0xE6 || b == 0xEA) ? 2 : 1;  // the shared glyphs
        EXPECT_EQ(reached[b], expect) << b;
    }
}
