// SPDX-License-Identifier: MIT
#include "match/seats.h"

const SeatHooks* seathooks = nullptr;
