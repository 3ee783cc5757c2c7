#include "common/random.h"

#include "host/host.h"

void srand15(uint32_t seed) { randomstate::next = seed; }

void randomize() { srand15(host::current().clock_seed()); }
