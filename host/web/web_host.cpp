// SPDX-License-Identifier: MIT
#include "host/web/web_host.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <deque>
#include <vector>

#include "host/colour.h"
#include "host/cp437.h"
#include "host/input_core.h"
#include "host/midi.h"
#include "host/pacer.h"
#include "host/viewport.h"
#include "host/virtual_clock.h"
#include "host/web/song_key.h"

// ---- the page's side (host/web/shell/page.js) ------------------------------

// The picture: 320 x 200 RGBA pixels drawn into the rectangle x, y, w, h of
// the canvas (device pixels); page 0 and the palette kept for whoever asks
// (the browser test compares them with the headless runner's frames).
// The JavaScript bodies below are not C++: the formatter leaves them alone.
// clang-format off
EM_JS(void, tc_draw, (const uint8_t* rgba, const uint8_t* page, const uint8_t* pal, int x, int y, int w, int h), {
    Module.tcPage.draw(HEAPU8.subarray(rgba, rgba + 256000), HEAPU8.subarray(page, page + 64000),
                       HEAPU8.subarray(pal, pal + 768), x, y, w, h);
});
EM_JS(void, tc_text_mode, (int on), { Module.tcPage.textMode(on != 0); });
EM_JS(void, tc_console, (const char* text), { Module.tcPage.console(UTF8ToString(text)); });
EM_JS(void, tc_fullscreen, (), { Module.tcPage.toggleFullscreen(); });
EM_JS(void, tc_screenshot, (), { Module.tcPage.screenshot(); });
// A sleep the page cuts short when input arrives (page.js wakes it).
EM_JS(void, tc_sleep, (double ms), {
    Asyncify.handleSleep(function(wakeUp) {
        let done = false;
        const wake = function() {
            if (done) return;
            done = true;
            clearTimeout(timer);
            if (Module.tcWake === wake) Module.tcWake = null;
            wakeUp();
        };
        const timer = setTimeout(wake, ms);
        Module.tcWake = wake;
    });
});
// The game reads keys without the pointer (a name, a question): the page
// offers the phone's keyboard while it does.
EM_JS(void, tc_keys_wanted, (int on), { Module.tcPage.keysWanted(on != 0); });
EM_ASYNC_JS(void, tc_records_persist, (), { await Module.tcRecords.persist(); });
// Rosters the player imported while the game held records: written into the
// play directory now that it holds none.
EM_JS(void, tc_records_take, (), { Module.tcRecords.takeImport(); });

EM_JS(void, tc_sample_play, (const uint8_t* pcm, int length, int rate, int level), {
    Module.tcAudio.samplePlay(HEAPU8.slice(pcm, pcm + length), rate, level / 100);
});
EM_JS(void, tc_sample_stop, (), { Module.tcAudio.sampleStop(); });
EM_JS(void, tc_song_play, (const char* key, int count), { Module.tcAudio.songPlay(UTF8ToString(key), count); });
EM_JS(void, tc_song_stop, (), { Module.tcAudio.songStop(); });
// clang-format on

