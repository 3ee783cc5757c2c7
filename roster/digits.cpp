// SPDX-License-Identifier: MIT
// Numbers and names on the roster screens.
//
// A value is shown with at most k digits, its last k decimal digits, with the
// leading zeros dropped (0 still shows as "0"). The record fields are 16-bit;
// the game stops every count at 32767 instead of wrapping, but a file written
// elsewhere can still hold a negative value: it is shown as a minus sign
// followed by the digits of its magnitude under the same rule ("-45"), one
// character longer than k at most. The player then sees that the number went
// wrong instead of a made-up positive figure.
#include <cstring>

#include "roster/roster.h"

namespace {

// The k digits of v (v >= 0) from the left, leading zeros as blanks, blanks
// removed.
int positivedigits(long v, int k, char* out) {
    long pow = 1;
    for (int i = 1; i < k; i++) pow *= 10;
    int n = 0;
    bool leading = true;
    for (int i = 1; i <= k; i++, pow /= 10) {
        const char d = static_cast<char>('0' + (v / pow) % 10);
        if (leading && d == '0' && i < k) continue;
        leading = false;
        out[n++] = d;
    }
    return n;
}

}  // namespace

// out must hold k + 1 characters.
int digitstring(int v, int k, char* out) {
    if (k < 1) return 0;
    if (v < 0) {
        out[0] = '-';
        return 1 + positivedigits(-static_cast<long>(v), k, out + 1);
    }
    return positivedigits(v, k, out);
}

// out must hold 14 characters (three groups of up to four, two dashes).
int recordstring(int wins, int losses, int ties, char* out) {
    int n = digitstring(wins, 3, out);
    out[n++] = '-';
    n += digitstring(losses, 3, out + n);
    out[n++] = '-';
    n += digitstring(ties, 3, out + n);
    return n;
}

int namelength(const char* name) { return static_cast<int>(strnlen(name, 19)); }
