// SPDX-License-Identifier: MIT
#include "data/audio/score.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>

namespace gen {

namespace {

// Ticks to a quarter note, also written into the file header. A whole note is then 1920 ticks, so
// even a 1/32 (60), dotted (90) or as a triplet (40), comes out as a whole number.
constexpr uint32_t kPpq = 480;
constexpr uint32_t kWhole = 4 * kPpq;

// Keeps the source line with each word, because most mistakes in the notes are found only when
// they are played, long after the text was read.
struct Token {
    std::string text;
    int line;
};

// Channel and program count from 1 as in the score text; compile_score subtracts 1 when it writes
// them as MIDI bytes.
struct TrackDef {
    std::string name;
    int channel = 1;  // 1..16
    int program = 1;  // 1..128
    int volume = 100;
    int pan = 64;
    int reverb = 20;
    int gate = 92;
    int accent = 0;  // velocity added on the downbeat (half on the middle beat, minus half off the beat)
    int line = 0;
    std::vector<Token> body;
};

// Ticks count from the start of the song here. They become differences between neighbouring events
// only when the track is written, after sorting.
struct Event {
    uint32_t tick;
    int order;  // note-offs before note-ons at the same tick
    uint8_t status, d1, d2;
};

// Thrown by fail() from any depth of parsing or playing and caught in compile_score, which hands
// the text to its caller.
struct Failure {
    std::string why;
};

[[noreturn]] void fail(int line, const std::string& why) {
    throw Failure{"line " + std::to_string(line) + ": " + why};
}

// Case matters: 'k' is 36 but 'K' is 35. An unknown letter gives -1, which key_of reports together
// with the line.
int drum_key(char c) {
    switch (c) {
        case 'k': return 36;
        case 'K': return 35;
        case 's': return 38;
        case 'S': return 40;
        case 'p': return 39;
        case 'h': return 42;
        case 'f': return 44;
        case 'o': return 46;
        case 'c': return 49;
        case 'y': return 51;
        case 'b': return 53;
        case 'a': return 54;
        case 'w': return 56;
        case 't': return 45;
        case 'm': return 47;
        case 'i': return 50;
        default: return -1;
    }
}

// Splits a body line into tokens: words, and the brackets as tokens of their
// own (a closing bracket keeps what follows it: `)x4`, `]/2`).
void tokenise(const std::string& line, int number, std::vector<Token>& out) {
    // Tokens are appended, so a body can run over several lines. "(C4/8 D4)x2" gives "(", "C4/8",
    // "D4" and ")x2".
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        // The first character is taken unconditionally, so a token is never empty. Player::run
        // relies on that when it looks at s[0].
        size_t start = i++;
        if (c != '(' && c != '[' && c != '|') {
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])) && line[i] != '(' &&
                   line[i] != '[' && line[i] != ')' && line[i] != ']' && line[i] != '|')
                ++i;
        }
        out.push_back({line.substr(start, i - start), number});
    }
}

int parse_int(const std::string& s, int line, const std::string& what) {
    if (s.empty()) fail(line, "missing " + what);
    size_t used = 0;
    int v = 0;
    try {
        v = std::stoi(s, &used);
    } catch (...) {
        fail(line, "bad " + what + " '" + s + "'");
    }
    // stoi stops quietly at the first character that is no digit, so "12x" would pass as 12
    // without this comparison.
    if (used != s.size()) fail(line, "bad " + what + " '" + s + "'");
    return v;
}

// "/4", "/8.", "/8t", "/2+8" (the text after the slash).
uint32_t parse_length(const std::string& s, int line) {
    // Lengths joined by '+' add up: "2+8" is 960 + 240 = 1200 ticks. "8." is 240 + 120 = 360, and
    // "8t" is 240 * 2 / 3 = 160.
    uint32_t total = 0;
    std::stringstream parts(s);
    std::string part;
    while (std::getline(parts, part, '+')) {
        bool dotted = false, triplet = false;
        while (!part.empty() && (part.back() == '.' || part.back() == 't')) {
            (part.back() == '.' ? dotted : triplet) = true;
            part.pop_back();
        }
        int d = parse_int(part, line, "length");
        if (d != 1 && d != 2 && d != 4 && d != 8 && d != 16 && d != 32)
            fail(line, "length must be 1, 2, 4, 8, 16 or 32");
        uint32_t ticks = kWhole / uint32_t(d);
        if (dotted) ticks += ticks / 2;
        if (triplet) ticks = ticks * 2 / 3;
        total += ticks;
    }
    // Reached with nothing after the slash: getline then yields no part at all, so the check in
    // parse_int never sees the empty text.
    if (total == 0) fail(line, "empty length");
    return total;
}