namespace {

// What the page tells the host when it happens, so the 70 Hz loop asks the
// page nothing: the canvas's size in device pixels and device pixels per CSS
// pixel, and a roster written since the last save.
int canvas_w = 320, canvas_h = 240;
double device_ratio = 1;
bool records_dirty = false;
bool page_event = false;  // the canvas changed size: draw again soon

// Keys the page sends (its on-screen Back and Enter, the phone's keyboard),
// and a request to end the game (another tab takes over), both taken at the
// host's next call.
std::deque<int> page_keys;
bool quit_asked = false;

// An import the page holds until the game's records are quiet, and the
// present at which they last were: the page asks whether the game waits at
// its main menu now (the menu presents once per pass of its wait).
bool import_waiting = false;
int presents = 0, quiet_present = -2;

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void tc_key(int code) {
    if (code > 0 && code < 256) page_keys.push_back(code);
}

extern "C" EMSCRIPTEN_KEEPALIVE void tc_quit() { quit_asked = true; }

extern "C" EMSCRIPTEN_KEEPALIVE void tc_canvas_resized(int w, int h, double ratio) {
    canvas_w = w;
    canvas_h = h;
    device_ratio = ratio > 0 ? ratio : 1;
    page_event = true;
}

extern "C" EMSCRIPTEN_KEEPALIVE void tc_records_changed() { records_dirty = true; }

extern "C" EMSCRIPTEN_KEEPALIVE void tc_import_waiting() { import_waiting = true; }

extern "C" EMSCRIPTEN_KEEPALIVE int tc_records_at_rest() { return presents - quiet_present <= 1; }

namespace host {

namespace {

int tc_canvas_width() { return canvas_w; }
int tc_canvas_height() { return canvas_h; }
double tc_device_ratio() { return device_ratio; }

constexpr const char* canvas_id = "#screen";
constexpr double long_press_ms = 500;
constexpr double drag_threshold_css = 8;  // a finger moved this far drags

// The picture in the canvas: 4:3 as a VGA monitor showed it, as large as the
// canvas allows. A whole multiple of 320 x 240 keeps every pixel the same
// size and is taken when it fills at least 90 % of that area; otherwise the
// picture fills it at a fractional scale (the page keeps it sharp).
ViewRect picture_rect(int w, int h) {
    int fw = w, fh = w * 3 / 4;
    if (fh > h) {
        fh = h;
        fw = h * 4 / 3;
    }
    const int k = std::min(w / 320, h / 240);
    if (k >= 1 && 320.0 * k * 240.0 * k >= 0.9 * fw * fh) {
        fw = 320 * k;
        fh = 240 * k;
    }
    fw = std::max(fw, 1);
    fh = std::max(fh, 1);
    return {(w - fw) / 2, (h - fh) / 2, fw, fh};
}

double now_ms() { return emscripten_get_now(); }
uint64_t now_us() { return static_cast<uint64_t>(emscripten_get_now() * 1000.0); }

}  // namespace

struct WebHost::Impl {
    bool have_seed;
    uint32_t seed;

    uint8_t page[64000] = {};
    uint8_t pal[768] = {};
    std::vector<uint8_t> rgba = std::vector<uint8_t>(256000);
    bool graphics = false;
    bool palette_dirty = false;
    int drawn_w = -1, drawn_h = -1;  // the canvas size the picture was last drawn at

    // Frames, the buttons, the keys and the game's pointer.
    InputCore core;
    // Pointer in the canvas's CSS pixels.
    double cx = 0, cy = 0;
    bool pointer_seen = false;
    bool any_press = false;

    // The finger being followed: a tap is a left click, a drag a left drag,
    // a long press a right click.
    bool touching = false;
    int touch_id = -1;
    double touch_t0 = 0, touch_x0 = 0, touch_y0 = 0;
    bool touch_drag = false, touch_long = false;
    // A drag is pressed where the finger went down; the finger's position
    // waits until a poll has seen the press there.
    bool drag_pending = false;
    double pend_x = 0, pend_y = 0;

    // Where the game says a finger most likely means (screen pixels) and the
    // half size of the cell each stands for: a finger's press or release
    // beside such a cell, within half a cell of it, is taken at the centre of
    // the nearest one.
    std::vector<int16_t> targets;
    int target_half = 0;
    void snap(double& x, double& y) {
        if (targets.empty()) return;
        const ViewRect v = picture_rect(tc_canvas_width(), tc_canvas_height());
        const double r = tc_device_ratio();
        const double sx = (x * r - v.x) * 320.0 / v.w, sy = (y * r - v.y) * 200.0 / v.h;
        const double reach = 2.0 * target_half;  // the cell's half and half a cell more
        double best = -1;
        int bx = 0, by = 0;
        for (size_t i = 0; i + 1 < targets.size(); i += 2) {
            const double dx = sx - targets[i], dy = sy - targets[i + 1];
            if (std::fabs(dx) > reach || std::fabs(dy) > reach) continue;
            const double d = dx * dx + dy * dy;
            if (best < 0 || d < best) {
                best = d;
                bx = targets[i];
                by = targets[i + 1];
            }
        }
        // A finger on the cell itself stays where it is.
        if (best < 0 || (std::fabs(sx - bx) <= target_half && std::fabs(sy - by) <= target_half)) return;
        x = (v.x + (bx + 0.5) * v.w / 320.0) / r;
        y = (v.y + (by + 0.5) * v.h / 200.0) / r;
    }

    void finger_at(double x, double y) {
        if (drag_pending) {
            pend_x = x;
            pend_y = y;
        } else {
            cx = x;
            cy = y;
        }
    }

