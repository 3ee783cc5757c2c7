// SPDX-License-Identifier: MIT
// The characters' voice clips: the voice table (data/voices.txt) and the
// espeak-ng run that speaks each line.
#pragma once

#include <string>
#include <vector>

#include "data/audio/wave.h"

namespace gen {

struct VoiceLine {
    std::string tag;       // the character's voice-clip tag
    std::string voice;     // espeak-ng voice and variant, e.g. en+f4
    int pitch = 50;        // espeak-ng -p, 0..99
    int speed = 175;       // espeak-ng -s, words per minute
    int amplitude = 100;   // espeak-ng -a
    std::string greeting;  // clip 1
    std::string victory;   // clip 2
    int line = 0;          // where it is in the table
};

// Reads the voice table: one character per line,
//   tag  voice  pitch  speed  amplitude  "greeting"  "victory"
// with `#` comments. Returns false with the line and the reason in `why`.
bool parse_voices(const std::string& text, std::vector<VoiceLine>& out, std::string& why);

// Speaks `text` with espeak-ng (run directly, no shell) into a temporary WAV
// and returns its samples and rate. False with the reason in `why` when
// espeak-ng is missing or fails.
bool speak(const VoiceLine& v, const std::string& text, int speed, Samples& out, uint32_t& rate, std::string& why);

// The whole clip: spoken, brought to 11,025 Hz, trimmed, levelled, faded and
// made 8-bit. Speeds the line up (and as a last resort cuts it) so that the
// .dwd stays under 65,535 bytes.
bool voice_clip(const VoiceLine& v, const std::string& text, std::vector<uint8_t>& pcm8, std::string& why);

}  // namespace gen
