// SPDX-License-Identifier: MIT
// The character records and the two roster files, as their one owner
// (files.cpp) reads and writes them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr const char* enemyroster = "vembrost.dat";
constexpr const char* playerroster = "vembyros.dat";
constexpr int numenem = 18;
// The most records a player roster can hold.
constexpr int maxplayers = 100;

// The layout of the rosters, as their one owner (files.cpp) answers it for
// the checks, messages and writers elsewhere: the bytes of the header, and of
// a record of the enemy roster (enemy) or of the player roster.
long headersize();
long recordsize(bool enemy);
// Where face n (0..4, a 50 x 50 picture) of enemy record k begins in the
// enemy roster; the board screen reads the faces there (handed down to it by
// the start-up, see setfaces in screen/board.h).
long faceoffset(int k, int n);
// An enemy record as the data generator makes one, appended to the bytes of
// an enemy roster: the name (at most 19 characters), the stored fields of the
// playertype row `row` and the five faces (5 x 2500 bytes; fewer are filled
// up with 0, more are cut). The roster begins with enemyheader(n) for its n
// records.
std::vector<uint8_t> enemyheader(int n);
void appendenemy(std::vector<uint8_t>& roster, const char* name, const int16_t* row,
                 const std::vector<uint8_t>& faces);

// Numbers in the roster files: 16-bit little-endian.
int16_t get16(const uint8_t* p);
void put16(uint8_t* p, int16_t v);

// Record transfers between a roster file and player slot p.
void loadplayer(int p, int p2);
void saveplayer(int p, int p2);
void loadyplayer(int p, int p2);
void saveyplayer(int p, int p2);
int used(int slot);
// The player roster read whole, for a screen that goes over its records
// again and again (false when it cannot be opened), and loadyplayer over
// those bytes instead of the file.
bool playerrosterbytes(std::vector<uint8_t>& bytes);
void loadyplayerfrom(const std::vector<uint8_t>& bytes, int p, int p2);

// The record count in the header of the enemy roster (enemy) or of the player
// roster; false when the file cannot be opened or is shorter than its header.
bool readrecnum(bool enemy, int16_t& recnum);
// The bytes an enemy roster of n complete records takes.
long enemyrostersize(int n);
// How many complete records the file really holds, as far as its header
// counts them (0 when it is missing).
int completerecords(bool enemy);
// The records of a roster that can really be read: the header's count,
// bounded by the complete records the file holds and by `limit` (a negative
// header counts none); -1 when the file cannot be opened. The player roster
// counts as the roster screens count it (playerrecords).
int rosterrecords(bool enemy, int limit);
// The `active` field of player record k, read without touching a slot; false
// when the file does not hold that record.
bool recordactive(int k, int16_t& active);

// The roster screens' view of a file that may be short or malformed: the
// records they may read, as far as the header counts them and the file holds
// them whole, at most 100 for the player roster and 18 for the enemy roster;
// -1 when the file cannot be opened.
int playerrecords();
int enemyrecords();

// The player roster as the creation screen needs it: its records (as
// playerrecords), after creating it empty when it is missing. The file is
// created exclusively, so an existing one is never replaced; a roster that
// exists but cannot be read is left as it is, the failure is reported (see
// writefailure) and the result is -1.
int ensureplayerroster();
// A new character named `name` (20 bytes) at record k of a player roster of
// `recnum` records: the name and 0 in every stored field. A record behind the
// last (k == recnum) is appended and the header becomes recnum + 1. False when
// it could not be stored (reported).
bool createrecord(int k, const char* name, int recnum);

// A failed write of a roster file is reported on the standard error stream
// and remembered here for the screen that follows: the system's reason
// ("No space left on device") of the last failure since clearwritefailure(),
// empty when every write since worked.
void clearwritefailure();
const std::string& writefailure();

// Saves that must land together (a match and the title it decides, the title
// passing from one character to another): beginsaves, then every save up to
// endsaves joins one change (addsave: the stored fields of slot `slot` as
// they are now, for enemy or player record `index`; saveplayer and
// saveyplayer do the same while a change is open, and the loads read the
// records as the change will leave them). endsaves sets the change down in a
// journal beside the rosters, then writes the records in place, syncs them,
// and only then removes the journal; a run killed or cut off in between
// leaves the journal, and the next start completes the writes before
// anything reads a roster (finishsaves). A write that fails keeps the journal
// (reported like any other save) for the next save or the next start.
// Without a journal (a full disk) the records are still written one by one.
// False when a record could not be written.
void beginsaves();
void addsave(int slot, bool enemy, int index);
bool endsaves();
// The change in hand set down in the journal and ended there, nothing
// written to the rosters: what a run killed right after leaves.
bool keepjournal();
// Completes the writes a killed run left in the journal; called at start-up.
// A journal that cannot be read, is damaged, or was not made for the records
// the rosters hold is refused: nothing is written, it is left where it is,
// and the message naming it (also on the standard error stream) is the
// result; empty when there was nothing to refuse.
std::string finishsaves();
constexpr const char* savejournal = "vembsave.dat";

// A roster file from elsewhere (an import), judged by what the game reads
// from it: the header's count within what a roster can hold, a length that
// fits it exactly, every name text of the characters a name is typed with,
// every counter and field in its range. `file` is the roster it is
// (enemyroster or playerroster; the two are told apart by their lengths), or
// null with the reason for a player in `why`. No roster is longer than
// largestroster() bytes, so a longer file need not even be read.
struct RosterCheck {
    const char* file = nullptr;
    std::string why;
};
RosterCheck checkroster(const uint8_t* bytes, long size);
long largestroster();