    // The 70 Hz beat on the wall clock in microseconds, as the desktop
    // keeps it. A still picture with no input lets the game run up to nine
    // frames ahead and sleep them off at once, which keeps the frame count
    // and the time in step while waking the browser a ninth as often; input
    // (which also cuts a sleep short) brings the beat back to the clock.
    static constexpr int still_batch = 10;
    Pacer pacer{1000000};
    bool input_seen = false;  // an input event since the last frame

    // Sound status on the wall clock, so the game keeps its timing whether
    // or not the browser lets it be heard.
    bool audio = false;
    SoundStatus status;

    // Every call that may wait comes through here: the rosters are saved if
    // they changed, then the browser has its turn for `ms` milliseconds.
    void sleep(double ms) {
        persist();
        tc_sleep(std::max(0.0, ms));
        check_touch();
        take_page_input();
    }

    void take_page_input() {
        if (!page_keys.empty()) {
            for (int k : page_keys) core.input(InputEvent::key(k));
            page_keys.clear();
            any_press = true;
            input_seen = true;
        }
        if (quit_asked) {
            quit_asked = false;
            persist();
            throw ProgramExit{0};
        }
    }

    // A loop that reads keys once a frame without the pointer wants keys
    // only; a few such frames in a row tell it from a computer's turn (many
    // frames per key poll) and from screens that read the pointer.
    int key_only_polls = 0, presents_since_kbhit = 0;
    bool mouse_since_kbhit = false, keys_wanted = false;
    void key_poll() {
        const bool alone = !mouse_since_kbhit && presents_since_kbhit <= 1;
        key_only_polls = alone ? key_only_polls + 1 : 0;
        mouse_since_kbhit = false;
        presents_since_kbhit = 0;
        want_keys(key_only_polls >= 5);
    }
    void want_keys(bool on) {
        if (on == keys_wanted) return;
        keys_wanted = on;
        tc_keys_wanted(on);
    }

    void persist() {
        if (!records_dirty) return;
        records_dirty = false;  // a write during the save marks them again
        tc_records_persist();
    }

    // Waits for the frame that is due; `still`: the picture has not changed.
    void pace(bool still) {
        const uint64_t now = now_us(), frame = pacer.freq / 70;
        if (page_event) {
            page_event = false;
            input_seen = true;
        }
        if (input_seen && pacer.running && pacer.due() > now + frame) pacer.restart();
        bool quiet = still && !input_seen;
        input_seen = false;
        const uint64_t lead = pacer.wait(now);
        if (quiet && lead < (still_batch - 1) * frame) {
            persist();
            return;
        }
        sleep(static_cast<double>(lead) / 1000.0);
    }

    // ---- picture ---------------------------------------------------------
    void render() {
        palette_dirty = false;
        int w = tc_canvas_width(), h = tc_canvas_height();
        drawn_w = w;
        drawn_h = h;
        if (!graphics) return;
        uint32_t lut[256];
        for (int i = 0; i < 256; ++i) {
            auto c = [&](int k) { return uint32_t{expand6(pal[3 * i + k])}; };
            lut[i] = 0xFF000000u | (c(2) << 16) | (c(1) << 8) | c(0);  // bytes r g b a
        }
        auto* out = reinterpret_cast<uint32_t*>(rgba.data());
        for (int i = 0; i < 64000; ++i) out[i] = lut[page[i]];
        ViewRect v = picture_rect(w, h);
        tc_draw(rgba.data(), page, pal, v.x, v.y, v.w, v.h);
    }

    // A resized window or a palette change waiting: draw again.
    void refresh() {
        if (palette_dirty || tc_canvas_width() != drawn_w || tc_canvas_height() != drawn_h) render();
    }

    // ---- input -----------------------------------------------------------
    void press(int bit) {
        input_seen = true;
        core.input(InputEvent::press(bit));
        any_press = true;
    }
    void release(int bit) { core.input(InputEvent::release(bit)); }
    // A tap or a long press: down for one poll.
    void tap(int bit) {
        press(bit);
        release(bit);
    }

    // A finger held still long enough is a right click, once.
    void check_touch() {
        if (touching && !touch_drag && !touch_long && now_ms() - touch_t0 >= long_press_ms) {
            touch_long = true;
            tap(2);
        }
    }

