// SPDX-License-Identifier: MIT
// Whatever was drawn, written directly or copied before, a page copy leaves
// its destination equal to its source, and a copy onto page 0 leaves the
// host's page equal to page 0.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "host/headless.h"
#include "screen/kit.h"

namespace {

// A host built on the headless one that watches its presents, as the tests'
// and tools' own hosts do.
class Watcher : public host::HeadlessHost {
public:
    Watcher() : HeadlessHost("wait 100000000\n", 1) {}
    int presents = 0;
    void present(const uint8_t* page0, const uint8_t* palette) override {
        HeadlessHost::present(page0, palette);
        ++presents;
    }
};

using Pages = std::vector<uint8_t>;
Pages allpages() { return Pages(&kit::pages[0][0], &kit::pages[0][0] + 3 * kit::page_size); }
const uint8_t* pageof(const Pages& p, int page) { return p.data() + size_t(page) * kit::page_size; }

struct Mix {
    std::mt19937 rng;
    explicit Mix(uint32_t seed) : rng(seed) {}

    int below(int n) { return static_cast<int>(rng() % uint32_t(n)); }
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    // Mostly on the page or just off it, now and then far off.
    int x() { return below(20) == 0 ? (below(2) ? INT_MAX : INT_MIN) : between(-40, kit::width + 40); }
    int y() { return below(20) == 0 ? (below(2) ? INT_MAX : INT_MIN) : between(-40, kit::height + 40); }

    // One drawing operation, or a direct write told to the kit, on any page
    // (the kit draws nothing on page 0).
    void draw() {
        switch (below(10)) {
            case 0: fg_setpage(below(3)); break;
            case 1:
                fg_setcolor(below(256));
                fg_rect(x(), x(), y(), y());
                break;
            case 2:
                fg_setcolor(below(256));
                fg_box(x(), x(), y(), y());
                break;
            case 3:
                fg_setcolor(below(256));
                fg_move(x(), y());
                fg_draw(x(), y());
                break;
            case 4: {
                fg_setcolor(below(256));
                fg_justify(between(-1, 1), between(-1, 1));
                fg_move(x(), y());
                std::string s;
                for (int i = between(1, 5); i > 0; --i) s += static_cast<char>(between(32, 255));
                (below(2) ? fg_printc : fg_print)(s.c_str(), int(s.size()));
                break;
            }
            case 5:
            case 6: {
                // A sprite with holes, as the pieces and the pointer are.
                const int w = between(1, 45), h = between(1, 45);
                std::vector<uint8_t> img(size_t(w) * h);
                for (auto& v : img) v = below(3) ? static_cast<uint8_t>(below(256)) : 0;
                fg_move(x(), y());
                using Draw = void (*)(const uint8_t*, int, int);
                const Draw ways[] = {fg_clpimage, fg_flpimage};
                ways[below(2)](img.data(), w, h);
                break;
            }
            case 7:
                if (below(10) == 0) fg_erase();
                break;
            default: {
                const int p = below(3);
                for (int n = between(1, 30); n > 0; --n) kit::pages[p][below(kit::page_size)] = uint8_t(below(256));
                break;
            }
        }
    }
};

TEST(PageCopies, EveryCopyAndPresentGivesTheWholePage) {
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        kit::reset();
        Watcher hosts[2];
        int host = 0;
        host::install(&hosts[0]);
        fg_setmode(20);
        Mix mix(seed);
        for (int step = 0; step < 2500; ++step) {
            const int what = mix.below(40);
            if (what < 24) {
                mix.draw();
            } else if (what < 38) {
                const int s = mix.below(3), d = mix.below(3);
                const Pages before = allpages();
                const int presents = hosts[host].presents;
                fg_copypage(s, d);
                const Pages after = allpages();
                for (int p = 0; p < 3; ++p) {
                    const uint8_t* want = pageof(before, p == d ? s : p);
                    ASSERT_EQ(0, std::memcmp(pageof(after, p), want, kit::page_size))
                        << "page " << p << " after copying " << s << " onto " << d << " at step " << step;
                }
                if (d == 0) {
                    ASSERT_EQ(hosts[host].presents, presents + 1);
                    ASSERT_EQ(0, std::memcmp(hosts[host].page0(), kit::pages[0], kit::page_size)) << "step " << step;
                    ASSERT_EQ(0, std::memcmp(hosts[host].palette(), kit::palette, 768)) << "step " << step;
                }
            } else {
                // What starts afresh: the mode, the kit, another host (which
                // missed the presents since it was last installed), colours.
                switch (mix.below(6)) {
                    case 0: fg_setmode(20); break;
                    case 1: kit::reset(); break;
                    case 2:
                    case 3:
                        host = 1 - host;
                        host::install(&hosts[host]);
                        break;
                    default: fg_setrgb(mix.below(256), mix.below(64), mix.below(64), mix.below(64)); break;
                }
            }
        }
        host::install(nullptr);
        kit::reset();
    }
}

// The board screen's animation frame: the background onto the composition
// page, a sprite, and that page shown: the host holds the whole frame each
// time.
TEST(PageCopies, AnimationFramesReachTheHostPieceByPiece) {
    kit::reset();
    Watcher h;
    host::install(&h);
    fg_setmode(20);
    fg_setpage(2);
    for (int y = 0; y < kit::height; y += 10) {
        fg_setcolor(y);
        fg_rect(0, 319, y, y + 9);
    }
    const std::vector<uint8_t> sprite(40 * 40, 77);
    for (int f = 0; f < 30; ++f) {
        SCOPED_TRACE(f);
        fg_copypage(2, 1);
        fg_setpage(1);
        fg_move(7 * f, 45 + 5 * f);
        fg_clpimage(sprite.data(), 40, 40);
        fg_copypage(1, 0);
        std::vector<uint8_t> want(kit::pages[2], kit::pages[2] + kit::page_size);
        for (int y = std::max(0, 45 + 5 * f - 39); y <= std::min(199, 45 + 5 * f); ++y)
            for (int x = 7 * f; x < std::min(320, 7 * f + 40); ++x) want[size_t(y) * 320 + x] = 77;
        ASSERT_EQ(0, std::memcmp(h.page0(), want.data(), kit::page_size));
        ASSERT_EQ(0, std::memcmp(kit::pages[0], want.data(), kit::page_size));
    }
    host::install(nullptr);
    kit::reset();
}

}  // namespace