// Turns the tokens of one track into events. The position, the last length and a pending accent
// are members and carry on through groups and phrases, while velocity, transposition and gate are
// passed by value to run, so a change inside a group or phrase ends with it. compile_score fills
// the fields by position, so their order must match the initializer there. The phrases and the
// track are references and must outlive the player.
struct Player {
    const std::map<std::string, std::vector<Token>>& phrases;
    const TrackDef& track;
    uint32_t bar_ticks;
    uint32_t beat_ticks;
    uint32_t tick = 0;
    bool accent_next = false;  // a `>` before the next note
    // A track whose first note gives no length starts with a quarter note.
    uint32_t last_length = kPpq;
    std::vector<Event> events;
    // Counts phrases being played inside one another; bracketed groups do not add to it.
    int depth = 0;

    // Channel 10 is the percussion channel of General MIDI, where a key selects an instrument
    // instead of a pitch.
    bool drums() const { return track.channel == 10; }

    // One note or drum name, without its length. Returns the MIDI key.
    int key_of(const std::string& name, int line, int transpose) const {
        // Drum names ignore the transposition, since shifting the key would pick another
        // instrument. A drum without a letter can be given by number: "n60" is key 60.
        if (drums()) {
            int key = -1;
            if (name.size() > 1 && name[0] == 'n')
                key = parse_int(name.substr(1), line, "drum key");
            else if (name.size() == 1)
                key = drum_key(name[0]);
            if (key < 0) fail(line, "unknown drum '" + name + "'");
            if (key >= 77 && key <= 81) fail(line, "drum keys 77..81 are silent in the FM kit");
            if (key > 127) fail(line, "drum key out of range");
            return key;
        }
        // Semitones above C, indexed by letter. The octave number changes at C, so A and B are the
        // highest entries.
        static const int base[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
        if (name.empty() || name[0] < 'A' || name[0] > 'G') fail(line, "unknown note '" + name + "'");
        int key = base[name[0] - 'A'];
        size_t at = 1;
        while (at < name.size() && (name[at] == '#' || name[at] == 'b')) {
            key += name[at] == '#' ? 1 : -1;
            ++at;
        }
        int octave = parse_int(name.substr(at), line, "octave");
        // C4 is 0 + 5 * 12 = 60, and Bb3 is 11 - 1 + 4 * 12 = 58. The range is checked after
        // transposing, so a note that is valid as written can still be refused.
        key += (octave + 1) * 12 + transpose;
        if (key < 0 || key > 127) fail(line, "note '" + name + "' out of range");
        return key;
    }

    // The metre's own dynamics: the first beat of a bar leans on, the middle
    // beat a little, what falls between beats is played softer; `>` stresses
    // one note.
    int shaped(int velocity) {
        // In 4/4 with accent=10, a note at tick 0 gains 10, one at 960 gains 5, one at 240 loses 5
        // and one at 480 stays as it is. In 3/4 the middle of the bar, tick 720, is not on a beat,
        // so it counts as off the beat; in 6/8 it is on one and gains.
        int a = track.accent;
        uint32_t in_bar = tick % bar_ticks;
        if (in_bar == 0)
            velocity += a;
        else if (bar_ticks % 2 == 0 && in_bar == bar_ticks / 2 && in_bar % beat_ticks == 0)
            velocity += a / 2;
        else if (in_bar % beat_ticks != 0)
            velocity -= a / 2;
        // A track without an accent setting still needs an audible stress, hence the 16.
        if (accent_next) velocity += a > 0 ? a : 16;
        accent_next = false;
        // The lower bound is 1 because a MIDI note-on with velocity 0 means note-off.
        return std::clamp(velocity, 1, 127);
    }

    void note(const std::vector<int>& keys, uint32_t length, int velocity, int gate) {
        // Called once for the whole chord: shaped() clears the pending accent, so calling it for
        // each key would stress only the first.
        velocity = shaped(velocity);
        // At gate 92 a quarter note sounds for 480 * 92 / 100 = 441 ticks. It must last at least
        // one tick: with both events on the same tick the sort would put the note-off first and
        // leave the note hanging.
        uint32_t sounding = std::max<uint32_t>(1, length * uint32_t(gate) / 100);
        uint8_t ch = uint8_t(track.channel - 1);
        for (int k : keys) {
            events.push_back({tick, 1, uint8_t(0x90 | ch), uint8_t(k), uint8_t(velocity)});
            events.push_back({tick + sounding, 0, uint8_t(0x80 | ch), uint8_t(k), 64});
        }
        // The position moves by the full length, so the gate leaves a gap before the next note
        // without shifting it.
        tick += length;
    }

    // Splits "C4/8." into name and length; a bare name keeps the last length.
    uint32_t split(const std::string& tok, std::string& name, int line) {
        // A rest also passes through here, so "r/8" makes the bare notes that follow it eighths
        // too.
        size_t slash = tok.find('/');
        name = tok.substr(0, slash);
        if (slash != std::string::npos) last_length = parse_length(tok.substr(slash + 1), line);
        return last_length;
    }

    // Plays tokens from `i` up to the end or (inside a group) the closing
    // bracket, which is left at `i`.
    void run(const std::vector<Token>& t, size_t& i, bool in_group, int velocity, int transpose, int gate) {
        while (i < t.size()) {
            const Token& tok = t[i];
            const std::string& s = tok.text;
            // Only the nested call for a group may stop here. The caller has already found this
            // bracket itself and reads the repeat count from it.
            if (s[0] == ')') {
                if (!in_group) fail(tok.line, "')' without '('");
                return;
            }
            ++i;
            if (s == "(") {
                size_t start = i;
                // Finds the matching bracket before anything is played, since the repeat count
                // stands behind it. Inner groups raise and lower the level, so their brackets are
                // passed over.
                size_t end = start;
                int level = 0;
                for (; end < t.size(); ++end) {
                    if (t[end].text == "(") ++level;
                    if (t[end].text[0] == ')') {
                        if (level == 0) break;
                        --level;
                    }
                }
                if (end == t.size()) fail(tok.line, "'(' without ')'");
                const std::string& close = t[end].text;
                int count = 1;
                if (close.size() > 1) {
                    if (close[1] != 'x') fail(t[end].line, "expected ')xN'");
                    count = parse_int(close.substr(2), t[end].line, "repeat count");
                    if (count < 1 || count > 64) fail(t[end].line, "repeat count out of range");
                }
                // Each pass starts with the velocity, transposition and gate from before the
                // group, but the last length carries over: after a quarter, "(C4 D4/8)x2" plays
                // its first C4 as a quarter and its second as an eighth.
                for (int n = 0; n < count; ++n) {
                    size_t k = start;
                    run(t, k, true, velocity, transpose, gate);
                }
                i = end + 1;
            } else if (s == "[") {
                std::vector<int> keys;
                while (i < t.size() && t[i].text[0] != ']') {
                    // The notes of a chord share one length, so a slash inside the brackets is
                    // refused. Without a length after the closing bracket the last one is used.
                    if (t[i].text.find('/') != std::string::npos) fail(t[i].line, "give a chord's length after ']'");
                    keys.push_back(key_of(t[i].text, t[i].line, transpose));
                    ++i;
                }
                if (i == t.size()) fail(tok.line, "'[' without ']'");
                const std::string& close = t[i].text;
                if (close.size() > 1) {
                    if (close[1] != '/') fail(t[i].line, "expected ']/length'");
                    last_length = parse_length(close.substr(2), t[i].line);
                }
                if (keys.empty()) fail(tok.line, "empty chord");
                ++i;
                note(keys, last_length, velocity, gate);
            } else if (s[0] == ']') {
                fail(tok.line, "']' without '['");
            } else if (s == "|") {
                // A bar line makes no sound; it only checks the sum of the lengths before it.
                // Seven eighths in 4/4 leave the position at 1680 of 1920 and fail here. Within a
                // phrase the check uses the position where the phrase is being played.
                if (tick % bar_ticks != 0)
                    fail(tok.line, "bar line " + std::to_string(tick % bar_ticks) + " ticks into a bar (a bar is " +
                                       std::to_string(bar_ticks) + ")");
            } else if (s[0] == '$') {
                auto it = phrases.find(s.substr(1));
                if (it == phrases.end()) fail(tok.line, "no phrase '" + s.substr(1) + "'");
                // A phrase that plays itself would recurse without end; the seventeenth level is
                // refused instead.
                if (++depth > 16) fail(tok.line, "phrases nested too deep (does one play itself?)");
                size_t k = 0;
                // The phrase is not a group, so a stray ')' in it is reported instead of ending
                // the phrase early.
                run(it->second, k, false, velocity, transpose, gate);
                --depth;
            } else if (s[0] == '>') {
                // A '>' on its own waits through rests for the next note. Before a chord it always
                // stands alone, because the tokeniser splits at '[', so ">[C4 E4]/2" stresses the
                // whole chord.
                accent_next = true;
                if (s.size() > 1) {
                    // `>C5/4`: the accent and its note in one word.
                    std::string name;
                    uint32_t length = split(s.substr(1), name, tok.line);
                    if (name == "r") fail(tok.line, "an accent on a rest");
                    note({key_of(name, tok.line, transpose)}, length, velocity, gate);
                }
            } else if (s[0] == 'v' && s.size() > 1 && std::isdigit(static_cast<unsigned char>(s[1]))) {
                velocity = parse_int(s.substr(1), tok.line, "velocity");
                if (velocity < 1 || velocity > 127) fail(tok.line, "velocity out of range");
            } else if (s[0] == 'g' && s.size() > 1 && std::isdigit(static_cast<unsigned char>(s[1]))) {
                gate = parse_int(s.substr(1), tok.line, "gate");
                if (gate < 1 || gate > 100) fail(tok.line, "gate out of range");
            } else if (s[0] == 'T' && s.size() > 1) {
                // Sets the transposition instead of adding to it: "T+5" within a phrase played at
                // T-12 gives 5, not -7.
                transpose = parse_int(s.substr(1)[0] == '+' ? s.substr(2) : s.substr(1), tok.line, "transposition");
            } else {
                std::string name;
                uint32_t length = split(s, name, tok.line);
                // A rest only moves the position and leaves a pending accent in place.
                if (name == "r")
                    tick += length;
                else
                    note({key_of(name, tok.line, transpose)}, length, velocity, gate);
            }
        }
    }
};

// Writes a MIDI variable-length number: seven bits to a byte, highest first, with the top bit set
// on each byte but the last. 480 becomes 0x83 0x60, and 0 still takes one byte. Five bytes hold
// any 32-bit value.
void put_vlq(std::vector<uint8_t>& b, uint32_t v) {
    uint8_t tmp[5];
    int n = 0;
    tmp[n++] = uint8_t(v & 0x7F);
    while (v >>= 7) tmp[n++] = uint8_t(0x80 | (v & 0x7F));
    while (n) b.push_back(tmp[--n]);
}

void put_be(std::vector<uint8_t>& b, uint32_t v, int bytes) {
    // Highest byte first, as MIDI files want it: 480 in two bytes is 0x01 0xE0.
    for (int i = bytes - 1; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
}

void put_meta(std::vector<uint8_t>& b, uint8_t type, const std::string& data) {
    b.push_back(0);  // delta
    b.push_back(0xFF);
    b.push_back(type);
    put_vlq(b, uint32_t(data.size()));
    b.insert(b.end(), data.begin(), data.end());
}

// The length comes before the contents, so a track has to be finished in its own buffer before it
// can be added to the file.
void put_chunk(std::vector<uint8_t>& smf, const std::vector<uint8_t>& body) {
    smf.insert(smf.end(), {'M', 'T', 'r', 'k'});
    put_be(smf, uint32_t(body.size()), 4);
    smf.insert(smf.end(), body.begin(), body.end());
}

// The delta before the end mark carries the silence after the last event, which is how a track
// that finishes early still lasts as long as the song.
void put_end(std::vector<uint8_t>& b, uint32_t delta) {
    put_vlq(b, delta);
    b.insert(b.end(), {0xFF, 0x2F, 0x00});
}

}  // namespace

// Works in two stages: the whole text is read into phrases and tracks first, and only then played
// and written. A track may therefore use a phrase defined further down, and the last tempo and
// time lines hold for the whole song. On failure smf is empty and why names the line.
bool compile_score(const std::string& text, std::vector<uint8_t>& smf, ScoreInfo& info, std::string& why) {
    smf.clear();
    info = ScoreInfo{};
    try {
        std::string title = "Turncoat";
        int tempo = 120;
        int beats = 4, unit = 4;
        std::map<std::string, std::vector<Token>> phrases;
        std::vector<TrackDef> tracks;
        // Where lines of notes go: the phrase or track opened last, or null before the first one.
        std::vector<Token>* body = nullptr;

        std::istringstream in(text);
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            // '#' starts a comment at the start of a line or after a blank;
            // right after a letter it is a sharp (F#3).
            for (size_t at = 0; at < line.size(); ++at)
                if (line[at] == '#' && (at == 0 || std::isspace(static_cast<unsigned char>(line[at - 1])))) {
                    line.resize(at);
                    break;
                }
            std::istringstream words(line);
            std::string key;
            if (!(words >> key)) continue;
            if (key == "title") {
                std::getline(words >> std::ws, title);
            } else if (key == "tempo") {
                std::string v;
                // If the value is missing, v stays empty and parse_int reports it.
                words >> v;
                tempo = parse_int(v, number, "tempo");
                if (tempo < 20 || tempo > 400) fail(number, "tempo out of range");
            } else if (key == "time") {
                std::string v;
                words >> v;
                size_t slash = v.find('/');
                if (slash == std::string::npos) fail(number, "time wants beats/unit, e.g. 4/4");
                beats = parse_int(v.substr(0, slash), number, "beats");
                unit = parse_int(v.substr(slash + 1), number, "beat unit");
                if (beats < 1 || beats > 16 || (unit != 2 && unit != 4 && unit != 8))
                    fail(number, "unsupported time signature");
            } else if (key == "define") {
                std::string name;
                if (!(words >> name)) fail(number, "define wants a name");
                if (phrases.count(name)) fail(number, "phrase '" + name + "' defined twice");
                // Entries of a std::map stay in place as others are added, so this pointer remains
                // valid. Notes may begin on the define line itself.
                body = &phrases[name];
                std::string rest;
                std::getline(words, rest);
                tokenise(rest, number, *body);
            } else if (key == "track") {
                TrackDef t;
                t.line = number;
                if (!(words >> t.name)) fail(number, "track wants a name");
                std::string kv;
                while (words >> kv) {
                    size_t eq = kv.find('=');
                    if (eq == std::string::npos) fail(number, "expected key=value, got '" + kv + "'");
                    std::string k = kv.substr(0, eq);
                    int v = parse_int(kv.substr(eq + 1), number, k);
                    // Reads v of the current setting and either throws or returns it, so each
                    // branch below can assign the result directly.
                    auto in_range = [&](int lo, int hi) {
                        if (v < lo || v > hi) fail(number, k + " out of range");
                        return v;
                    };
                    if (k == "ch")
                        t.channel = in_range(1, 16);
                    else if (k == "prog")
                        t.program = in_range(1, 128);
                    else if (k == "vol")
                        t.volume = in_range(0, 127);
                    else if (k == "pan")
                        t.pan = in_range(0, 127);
                    else if (k == "rev")
                        t.reverb = in_range(0, 127);
                    else if (k == "gate")
                        t.gate = in_range(1, 100);
                    else if (k == "accent")
                        t.accent = in_range(0, 40);
                    else
                        fail(number, "unknown track setting '" + k + "'");
                }
                tracks.push_back(t);
                // Has to be set again after each push_back, which may move the earlier tracks in
                // memory.
                body = &tracks.back().body;
            } else {
                if (!body) fail(number, "notes before the first track or define");
                // Passes the whole line, because the word already read into key is its first note.
                tokenise(line, number, *body);
            }
        }
        if (tracks.empty()) fail(number, "no tracks");
        if (tracks.size() > 15) fail(number, "too many tracks");

        // 6/8 gives 6 * 1920 / 8 = 1440 ticks to a bar.
        uint32_t bar_ticks = uint32_t(beats) * kWhole / uint32_t(unit);
        std::vector<std::vector<Event>> played;
        uint32_t song_end = 0;
        for (const TrackDef& t : tracks) {
            Player p{phrases, t, bar_ticks, kWhole / uint32_t(unit), 0, false, kPpq, {}, 0};
            size_t i = 0;
            // Each track starts at tick 0 with velocity 96 and no transposition; only the gate
            // comes from its settings.
            p.run(t.body, i, false, 96, 0, t.gate);
            song_end = std::max(song_end, p.tick);
            // note() adds each note-off straight after its note-on, so the list is not in time
            // order. At gate 100 a repeated note starts on the tick where the previous one ends;
            // the note-off must come first or it would silence the new note.
            std::stable_sort(p.events.begin(), p.events.end(), [](const Event& a, const Event& b) {
                return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
            });
            played.push_back(std::move(p.events));
        }
        if (song_end == 0) fail(number, "the song has no notes");

        // Header: format 1, tempo track plus one track per instrument.
        smf.insert(smf.end(), {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1});
        // The extra one is the conductor track, which holds the title, metre and tempo.
        put_be(smf, uint32_t(tracks.size() + 1), 2);
        put_be(smf, kPpq, 2);

        std::vector<uint8_t> conductor;
        put_meta(conductor, 0x03, title);
        // The MIDI metre event stores the beat unit as a power of two, so 8 is written as 3.
        int log2unit = unit == 2 ? 1 : unit == 4 ? 2 : 3;
        put_meta(conductor, 0x58, std::string{char(beats), char(log2unit), 24, 8});
        // Microseconds to a quarter note: 500,000 at tempo 120. The slowest tempo allowed, 20,
        // gives 3,000,000, which still fits the three bytes.
        uint32_t us = 60000000u / uint32_t(tempo);
        put_meta(conductor, 0x51, std::string{char(us >> 16), char(us >> 8), char(us)});
        put_end(conductor, song_end);
        put_chunk(smf, conductor);

        for (size_t n = 0; n < tracks.size(); ++n) {
            const TrackDef& t = tracks[n];
            std::vector<uint8_t> b;
            put_meta(b, 0x03, t.name);
            uint8_t ch = uint8_t(t.channel - 1);
            // The leading 0 is the delta, so all settings take effect at tick 0, ahead of the
            // first note.
            auto control = [&](uint8_t c, int v) { b.insert(b.end(), {0, uint8_t(0xB0 | ch), c, uint8_t(v)}); };
            control(0, 0);  // bank 0
            b.insert(b.end(), {0, uint8_t(0xC0 | ch), uint8_t(t.program - 1)});
            control(7, t.volume);
            control(10, t.pan);
            control(91, t.reverb);
            control(93, 0);  // no chorus: the FM patches are dry enough as they are
            uint32_t now = 0;
            for (const Event& e : played[n]) {
                // Keeps song_end - now below from wrapping around, as the ticks are unsigned.
                if (e.tick > song_end) fail(t.line, "a note outlasts the song");
                put_vlq(b, e.tick - now);
                b.insert(b.end(), {e.status, e.d1, e.d2});
                now = e.tick;
            }
            put_end(b, song_end - now);
            put_chunk(smf, b);
        }

        info.length_ticks = song_end;
        // Tempo counts quarter notes whatever the beat unit: 1920 ticks at 120 are 4 quarters, or
        // 2 seconds.
        info.length_seconds = double(song_end) / kPpq * 60.0 / tempo;
        info.tracks = int(tracks.size());
    } catch (const Failure& f) {
        why = f.why;
        // A mistake can surface after the header or some tracks have been written, so the partial
        // file is dropped.
        smf.clear();
        return false;
    }
    return true;
}

}  // namespace gen