    static EM_BOOL on_mouse(int type, const EmscriptenMouseEvent* e, void* self) {
        auto* d = static_cast<Impl*>(self);
        d->input_seen = true;
        d->cx = e->targetX;
        d->cy = e->targetY;
        d->pointer_seen = true;
        int bit = e->button == 0 ? 1 : e->button == 2 ? 2 : 0;
        if (type == EMSCRIPTEN_EVENT_MOUSEDOWN && bit) d->press(bit);
        if (type == EMSCRIPTEN_EVENT_MOUSEUP && bit) d->release(bit);
        return type != EMSCRIPTEN_EVENT_MOUSEMOVE;
    }

    // A button let go outside the canvas still goes up.
    static EM_BOOL on_window_mouseup(int, const EmscriptenMouseEvent* e, void* self) {
        auto* d = static_cast<Impl*>(self);
        int bit = e->button == 0 ? 1 : e->button == 2 ? 2 : 0;
        if (bit) d->release(bit);
        return false;
    }

    static EM_BOOL on_touch(int type, const EmscriptenTouchEvent* e, void* self) {
        auto* d = static_cast<Impl*>(self);
        d->input_seen = true;
        for (int i = 0; i < e->numTouches; ++i) {
            const EmscriptenTouchPoint& t = e->touches[i];
            if (!t.isChanged) continue;
            if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
                if (d->touching) continue;  // a second finger is not followed
                d->touching = true;
                d->touch_id = t.identifier;
                d->touch_t0 = now_ms();
                d->touch_x0 = d->cx = t.targetX;
                d->touch_y0 = d->cy = t.targetY;
                d->pointer_seen = true;
                d->touch_drag = d->touch_long = false;
                continue;
            }
            if (!d->touching || t.identifier != d->touch_id) continue;
            if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
                double dx = t.targetX - d->touch_x0, dy = t.targetY - d->touch_y0;
                if (!d->touch_drag && !d->touch_long && dx * dx + dy * dy >= drag_threshold_css * drag_threshold_css) {
                    // The drag starts where the finger went down.
                    d->touch_drag = true;
                    d->cx = d->touch_x0;
                    d->cy = d->touch_y0;
                    d->snap(d->cx, d->cy);
                    d->press(1);
                    d->drag_pending = true;
                }
                d->finger_at(t.targetX, t.targetY);
            } else {
                double x = t.targetX, y = t.targetY;  // end or cancel
                if (d->touch_drag) d->snap(x, y);
                d->finger_at(x, y);
                d->check_touch();
                if (d->touch_drag) {
                    d->release(1);
                } else if (!d->touch_long && type == EMSCRIPTEN_EVENT_TOUCHEND) {
                    d->tap(1);
                }
                d->touching = false;
                d->touch_id = -1;
            }
        }
        return true;  // no scrolling, no emulated mouse events
    }

    static EM_BOOL on_key(int, const EmscriptenKeyboardEvent* e, void* self) {
        auto* d = static_cast<Impl*>(self);
        d->input_seen = true;
        const std::string key = e->key;
        if (key == "Enter" && e->altKey) {
            if (!e->repeat) tc_fullscreen();
            return true;
        }
        if (key == "F12") {
            if (!e->repeat) tc_screenshot();
            return true;
        }
        // A held Escape repeats; each repeat would leave one more screen.
        if (key == "Escape" && e->repeat) return true;
        int code = -1;
        if (key == "Escape")
            code = 27;
        else if (key == "Enter")
            code = 13;
        else if (key == "Backspace")
            code = 8;
        if (code >= 0) {
            d->core.input(InputEvent::key(code));
            d->any_press = true;
            return true;
        }
        if (e->ctrlKey || e->metaKey || e->altKey) return false;
        // A printable character is one code point; names like "Shift" or
        // "ArrowLeft" are longer.
        std::string c = utf8_to_cp437(key);
        size_t points = 0;
        for (unsigned char b : key) points += (b & 0xC0) != 0x80;
        if (points != 1 || c.size() != 1) return false;
        d->core.input(InputEvent::key(static_cast<uint8_t>(c[0])));
        d->any_press = true;
        return true;
    }

