// SPDX-License-Identifier: MIT
#include "host/script.h"

#include "host/host.h"

#include <cctype>
#include <optional>

namespace host {
namespace {

// Parses script text line by line into primitive steps, throwing ScriptError at the first line it
// cannot accept. parse_script() skips blanks and comments, handles `type` on the raw line, and
// splits the other commands into words. LineParser checks those words and appends steps straight
// to the result, each with its source line number. Compound commands such as `click` become
// several steps, so whoever runs the result needs to know only the primitive ones.
[[noreturn]] void fail(int line, const std::string& what) {
    throw ScriptError{line, "line " + std::to_string(line) + ": " + what};
}

std::vector<std::string> split_words(const std::string& s) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        size_t j = i;
        while (j < s.size() && !std::isspace(static_cast<unsigned char>(s[j]))) ++j;
        // Only non-empty words are kept, so trailing blanks add nothing and callers may read a
        // word's first character.
        if (j > i) words.push_back(s.substr(i, j - i));
        i = j;
    }
    return words;
}

// A decimal integer within [lo, hi]; nothing else in the word.
std::optional<int> number(const std::string& w, long lo, long hi) {
    size_t i = 0;
    bool neg = false;
    if (i < w.size() && (w[i] == '-' || w[i] == '+')) neg = w[i++] == '-';
    // Refuses an empty word or a lone sign. Nine digits at most keep v within a 32-bit long, so
    // the range test comes after the sum without overflow; leading zeros count towards the nine.
    if (i == w.size() || w.size() - i > 9) return std::nullopt;
    long v = 0;
    for (; i < w.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(w[i]))) return std::nullopt;
        v = v * 10 + (w[i] - '0');
    }
    if (neg) v = -v;
    if (v < lo || v > hi) return std::nullopt;
    return static_cast<int>(v);
}

constexpr long coord_limit = 100000;  // far off screen; clamped when the pointer moves

struct LineParser {
    int line;
    std::vector<std::string> w;  // w[0] is the command
    std::vector<ScriptLine>& out;

    void need_args(size_t lo, size_t hi, const char* usage) {
        // w holds at least the command; with an empty w this subtraction would wrap round to a
        // huge count.
        size_t n = w.size() - 1;
        if (n < lo || n > hi) fail(line, "'" + w[0] + "' expects " + usage);
    }
    int num(size_t i, long lo, long hi, const char* what) {
        auto v = number(w[i], lo, hi);
        if (!v) fail(line, "'" + w[0] + "': bad " + what + " '" + w[i] + "'");
        return *v;
    }
    int coord(size_t i) { return num(i, -coord_limit, coord_limit, "coordinate"); }
    // Returns the button bits that ScriptLine carries. fail() does not return, so no value is
    // needed after it.
    int button(size_t i) {
        if (w[i] == "left") return 1;
        if (w[i] == "right") return 2;
        fail(line, "'" + w[0] + "': unknown button '" + w[i] + "' (left or right)");
    }
    void emit(ScriptOp op, int a = 0, int b = 0, std::string text = {}) {
        out.push_back(ScriptLine{line, op, a, b, std::move(text)});
    }
};

}  // namespace

