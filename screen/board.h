// SPDX-License-Identifier: MIT
// The board screen, the sprite sheets, the pictures and the faces.
#pragma once

#include <cstdint>

// Image buffers, allocated for the whole run.
extern uint8_t pic20[7][400];      // dovka.pic: pointer, open cell, 4 pieces, blocked cell
extern uint8_t pic40[48][1600];    // dovka2.pic: copy-move frames
extern uint8_t scale40[1600];      // jump animation work image
extern uint8_t flip20[400];        // the capture frame last loaded, recoloured
extern uint8_t face50[2500];       // the face last loaded
extern uint8_t background[64000];  // the picture last loaded

// Draw the pointer for position (a, b) on the active page.
void printmouse(int a, int b);
// One frame of a screen whose only moving part is the pointer: page 2 onto
// page 1, the pointer read and drawn, page 1 shown.
void pointerframe(int& x, int& y, int& buttons);
// Waits for a fresh click: every button up first (the one that led here may
// still be held), then a press. The screen stays as it is.
void waitfreshclick();

void updatebackground();
void updatepieces();
// The board screen rebuilt on page 2 from the state of the moment (what
// updatebackground and updatepieces draw), then drawing goes on on page 1.
void redrawboard();
void colorpiece(int num, int r, int g, int b);
void loadback(int num);
// Background picture num (1..6) loaded and drawn over the active page; its
// 0 pixels let what the page holds show through.
void showback(int num);
// The face of slot p's character for its mood (face50). The faces lie in
// the enemy roster, whose layout only the roster files know: the start-up
// hands down the file and where face n of character k begins (setfaces);
// until then, as in a part tested alone, loadface reads nothing.
void setfaces(const char* file, long (*offset)(int k, int n));
void loadface(int p);
void loadflippic(int frame, int player, int victim);