    void listen() {
        emscripten_set_mousedown_callback(canvas_id, this, true, &Impl::on_mouse);
        emscripten_set_mouseup_callback(canvas_id, this, true, &Impl::on_mouse);
        emscripten_set_mousemove_callback(canvas_id, this, true, &Impl::on_mouse);
        emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, false, &Impl::on_window_mouseup);
        emscripten_set_touchstart_callback(canvas_id, this, true, &Impl::on_touch);
        emscripten_set_touchmove_callback(canvas_id, this, true, &Impl::on_touch);
        emscripten_set_touchend_callback(canvas_id, this, true, &Impl::on_touch);
        emscripten_set_touchcancel_callback(canvas_id, this, true, &Impl::on_touch);
        emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, true, &Impl::on_key);
    }

    void unlisten() {
        emscripten_set_mousedown_callback(canvas_id, nullptr, true, nullptr);
        emscripten_set_mouseup_callback(canvas_id, nullptr, true, nullptr);
        emscripten_set_mousemove_callback(canvas_id, nullptr, true, nullptr);
        emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, false, nullptr);
        emscripten_set_touchstart_callback(canvas_id, nullptr, true, nullptr);
        emscripten_set_touchmove_callback(canvas_id, nullptr, true, nullptr);
        emscripten_set_touchend_callback(canvas_id, nullptr, true, nullptr);
        emscripten_set_touchcancel_callback(canvas_id, nullptr, true, nullptr);
        emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, true, nullptr);
    }

    // The pointer on the 320 x 200 screen, through the picture's rectangle
    // (none until the page has seen one: the core keeps it mid-screen).
    bool screen_point(int& x, int& y) {
        if (!pointer_seen) return false;
        double ratio = tc_device_ratio();
        int wx = static_cast<int>(cx * ratio), wy = static_cast<int>(cy * ratio);
        const ViewRect v = picture_rect(tc_canvas_width(), tc_canvas_height());
        x = static_cast<int>(std::floor((wx - v.x) * 320.0 / v.w));
        y = static_cast<int>(std::floor((wy - v.y) * 200.0 / v.h));
        return true;
    }

    // ---- keeping the runner's steps (host/input_core.h) --------------------
    double step_base = 0;  // the wall clock (ms) at the runner's time 0

    // The program's first look at the screen or the input: frame 0.
    void start() {
        if (core.started()) return;
        step_base = now_ms();
        core.start();
    }

    void frame() {
        start();
        core.frame();
    }

    // A status poll in step answers from the runner's clock; real time is
    // held to it (within a frame), so what is heard ends about when the
    // clock says. Behind it, the poll goes on at once (a sleep of the
    // browser's shortest would hold the clock back instead).
    bool in_step_status(bool on) {
        const double lead = step_base + static_cast<double>(core.clock.now_us()) / 1000.0 - now_ms();
        if (lead > 0) sleep(std::min(lead, 15.0));
        refresh();
        return on;
    }
};

WebHost::WebHost(bool have_seed, uint32_t seed) : d(std::make_unique<Impl>()) {
    d->have_seed = have_seed;
    d->seed = seed;
    d->core.take_pointer_from([impl = d.get()](int& x, int& y) { return impl->screen_point(x, y); });
    d->listen();
}

WebHost::~WebHost() {
    d->want_keys(false);
    d->unlisten();
}

void WebHost::persist_records() { d->persist(); }

void WebHost::set_graphics_mode() {
    d->graphics = true;
    tc_text_mode(0);
    d->render();
}

void WebHost::set_text_mode() {
    d->graphics = false;
    tc_text_mode(1);
}

void WebHost::present(const uint8_t* page0, const uint8_t* palette) {
    // A waiting screen presents the same picture 70 times a second; the
    // canvas already shows it.
    bool same = !d->palette_dirty && std::memcmp(d->page, page0, sizeof d->page) == 0 &&
                std::memcmp(d->pal, palette, sizeof d->pal) == 0;
    std::memcpy(d->page, page0, sizeof d->page);
    std::memcpy(d->pal, palette, sizeof d->pal);
    d->core.present();
    ++presents;
    d->presents_since_kbhit++;
    d->pace(same);
    if (!same)
        d->render();
    else
        d->refresh();
    d->frame();
}

void WebHost::palette_changed(const uint8_t* palette) {
    std::memcpy(d->pal, palette, sizeof d->pal);
    d->palette_dirty = true;
}

