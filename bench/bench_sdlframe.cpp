// SPDX-License-Identifier: MIT
// The SDL host's share of a frame: what changed on page 0 through the
// palette, scaled into the window surface and sent (offscreen driver,
// unpaced).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "host/sdl/sdl_host.h"
#include "host/viewport.h"

static void BM_SdlPresent(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    host::SdlHost h;
    h.set_paced(false);
    h.set_graphics_mode();
    if (!h.window_open()) {
        state.SkipWithError("no window");
        return;
    }
    std::vector<uint8_t> page(320 * 200), pal(768);
    for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<uint8_t>(i * 7 + i / 320);
    for (size_t i = 0; i < pal.size(); ++i) pal[i] = static_cast<uint8_t>(i % 64);
    // The argument: rows of a 20-pixel-wide block that change each time
    // (20: a pointer moving; 200 with the whole width: a new picture).
    const int rows = static_cast<int>(state.range(0));
    const int width = rows >= 200 ? 320 : 20;
    int n = 0;
    for (auto _ : state) {
        ++n;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < width; ++x) page[static_cast<size_t>((90 + y) % 200 * 320 + (150 + x) % 320)] += 1;
        h.present(page.data(), pal.data());
    }
    h.set_text_mode();
}
BENCHMARK(BM_SdlPresent)->Arg(20)->Arg(200)->Unit(benchmark::kMicrosecond);

// The palette conversion alone, into a 320 x 200 buffer.
static void BM_PageToArgb(benchmark::State& state) {
    std::vector<uint8_t> page(320 * 200), pal(768);
    for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<uint8_t>(i * 7 + i / 320);
    for (size_t i = 0; i < pal.size(); ++i) pal[i] = static_cast<uint8_t>(i % 64);
    std::vector<uint32_t> out(320 * 200);
    for (auto _ : state) {
        host::page_to_argb(page.data(), pal.data(), out.data(), 320);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_PageToArgb)->Unit(benchmark::kMicrosecond);
