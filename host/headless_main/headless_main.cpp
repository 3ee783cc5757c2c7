// The headless runner: the real program on the scripted host.
#include "frame/frame.h"

int main() { return game_main(); }