void WebHost::mouse(int& x, int& y, int& buttons) {
    // A poll with nothing presented since the last one belongs to a loop
    // that only waits: it waits for the next tick.
    const bool lone = d->core.mouse_poll();
    if (lone) {
        d->pace(true);
        d->refresh();
    }
    d->mouse_since_kbhit = true;
    d->key_only_polls = 0;
    d->want_keys(false);
    d->check_touch();
    d->start();
    d->core.mouse_point(lone);
    d->core.read_mouse(x, y, buttons);
    if (d->drag_pending) {
        d->drag_pending = false;
        d->cx = d->pend_x;
        d->cy = d->pend_y;
    }
}

bool WebHost::kbhit() {
    d->start();
    d->key_poll();
    d->take_page_input();
    if (d->core.has_key()) return true;
    if (d->core.empty_key_poll()) {
        // A loop that only polls the keyboard: it goes at the frames' pace
        // (a key wakes it at once).
        d->pace(true);
        d->refresh();
        d->frame();
    }
    return d->core.has_key();
}

int WebHost::getch() {
    d->start();
    while (!d->core.has_key()) {
        if (d->core.in_step()) {
            // As the runner waits: frame by frame until a key has arrived.
            d->pace(true);
            d->refresh();
            d->frame();
            continue;
        }
        d->sleep(10);
        d->refresh();
    }
    return d->core.take_key();
}

void WebHost::records_quiet() {
    quiet_present = presents;
    if (!import_waiting) return;
    import_waiting = false;
    tc_records_take();
    d->persist();
}

void WebHost::set_mouse_limits(int minx, int maxx, int miny, int maxy) { d->core.set_limits(minx, maxx, miny, maxy); }

void WebHost::touch_targets(const int16_t* xy, int n, int half) {
    d->targets.assign(xy, xy + 2 * std::max(0, n));
    d->target_half = half;
}

void WebHost::delay(int ms) {
    d->core.clock.delay(ms);
    double end = now_ms() + std::max(0, ms);
    do {
        d->sleep(std::min(end - now_ms(), 20.0));
        d->refresh();
    } while (now_ms() < end);
}

uint32_t WebHost::clock_seed() { return d->have_seed ? d->seed : static_cast<uint32_t>(std::time(nullptr)); }

// The page has an audio graph whenever the browser offers one; without it
// the sounds are silent and keep their time.
bool WebHost::audio_open() {
    d->audio = true;
    return true;
}

void WebHost::audio_close() {
    d->core.clock.audio_close();
    sample_stop();
    song_stop();
    d->audio = false;
}

void WebHost::sample_play(const uint8_t* pcm, size_t length, int rate, int level) {
    if (!d->audio) return;
    sample_stop();
    d->core.clock.sample_play(length, rate);
    if (!pcm || length == 0 || rate <= 0 || length > 0x7FFFFFFF) return;
    tc_sample_play(pcm, static_cast<int>(length), rate, std::clamp(level, 0, 100));
    d->status.sample_play(now_us(), length, rate);
}

void WebHost::sample_stop() {
    tc_sample_stop();
    d->core.clock.sample_stop();
    d->status.sample_stop();
}

// Status polls come in loops that wait for a tune or a clip to end: a short
// sleep per poll keeps such a wait cheap, and an end is still seen within a
// 70 Hz frame.
bool WebHost::sample_playing() {
    if (d->core.in_step()) return d->in_step_status(d->core.clock.sample_playing());
    d->sleep(10);
    d->refresh();
    return d->status.sample_playing(now_us());
}

bool WebHost::song_play(const MidiSong& song, int count) {
    if (!d->audio) return false;
    // A pass lasts as long as the song rendered for the page.
    const uint64_t pass_us = song_frames(song, 22050) * 1000000 / 22050;
    tc_song_play(song_key(song).c_str(), count);
    d->core.clock.song_play(song.length_us, count);
    d->status.song_play(now_us(), pass_us, count);
    return true;
}

void WebHost::song_stop() {
    tc_song_stop();
    d->core.clock.song_stop();
    d->status.song_stop();
}

bool WebHost::song_playing() {
    if (d->core.in_step()) return d->in_step_status(d->core.clock.song_playing());
    d->sleep(10);
    d->refresh();
    return d->status.song_playing(now_us());
}

void WebHost::console_write(const std::string& text) { tc_console(text.c_str()); }

void WebHost::console_waitkey() {
    // A key or a click on the page; the key is used up by the wait.
    d->any_press = false;
    while (!d->any_press) d->sleep(10);
    d->core.discard_unread();
}

InputCore* WebHost::input_core() { return &d->core; }

}  // namespace host
