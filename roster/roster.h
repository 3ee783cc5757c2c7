// The character records and the two roster files, and the roster screens.
#pragma once

#include <cstdint>
#include <vector>

constexpr const char* enemyroster = "vembrost.dat";
constexpr const char* playerroster = "vembyros.dat";
constexpr int numenem = 18;
constexpr int enemyrecsize = 12564;
constexpr int playerrecsize = 46;

// Record transfers between a roster file and player slot p.
void loadplayer(int p, int p2);
void saveplayer(int p, int p2);
void loadyplayer(int p, int p2);
void saveyplayer(int p, int p2);
int used(int pt);
// The player roster read whole, for a screen that goes over its records
// again and again (false when it cannot be opened), and loadyplayer over
// those bytes instead of the file.
bool readyroster(std::vector<uint8_t>& bytes);
void loadyplayerfrom(const std::vector<uint8_t>& bytes, int p, int p2);

// The record count in a roster file's header; false when the file cannot be
// opened or is shorter than its header.
bool readrecnum(const char* file, int16_t& recnum);
// How many complete records the file really holds (0 when it is missing).
int completerecords(const char* file);

// Numbers on the roster screens: at most k digits, leading zeros dropped.
// Writes the digits (no NUL) into out and returns how many there are.
int digitstring(int v, int k, char* out);
// wins-losses-ties, three digits each; returns the length.
int recordstring(int wins, int losses, int ties, char* out);

// The roster screens' view of a file that may be short or malformed: the
// records they may read, as far as the header counts them and the file holds
// them whole, at most 100 for the player roster and 18 for the enemy roster;
// -1 when the file cannot be opened.
int playerrecords();
int enemyrecords();
// Characters of a 20-byte name to print: up to its NUL, at most 19.
int namelength(const char* name);
// The name, record, shut-out, score and title lines of both roster viewers
// for slot p, the labels at x0 (120 in the enemy viewer, 70 for players).
void printrecord(int p, int x0);
// The next player record in use (active 0 or more) from record `from` on,
// stepping by dir (+1 or -1) and wrapping within recnum records; every record
// passed is loaded into slot 0. `from` when none is in use.
int stepinuse(int from, int dir, int recnum);

// Screens.
void rosterview();
void yrosterview();
void createplayer();
void viewplayers();
void viewhall();
void deleteplayer();
void retireplayer();
void deleteroster();
