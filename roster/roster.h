// The character records and the two roster files, and the roster screens.
#pragma once

#include <cstdint>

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

// Screens.
void rosterview();
void yrosterview();
void createplayer();
void viewplayers();
void viewhall();
void deleteplayer();
void retireplayer();
void deleteroster();
