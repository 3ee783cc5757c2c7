#include "match/seats.h"

const SeatHooks* seathooks = nullptr;
