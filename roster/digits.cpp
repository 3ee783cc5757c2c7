// Numbers on the roster screens, and what of the roster files they may read.
//
// A value is shown with at most k digits, its last k decimal digits, with the
// leading zeros dropped (0 still shows as "0"). The record fields are 16-bit
// and nothing stops a career score from wrapping past 32767, so a negative
// value can come out of a file: it is shown as a minus sign followed by the
// digits of its magnitude under the same rule ("-45"), one character longer
// than k at most. The player then sees that the number went wrong instead of
// a made-up positive figure.
#include <cstdio>
#include <cstdlib>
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

// What the roster screens may read of the player roster. A header above the
// file's whole records counts only those; a header that cannot be right
// (negative, or above the 100 records a roster can have) is ignored and the
// whole records there are counted, so that no character the file holds
// vanishes from the screens, and a new one is appended behind them. Never
// more than 100, so no screen indexes past its 100-entry tables.
int playerrecords() {
    int16_t header = 0;
    if (!readrecnum(playerroster, header)) return -1;
    long held = 0;
    if (FILE* f = std::fopen(playerroster, "rb")) {
        if (std::fseek(f, 0, SEEK_END) == 0) {
            const long size = std::ftell(f);
            if (size > 2) held = (size - 2) / playerrecsize;
        }
        std::fclose(f);
    }
    long n = header < 0 || header > 100 ? held : (header < held ? header : held);
    return static_cast<int>(n > 100 ? 100 : n);
}

int enemyrecords() {
    int16_t header = 0;
    if (!readrecnum(enemyroster, header)) return -1;
    const int n = completerecords(enemyroster);
    return n > numenem ? numenem : n;
}

int namelength(const char* name) { return static_cast<int>(strnlen(name, 19)); }