std::vector<ScriptLine> parse_script(const std::string& text) {
    std::vector<ScriptLine> out;
    size_t pos = 0;
    int line = 0;
    bool commands = false;  // a command other than `seed` came before
    // The `<=` lets a last line without a newline end the loop by itself, while text ending in a
    // newline makes one more, empty pass that breaks below. For "sync\n", pos becomes 5, equal to
    // the size, and the second pass finds nothing.
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) nl = text.size();
        std::string raw = text.substr(pos, nl - pos);
        pos = nl + 1;
        ++line;
        // Drops the carriage return of a CRLF line, which `type` would otherwise send as a key.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        if (nl == text.size() && raw.empty()) break;

        size_t first = 0;
        while (first < raw.size() && std::isspace(static_cast<unsigned char>(raw[first]))) ++first;
        if (first == raw.size() || raw[first] == '#') continue;

        // `type` takes the rest of the line verbatim: everything after the
        // single blank that follows the word.
        if (raw.compare(first, 4, "type") == 0 &&
            (raw.size() == first + 4 || std::isspace(static_cast<unsigned char>(raw[first + 4])))) {
            // The word and its single blank take five characters, so at least a sixth is needed.
            // "type  a", with two blanks, sends a space and then "a".
            if (raw.size() <= first + 5) fail(line, "'type' expects the text to type");
            // Read as unsigned char so that bytes above 127 give codes 128..255 rather than
            // negative ones. Text outside ASCII gives one key step a byte.
            for (unsigned char c : raw.substr(first + 5)) {
                out.push_back(ScriptLine{line, ScriptOp::key, c, 0, {}});
            }
            continue;
        }

        std::string body = raw.substr(first);
        size_t hash = body.find('#');
        // A '#' cuts the line even inside a word: "wait 5#x" is read as "wait 5".
        if (hash != std::string::npos) body.resize(hash);
        LineParser p{line, split_words(body), out};
        // There is always a first word, because the line's first character is neither blank nor
        // '#'.
        const std::string& cmd = p.w[0];

        if (cmd == "seed") {
            // The seed is drawn at start-up, before any line runs: a seed
            // line further down would only look as if it acted there.
            if (commands) fail(line, "'seed' must come before every other command");
            p.need_args(1, 1, "a number 0..4294967295");
            const std::string& v = p.w[1];
            uint32_t n = 0;
            if (!parse_seed(v, n)) fail(line, "'seed': bad seed '" + v + "' (0..4294967295)");
            // Stored as text because a 32-bit unsigned seed may not fit the int fields;
            // to_string() gives it one plain decimal form.
            p.emit(ScriptOp::seed, 0, 0, std::to_string(n));
            // Set here too, so a second `seed` line is refused.
            commands = true;
            continue;
        }
        commands = true;

        if (cmd == "wait") {
            p.need_args(1, 1, "a number of frames");
            p.emit(ScriptOp::wait, p.num(1, 0, 100000000, "frame count"));
        } else if (cmd == "wait-ms") {
            p.need_args(1, 1, "a number of milliseconds");
            p.emit(ScriptOp::wait_ms, p.num(1, 0, 100000000, "millisecond count"));
        } else if (cmd == "sync") {
            p.need_args(0, 0, "nothing after it");
            p.emit(ScriptOp::sync);
        } else if (cmd == "move") {
            p.need_args(2, 2, "X Y");
            p.emit(ScriptOp::move, p.coord(1), p.coord(2));
        } else if (cmd == "press" || cmd == "release") {
            p.need_args(1, 1, "left or right");
            p.emit(cmd == "press" ? ScriptOp::press : ScriptOp::release, p.button(1));
        } else if (cmd == "click") {
            // The counts leave out the command word, whereas w.size() includes it: a third
            // argument makes the size 4. "click 10 20" becomes move 10 20, press 1, wait 2,
            // release 1, wait 2.
            p.need_args(2, 3, "X Y [right]");
            int x = p.coord(1), y = p.coord(2);
            int b = p.w.size() == 4 ? p.button(3) : 1;
            p.emit(ScriptOp::move, x, y);
            p.emit(ScriptOp::press, b);
            p.emit(ScriptOp::wait, 2);
            p.emit(ScriptOp::release, b);
            p.emit(ScriptOp::wait, 2);
        } else if (cmd == "drag") {
            p.need_args(4, 5, "X1 Y1 X2 Y2 [right]");
            int x1 = p.coord(1), y1 = p.coord(2), x2 = p.coord(3), y2 = p.coord(4);
            int b = p.w.size() == 6 ? p.button(5) : 1;
            p.emit(ScriptOp::move, x1, y1);
            p.emit(ScriptOp::press, b);
            // The press is held for two frames before the pointer moves, and two more pass at the
            // target before the release.
            p.emit(ScriptOp::wait, 2);
            p.emit(ScriptOp::move, x2, y2);
            p.emit(ScriptOp::wait, 2);
            p.emit(ScriptOp::release, b);
            p.emit(ScriptOp::wait, 2);
        } else if (cmd == "key") {
            p.need_args(1, 1, "esc, enter, backspace, space or a key code 0..255");
            const std::string& k = p.w[1];
            // -1 marks a word that is no key name and is then tried as a number, so "esc" and "27"
            // give the same step.
            int code = k == "esc" ? 27 : k == "enter" ? 13 : k == "backspace" ? 8 : k == "space" ? 32 : -1;
            if (code < 0) {
                auto v = number(k, 0, 255);
                if (!v) fail(line, "'key': unknown key '" + k + "' (esc, enter, backspace, space or 0..255)");
                code = *v;
            }
            p.emit(ScriptOp::key, code);
        } else if (cmd == "shot") {
            p.need_args(1, 1, "a file name");
            const std::string& name = p.w[1];
            for (unsigned char c : name) {
                // With no '/' allowed, the name cannot lead into another directory; the test after
                // the loop also rules out "." and "..".
                if (!std::isalnum(c) && c != '-' && c != '_' && c != '.') {
                    fail(line, "'shot': the name '" + name + "' may hold only letters, digits, '-', '_' and '.'");
                }
            }
            if (name[0] == '.') fail(line, "'shot': the name '" + name + "' must not start with '.'");
            p.emit(ScriptOp::shot, 0, 0, name);
        } else {
            fail(line, "unknown command '" + cmd + "'");
        }
    }
    return out;
}

}  // namespace host
