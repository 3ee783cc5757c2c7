// The game on the SDL2 host.
#include "frame/frame.h"

int main() { return game_main(); }
