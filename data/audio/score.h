// SPDX-License-Identifier: MIT
// The song scores: a compact text notation compiled into Standard MIDI Files
// (the game's .dwm songs).
//
// A score is a list of lines; `#` after a blank (or first on a line) starts a
// comment, `#` after a note letter is a sharp. A line beginning with a
// keyword starts a new section, any other line continues the section above:
//
//   title Menu theme                  the song's name (written as track name)
//   tempo 126                         quarter notes per minute
//   time 4/4                          bar length for the `|` checks (default 4/4)
//   define riff                       a named phrase; its lines follow
//   track Lead ch=1 prog=81 vol=100 pan=64 rev=20 gate=90 accent=12
//                                     a track: MIDI channel 1..16 (10 = drums),
//                                     General MIDI program 1..128 as printed in
//                                     the GM list, volume, pan, reverb send,
//                                     the share of each note's length that
//                                     sounds (percent; default 92), and the
//                                     metre's dynamics (0..40, default 0): a
//                                     note on a bar's first beat gets that much
//                                     more velocity, on its middle beat half
//                                     as much, and one between the beats half
//                                     as much less
//
// Inside a track or a phrase:
//
//   C4/4  F#3/8  Bb2/2.  E5/8t  G4/2+8   a note: letter, # or b, octave (C4 =
//                        middle C, key 60); / length 1 2 4 8 16 32, `.` dotted,
//                        `t` triplet, `+` adds lengths. Without a length a note
//                        keeps the length of the one before.
//   r/4                  a rest
//   [C4 E4 G4]/2         a chord: the notes start together, one length
//   k s h ...            drum hits (channel 10 only): k kick 36, K deep kick 35,
//                        s snare 38, S snare 2 40, p clap 39, h closed hat 42,
//                        f foot hat 44, o open hat 46, c crash 49, y ride 51,
//                        b ride bell 53, a tambourine 54, w cowbell 56,
//                        t low tom 45, m mid tom 47, i high tom 50, n<key> any key
//                        (77..81 are refused: the FM kit is silent there)
//   v96                  velocity of the notes that follow (1..127, default 96)
//   >C5/4  > [C4 E4]/2   an accent on the next note, chord or hit: the track's
//                        accent= more velocity (16 when it has none)
//   g100                 share of the length that sounds for the notes that
//                        follow (percent, the track's gate= at first)
//   T+5  T-12  T0        transpose the notes that follow by semitones
//   ( ... )x4            repeat the group four times (`)` alone: once)
//   $riff                play the phrase `riff` here
//   |                    bar line: fails unless a bar ends exactly here
//
// Velocity, gate and transposition set inside a group or a phrase end with it.
// Every track ends when the longest one ends, so a looping song repeats after
// a whole number of beats with nothing cut short.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gen {

struct ScoreInfo {
    uint32_t length_ticks = 0;  // end of the song in ticks of a quarter / 480
    double length_seconds = 0;  // the same, at the song's tempo
    int tracks = 0;
};

// Compiles a score into the bytes of a format 1 Standard MIDI File. Returns
// false with the line and the reason in `why` when the score has a mistake.
bool compile_score(const std::string& text, std::vector<uint8_t>& smf, ScoreInfo& info, std::string& why);

}  // namespace gen
