// SPDX-License-Identifier: MIT
#include "host/sdl/sdl_host.h"

#include <SDL.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>

#include "host/colour.h"
#include "host/cp437.h"
#include "host/input_core.h"
#include "host/midi.h"
#include "host/notice.h"
#include "host/pacer.h"
#include "host/png.h"
#include "host/recorder.h"
#include "host/sdl/sdl_audio.h"
#include "host/viewport.h"

namespace host {

namespace {

// One character from a terminal, without waiting for Enter; 13 when there
// is no terminal to read from.
int wait_terminal_key() {
    if (!isatty(STDIN_FILENO)) return 13;
    termios old{};
    bool raw = tcgetattr(STDIN_FILENO, &old) == 0;
    if (raw) {
        termios t = old;
        t.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &t);
    }
    unsigned char c = 13;
    ssize_t n = read(STDIN_FILENO, &c, 1);
    if (raw) tcsetattr(STDIN_FILENO, TCSANOW, &old);
    return n == 1 ? (c == '\n' ? 13 : c) : 13;
}

// Whether SDL_VIDEODRIVER (a name or a comma-separated list) names the driver.
bool driver_asked_for(const char* driver) {
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (!asked) asked = std::getenv("SDL_VIDEODRIVER");
    if (!asked) return false;
    const std::string list = std::string(",") + asked + ",";
    return list.find(std::string(",") + driver + ",") != std::string::npos;
}

void sleep_us(int64_t us) {
    if (us > 0) std::this_thread::sleep_for(std::chrono::microseconds(us));
}

void show_notice(const std::string& text) { message_box(text, nullptr, nullptr, true); }

// What the player reads when no sound device can be opened: the game's own
// words first, then what it can do.
std::string no_sound_text(const char* reason) {
    return std::string("DIG support not found\n\nNo sound device could be opened") +
           (reason && *reason ? std::string(" (") + reason + ")" : std::string()) +
           ".\nPlay without sound, as with --mute, or quit?";
}

}  // namespace

struct SdlHost::Impl {
    SdlAudio audio;
    SdlConfig cfg;

    // What the settings file keeps of the window.
    bool ever_opened = false;
    bool fs_state = false;
    int win_scale = 3;
    bool audio_failed = false;

    // Frames, the buttons, the keys and the game's pointer (inside the
    // game's limits, narrower than the screen during a match).
    InputCore core;
    bool confined() const { return core.confined(); }

    bool video = false;  // SDL's video subsystem is up
    SDL_Window* win = nullptr;
    // The picture is scaled into the window's own surface by our code: no
    // GPU renderer, so a machine that renders in software (a virtual one,
    // Xvfb) does not load a whole GL stack for a 320 x 200 picture.
    SDL_Surface* staging = nullptr;  // 320 x 200 for windows that are not 32-bit
    // What the window surface was last drawn for: its size and format, the
    // palette, and the maps between window and picture pixels.
    static constexpr int max_bands = 8;
    SDL_Surface* mapped_surface = nullptr;
    int mapped_w = -1, mapped_h = -1;
    Uint32 mapped_format = 0;
    uint8_t mapped_pal[768] = {};
    uint32_t colour[256] = {};
    std::vector<int> xmap, ymap;    // destination column (row) -> source column (row)
    std::vector<int> xfirst, xend;  // source column -> its destination columns [first, end)
    std::vector<int> yfirst, yend;  // source row -> its destination rows

    uint8_t page[320 * 200] = {};
    uint8_t pal[768] = {};

    int wx = 0, wy = 0;  // pointer in window coordinates

    // Recording: the recorder listens to the core, so input reaches the
    // program only where the runner would run script lines.
    std::unique_ptr<SessionRecorder> rec;
    uint64_t rec_base = 0;   // the real tick of virtual time 0
    bool any_press = false;  // a key or button went down (for the console's key wait)

    bool paced = true;
    uint64_t freq = SDL_GetPerformanceFrequency();
    Pacer pacer{freq};

    bool quit_requested = false;
    bool quit_thrown = false;

    // The window has the keyboard's focus; the pointer is held only then.
    bool focused = true;
    // The scale the window first opened at (a later one is the player's).
    int opened_scale = 0;
    // A note in the window's title (where the screenshot went) until then.
    uint64_t title_until = 0;
    std::string title = "Turncoat";

    // Game controllers move the pointer: the left stick or the pad, at a
    // speed in window widths per second; the part of a window pixel not yet
    // moved is kept for the next step.
    std::vector<SDL_GameController*> pads;
    bool pads_up = false;
    uint64_t pad_last = 0;
    double pad_fx = 0, pad_fy = 0;
    // The palette changed since page 0 was last drawn. Palette changes come
    // in runs (a player's whole colour ramp, entry by entry), so the window
    // is redrawn once, at the next host call, not once per entry.
    bool palette_dirty = false;

    ~Impl() { close_window(); }

    // ---- window ----------------------------------------------------------
    void open_window() {
        if (win) return;
        if (!video) {
            // The desktop entry's StartupWMClass: the dock groups the window
            // under the game's own icon.
            // (SDL reads these from the environment; one the user set wins.)
            setenv("SDL_VIDEO_X11_WMCLASS", "turncoat", 0);
            setenv("SDL_VIDEO_WAYLAND_WMCLASS", "turncoat", 0);
            if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) fail_window();
            video = true;
            // Without a display SDL falls back to a driver that shows
            // nothing, and the game would wait for a click nobody can give.
            // Those drivers only when asked for by name (tests, benchmarks).
            const char* driver = SDL_GetCurrentVideoDriver();
            if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
                !driver_asked_for(driver)) {
                const char* display = std::getenv("DISPLAY");
                if (display && *display)
                    SDL_SetError("no display: the X server %s cannot be reached", display);
                else
                    SDL_SetError("no display: neither DISPLAY nor WAYLAND_DISPLAY is set");
                fail_window();
            }
        }
        int scale = ever_opened ? win_scale : cfg.scale > 0 ? cfg.scale : 3;
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
            // Leave room for the window's frame; a scale asked for that the
            // screen cannot hold is cut down to the largest that fits.
            const int fit = std::max(1, std::min(usable.w / 320, (usable.h - 48) / 240));
            scale = std::min(scale, fit);
        }
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        const bool fs = ever_opened ? fs_state : cfg.fullscreen;
        // High-density screens get a surface in their own pixels (the maps
        // below work in those), so the picture stays sharp.
        win = SDL_CreateWindow(
            title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320 * scale, 240 * scale,
            SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | (fs ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
        if (!win) fail_window();
        set_icon();
        open_pads();
        if (!ever_opened) opened_scale = scale;
        ever_opened = true;
        fs_state = fs;
        win_scale = scale;
        SDL_SetWindowMinimumSize(win, 320, 240);
        // The window surface is updated when a frame is ready, never on a
        // display's vsync: the program paces itself to 70 Hz, which a 60 Hz
        // display would hold down.
        if (!SDL_GetWindowSurface(win)) fail_window();
        SDL_ShowCursor(SDL_DISABLE);  // the game draws its own pointer
        SDL_StartTextInput();
        int w, h;
        SDL_GetWindowSize(win, &w, &h);
        wx = w / 2;
        wy = h / 2;
        render();
        apply_grab();
    }

    void set_icon() {
        const int n = cfg.icon_size;
        if (n <= 0 || cfg.icon.size() != static_cast<size_t>(n) * static_cast<size_t>(n)) return;
        SDL_Surface* icon =
            SDL_CreateRGBSurfaceWithFormatFrom(cfg.icon.data(), n, n, 32, n * 4, SDL_PIXELFORMAT_ARGB8888);
        if (!icon) return;
        SDL_SetWindowIcon(win, icon);
        SDL_FreeSurface(icon);
    }

    // ---- controllers -----------------------------------------------------
    void open_pads() {
        if (pads_up) return;
        pads_up = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
        // Those already plugged in arrive as "added" events too.
    }

    void close_pads() {
        for (SDL_GameController* c : pads) SDL_GameControllerClose(c);
        pads.clear();
        if (pads_up) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        pads_up = false;
    }

    // The pointer moved by the sticks and pads since the last step.
    void pad_motion() {
        const uint64_t now = ticks();
        const double dt =
            pad_last ? std::min(0.1, static_cast<double>(now - pad_last) / static_cast<double>(freq)) : 0;
        pad_last = now;
        if (!win || pads.empty()) return;
        double vx = 0, vy = 0;
        for (SDL_GameController* c : pads) {
            auto axis = [&](SDL_GameControllerAxis a) {
                const int v = SDL_GameControllerGetAxis(c, a);
                constexpr int dead = 8000;  // a stick at rest is never quite still
                if (v > -dead && v < dead) return 0.0;
                return (v - (v > 0 ? dead : -dead)) / (32767.0 - dead);
            };
            vx += axis(SDL_CONTROLLER_AXIS_LEFTX);
            vy += axis(SDL_CONTROLLER_AXIS_LEFTY);
            auto held = [&](SDL_GameControllerButton b) { return SDL_GameControllerGetButton(c, b) ? 0.5 : 0.0; };
            vx += held(SDL_CONTROLLER_BUTTON_DPAD_RIGHT) - held(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
            vy += held(SDL_CONTROLLER_BUTTON_DPAD_DOWN) - held(SDL_CONTROLLER_BUTTON_DPAD_UP);
        }
        if (vx == 0 && vy == 0) return;
        int w, h;
        SDL_GetWindowSize(win, &w, &h);
        // A full push crosses the picture in about a second.
        pad_fx += std::clamp(vx, -1.0, 1.0) * w * dt;
        pad_fy += std::clamp(vy, -1.0, 1.0) * w * dt;
        const int mx = static_cast<int>(pad_fx), my = static_cast<int>(pad_fy);
        pad_fx -= mx;
        pad_fy -= my;
        if (!mx && !my) return;
        wx = std::clamp(wx + mx, 0, w - 1);
        wy = std::clamp(wy + my, 0, h - 1);
        input_seen = true;
    }

    // A, B and the back or start button: the left and right button and Escape.
    void pad_button(const SDL_ControllerButtonEvent& b, bool down) {
        if (b.button == SDL_CONTROLLER_BUTTON_A) button_event(1, down);
        if (b.button == SDL_CONTROLLER_BUTTON_B) button_event(2, down);
        if (down && (b.button == SDL_CONTROLLER_BUTTON_BACK || b.button == SDL_CONTROLLER_BUTTON_START)) {
            key_in(27);
            any_press = true;
        }
    }

    void button_event(int bit, bool down) {
        if (down) any_press = true;
        button(bit, down);
    }

    // The window's title, with a note in it for a few seconds.
    void show_title(const std::string& note, int seconds) {
        title = note.empty() ? "Turncoat" : "Turncoat - " + note;
        title_until = note.empty() ? 0 : ticks() + static_cast<uint64_t>(seconds) * freq;
        if (win) SDL_SetWindowTitle(win, title.c_str());
    }

    [[noreturn]] void fail_window() {
        std::fprintf(stderr, "turncoat: cannot open the game's window: %s\n", SDL_GetError());
        close_window();
        throw ProgramExit{1};
    }

    void close_window() {
        if (staging) SDL_FreeSurface(staging);
        staging = nullptr;
        mapped_w = mapped_h = -1;
        mapped_surface = nullptr;
        if (win) {
            note_window_state();
            SDL_StopTextInput();
            SDL_DestroyWindow(win);
        }
        win = nullptr;
    }

    // Page 0 through the palette, scaled into the window surface: each
    // source row is converted once into its first destination row, which is
    // then copied for the rows that repeat it. The whole window is drawn
    // when its size, its surface or the palette changed; otherwise only the
    // parts of page 0 that differ from the picture shown are converted and
    // sent (a moving pointer is a few hundred pixels of 64,000).
    void render() { draw(true, nullptr); }

    // `now`: the page about to be shown, compared with `page` (what the
    // window shows) to find what changed; null when `page` is already new.
    void draw(bool whole, const uint8_t* now) {
        palette_dirty = false;
        if (!win) {
            if (now) std::memcpy(page, now, sizeof page);
            return;
        }
        SDL_Surface* surf = SDL_GetWindowSurface(win);  // changes with the window size
        if (!surf) {
            if (now) std::memcpy(page, now, sizeof page);
            return;
        }
        ViewRect v = viewport_rect(surf->w, surf->h, cfg.scaling);
        if (surf->format->BytesPerPixel != 4) {
            if (now) std::memcpy(page, now, sizeof page);
            if (!staging) staging = SDL_CreateRGBSurfaceWithFormat(0, 320, 200, 32, SDL_PIXELFORMAT_ARGB8888);
            if (!staging) return;
            SDL_LockSurface(staging);
            page_to_argb(page, pal, static_cast<uint32_t*>(staging->pixels), staging->pitch / 4);
            SDL_UnlockSurface(staging);
            SDL_FillRect(surf, nullptr, SDL_MapRGB(surf->format, 0, 0, 0));
            SDL_Rect dst{v.x, v.y, v.w, v.h};
            SDL_BlitScaled(staging, nullptr, surf, &dst);
            SDL_UpdateWindowSurface(win);
            return;
        }
        if (surf != mapped_surface || surf->w != mapped_w || surf->h != mapped_h ||
            surf->format->format != mapped_format || std::memcmp(pal, mapped_pal, sizeof pal) != 0) {
            whole = true;
        }

        // The parts of the page that changed, as bands of rows with the
        // columns that changed in them.
        struct Band {
            int x0, x1, y0, y1;
        };
        Band bands[max_bands];
        int nbands = 0;
        if (!whole && now) {
            for (int y = 0; y < 200; ++y) {
                const uint8_t* a = page + y * 320;
                const uint8_t* b = now + y * 320;
                if (std::memcmp(a, b, 320) == 0) continue;
                int x0 = 0, x1 = 319;
                while (a[x0] == b[x0]) ++x0;
                while (a[x1] == b[x1]) --x1;
                if (nbands > 0 && bands[nbands - 1].y1 == y - 1) {
                    Band& k = bands[nbands - 1];
                    k.x0 = std::min(k.x0, x0);
                    k.x1 = std::max(k.x1, x1);
                    k.y1 = y;
                } else if (nbands < max_bands) {
                    bands[nbands++] = {x0, x1, y, y};
                } else {
                    whole = true;  // scattered all over: one whole picture is cheaper
                    break;
                }
            }
        }
        if (now) std::memcpy(page, now, sizeof page);
        if (!whole && nbands == 0) return;

        if (SDL_MUSTLOCK(surf)) SDL_LockSurface(surf);
        auto* base = static_cast<uint8_t*>(surf->pixels);
        const int pitch = surf->pitch;
        if (whole) {
            if (surf->w != mapped_w || surf->h != mapped_h || surf != mapped_surface) {
                // A new size: black bars, and the maps for this size.
                for (int y = 0; y < surf->h; ++y)
                    std::memset(base + static_cast<size_t>(y) * pitch, 0, static_cast<size_t>(surf->w) * 4);
                map_axis(v.w, 320, xfirst, xend, xmap);
                map_axis(v.h, 200, yfirst, yend, ymap);
                mapped_w = surf->w;
                mapped_h = surf->h;
                mapped_surface = surf;
            }
            for (int i = 0; i < 256; ++i) {
                auto c8 = [&](int c) { return Uint8{expand6(pal[3 * i + c])}; };
                colour[i] = SDL_MapRGB(surf->format, c8(0), c8(1), c8(2));
            }
            std::memcpy(mapped_pal, pal, sizeof pal);
            mapped_format = surf->format->format;
            nbands = 1;
            bands[0] = {0, 319, 0, 199};
        }

        SDL_Rect rects[max_bands];
        int nrects = 0;
        for (int k = 0; k < nbands; ++k) {
            const Band& band = bands[k];
            // The destination columns and rows that show these source pixels.
            const int dx0 = xfirst[static_cast<size_t>(band.x0)], dx1 = xend[static_cast<size_t>(band.x1)];
            const int dy0 = yfirst[static_cast<size_t>(band.y0)], dy1 = yend[static_cast<size_t>(band.y1)];
            if (dx1 <= dx0 || dy1 <= dy0) continue;  // pixels too small a window does not show
            rects[nrects++] = {v.x + dx0, v.y + dy0, dx1 - dx0, dy1 - dy0};
            const uint32_t* last_row = nullptr;
            int last_sy = -1;
            for (int y = dy0; y < dy1; ++y) {
                auto* row = reinterpret_cast<uint32_t*>(base + static_cast<size_t>(v.y + y) * pitch) + v.x;
                const int sy = ymap[static_cast<size_t>(y)];
                if (sy == last_sy) {
                    std::memcpy(row + dx0, last_row + dx0, static_cast<size_t>(dx1 - dx0) * 4);
                    continue;
                }
                const uint8_t* src = page + sy * 320;
                for (int x = dx0; x < dx1; ++x) row[x] = colour[src[xmap[static_cast<size_t>(x)]]];
                last_sy = sy;
                last_row = row;
            }
        }
        if (SDL_MUSTLOCK(surf)) SDL_UnlockSurface(surf);
        if (whole)
            SDL_UpdateWindowSurface(win);
        else if (nrects > 0)
            SDL_UpdateWindowSurfaceRects(win, rects, nrects);
    }

    // For a picture axis of `src` pixels shown over `dst`: the source pixel
    // of each destination pixel, and the destination span [first, end) of
    // each source pixel.
    static void map_axis(int dst, int src, std::vector<int>& first, std::vector<int>& end, std::vector<int>& map) {
        map.resize(static_cast<size_t>(dst));
        first.assign(static_cast<size_t>(src), dst);
        end.assign(static_cast<size_t>(src), 0);
        for (int d = 0; d < dst; ++d) {
            const int s = static_cast<int>(static_cast<int64_t>(d) * src / dst);
            map[static_cast<size_t>(d)] = s;
            first[static_cast<size_t>(s)] = std::min(first[static_cast<size_t>(s)], d);
            end[static_cast<size_t>(s)] = d + 1;
        }
        // A source pixel no destination pixel shows (a window smaller than
        // the picture) has an empty span where its neighbour's begins.
        for (int s = src - 1; s >= 0; --s) {
            if (end[static_cast<size_t>(s)] == 0) {
                const int next = s + 1 < src ? first[static_cast<size_t>(s + 1)] : dst;
                first[static_cast<size_t>(s)] = end[static_cast<size_t>(s)] = next;
            }
        }
    }

    // The scale a window of this size shows the picture at.
    static int scale_of(int w, int h) { return std::clamp(std::min(w / 320, h / 240), 1, 12); }

    // Full screen or not, and the scale of the window when it is one.
    void note_window_state() {
        if (!win) return;
        fs_state = (SDL_GetWindowFlags(win) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        if (!fs_state) {
            int w, h;
            SDL_GetWindowSize(win, &w, &h);
            win_scale = scale_of(w, h);
        }
    }

    void toggle_fullscreen() {
        if (!win) return;
        note_window_state();
        SDL_SetWindowFullscreen(win, fs_state ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        fs_state = !fs_state;
        render();
    }

    // ---- pointer ---------------------------------------------------------
    // While the game confines its pointer the window holds the real one, so
    // it cannot wander off to another window past the board's edge.
    // Another window in front (Alt+Tab) gets the pointer back; it is held
    // again when the game's window has the focus again.
    void apply_grab() {
        if (win) SDL_SetWindowGrab(win, confined() && focused ? SDL_TRUE : SDL_FALSE);
    }

    // The window position under pointer position (x, y): the middle of that
    // screen pixel's span, which maps back onto the same pixel.
    void screen_to_window(int x, int y, int& out_x, int& out_y) const {
        int w, h;
        SDL_GetWindowSize(win, &w, &h);
        SDL_Surface* surf = SDL_GetWindowSurface(win);
        int ow = surf ? surf->w : w, oh = surf ? surf->h : h;
        ViewRect v = viewport_rect(ow, oh, cfg.scaling);
        int64_t px = v.x + (static_cast<int64_t>(x) * v.w + v.w / 2) / 320;
        int64_t py = v.y + (static_cast<int64_t>(y) * v.h + v.h / 2) / 200;
        out_x = ow > 0 ? static_cast<int>(px * w / ow) : 0;
        out_y = oh > 0 ? static_cast<int>(py * h / oh) : 0;
    }

    // The real pointer as a screen position (unclamped to the limits).
    void pointer_on_screen(int& x, int& y) const {
        x = y = 0;
        if (!win) return;
        int w, h, ow, oh;
        SDL_GetWindowSize(win, &w, &h);
        SDL_Surface* surf = SDL_GetWindowSurface(win);  // in pixels
        ow = surf ? surf->w : w;
        oh = surf ? surf->h : h;
        int px = w > 0 ? static_cast<int>(static_cast<int64_t>(wx) * ow / w) : 0;
        int py = h > 0 ? static_cast<int>(static_cast<int64_t>(wy) * oh / h) : 0;
        window_to_screen(viewport_rect(ow, oh, cfg.scaling), px, py, x, y);
    }

    // The game's pointer: the real one clamped to the limits. A real pointer
    // pushed past them is put back on their edge, so moving back moves the
    // game's pointer at once (and pushing on keeps the large board
    // scrolling: the pointer stays on the edge).
    void game_pointer(int& x, int& y) {
        pointer_on_screen(x, y);
        int cx = core.clamp_x(x), cy = core.clamp_y(y);
        // (Not while another window has the focus: the pointer is the
        // player's then, even when it passes over the game's window.)
        if (win && confined() && focused && (cx != x || cy != y)) {
            int tx, ty;
            screen_to_window(cx, cy, tx, ty);
            SDL_WarpMouseInWindow(win, tx, ty);
            wx = tx;
            wy = ty;
        }
        x = cx;
        y = cy;
    }

    void screenshot() {
        namespace fs = std::filesystem;
        std::error_code ec;
        fs::create_directories("screenshots", ec);
        std::time_t t = std::time(nullptr);
        std::tm tm{};
        localtime_r(&t, &tm);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
        std::string base = std::string("screenshots/turncoat-") + stamp;
        std::string path = base + ".png";
        // Made new, never over a file or through a link already there.
        for (int n = 1; fs::exists(fs::symlink_status(path, ec)); ++n) path = base + "-" + std::to_string(n) + ".png";
        // The whole path, in the window's title for a moment as well: a
        // game started from the desktop has no terminal to say it on.
        const fs::path whole = fs::absolute(path, ec);
        const std::string shown = ec ? path : whole.string();
        if (write_png(path, page, 320, 200, pal, true)) {
            std::printf("Screenshot saved as %s\n", shown.c_str());
            show_title("Screenshot saved as " + shown, 4);
        } else {
            std::printf("Could not save a screenshot as %s\n", shown.c_str());
            show_title("Could not save a screenshot as " + shown, 4);
        }
        std::fflush(stdout);
    }

    // ---- events ----------------------------------------------------------
    void handle(const SDL_Event& e) {
        input_seen = true;
        switch (e.type) {
            case SDL_QUIT: quit_requested = true; break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) quit_requested = true;
                if ((e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) &&
                    win && e.window.windowID == SDL_GetWindowID(win)) {
                    focused = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
                    apply_grab();
                }
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    mapped_w = mapped_h = -1;
                    mapped_surface = nullptr;
                }
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_EXPOSED)
                    render();
                break;
            case SDL_MOUSEMOTION:
                wx = e.motion.x;
                wy = e.motion.y;
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                int bit = e.button.button == SDL_BUTTON_LEFT ? 1 : e.button.button == SDL_BUTTON_RIGHT ? 2 : 0;
                wx = e.button.x;
                wy = e.button.y;
                if (!bit) break;
                button_event(bit, e.type == SDL_MOUSEBUTTONDOWN);
                break;
            }
            case SDL_CONTROLLERDEVICEADDED:
                if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) pads.push_back(c);
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                for (size_t i = 0; i < pads.size(); ++i) {
                    if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pads[i])) != e.cdevice.which) continue;
                    SDL_GameControllerClose(pads[i]);
                    pads.erase(pads.begin() + static_cast<long>(i));
                    break;
                }
                break;
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP: pad_button(e.cbutton, e.type == SDL_CONTROLLERBUTTONDOWN); break;
            case SDL_KEYDOWN: {
                SDL_Keycode k = e.key.keysym.sym;
                bool enter = k == SDLK_RETURN || k == SDLK_KP_ENTER;
                if (enter && (e.key.keysym.mod & KMOD_ALT)) {
                    if (!e.key.repeat) toggle_fullscreen();
                    break;
                }
                if (k == SDLK_F12) {
                    if (!e.key.repeat) screenshot();
                    break;
                }
                // A held Escape repeats, and each repeat would leave one more
                // screen: a press is one Escape.
                if (k == SDLK_ESCAPE) {
                    if (!e.key.repeat) key_in(27);
                } else if (enter) {
                    key_in(13);
                } else if (k == SDLK_BACKSPACE) {
                    key_in(8);
                }
                any_press = true;
                break;
            }
            case SDL_TEXTINPUT:
                // Space and every printable character arrive here, once.
                for (char c : utf8_to_cp437(e.text.text)) key_in(static_cast<uint8_t>(c));
                break;
            default: break;
        }
    }

    void button(int bit, bool down) { core.input(down ? InputEvent::press(bit) : InputEvent::release(bit)); }

    void key_in(uint8_t k) { core.input(InputEvent::key(k)); }

    // ---- the points where input takes effect -----------------------------
    // The program's first look at the screen or the input: frame 0.
    void start() {
        if (core.started()) return;
        rec_base = ticks();
        core.start();
    }

    void frame() {
        start();
        core.frame();
    }

    // Status polls answer from the runner's clock; real time is held to it
    // (within a frame), so the song heard ends about when the clock says.
    void rec_keep_time() {
        if (!paced) return;
        uint64_t target = rec_base + core.clock.now_us() * freq / 1000000;
        uint64_t now = ticks();
        if (now < target) sleep_us(std::min<int64_t>(static_cast<int64_t>((target - now) * 1000000 / freq), 15000));
    }

    // A waiting screen reaches here three times a frame (its key poll, its
    // present, its mouse poll), and every look at the display's queue is a
    // round of system calls; one look per 2 ms is as quick for the player.
    // Unpaced (tests, benchmarks), every call looks.
    uint64_t last_pump = 0;
    void pump(bool force = false) {
        if (palette_dirty) render();
        if (!video) return;
        const uint64_t now = ticks();
        if (!force && paced && last_pump && now - last_pump < freq / 500) return;
        last_pump = now;
        SDL_Event e;
        while (SDL_PollEvent(&e)) handle(e);
        pad_motion();
        if (title_until && now >= title_until) show_title("", 0);
    }

    // The window was closed: end the program once, through its shut-down.
    void check_quit() {
        if (quit_requested && !quit_thrown) {
            quit_thrown = true;
            throw ProgramExit{0};
        }
    }

    void poll_point() {
        pump();
        check_quit();
    }

    // ---- time ------------------------------------------------------------
    uint64_t ticks() const { return SDL_GetPerformanceCounter(); }

    // A screen that waits for the player shows the same picture 70 times a
    // second (or polls the mouse as often without showing anything). Once
    // it has done so for half a second with no input, the
    // window waits for an event for up to three frames instead of one: an
    // event ends the wait at once, so the screen answers as quickly, and
    // the next changed picture starts a fresh beat.
    static constexpr int idle_after = 35;
    static constexpr int idle_wait_ms = 3000 / 70;
    int idle_presents = 0;
    bool input_seen = false;  // an event was handled since the last present

    void wait_idle() {
        SDL_WaitEventTimeout(nullptr, idle_wait_ms);
        pacer.running = false;
    }

    // Sleep until the next 70 Hz tick of the program's own clock.
    void pace() {
        if (!paced) return;
        uint64_t wait = pacer.wait(ticks());
        if (wait) sleep_us(static_cast<int64_t>(wait * 1000000 / freq));
    }
};

SdlHost::SdlHost() : SdlHost(SdlConfig{}) {}
SdlHost::SdlHost(const SdlConfig& config) : d(std::make_unique<Impl>()) {
    on_notice(show_notice);
    d->cfg = config;
    d->core.take_pointer_from([impl = d.get()](int& x, int& y) {
        if (!impl->win) return false;
        impl->game_pointer(x, y);
        return true;
    });
    if (config.record) {
        d->rec = std::make_unique<SessionRecorder>(config.record);
        d->core.listen(d->rec.get());
        // A recording that stops (a full disk) is told in the window's title.
        d->rec->on_failure = [impl = d.get()](const std::string& why) {
            if (impl->win) SDL_SetWindowTitle(impl->win, ("Turncoat - the recording stopped: " + why).c_str());
        };
    }
}

SdlHost::~SdlHost() {
    if (d->rec)
        d->rec->finish(d->core.frames(), d->quit_requested ? "the window was closed here" : "the program ended here");
    on_notice(nullptr);
    d->audio.close();
    d->close_pads();
    d->close_window();
    bool video = d->video;
    d.reset();
    if (video) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void SdlHost::set_paced(bool on) { d->paced = on; }
bool SdlHost::window_open() const { return d->win != nullptr; }
void SdlHost::window_size(int& width, int& height) const {
    width = height = 0;
    if (d->win) SDL_GetWindowSize(d->win, &width, &height);
}
void SdlHost::pump_events() { d->pump(true); }

bool SdlHost::window_was_opened() const { return d->ever_opened; }
bool SdlHost::fullscreen() const {
    if (d->win) return (SDL_GetWindowFlags(d->win) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    return d->fs_state;
}
int SdlHost::window_scale() const {
    if (d->win && !fullscreen()) {
        int w, h;
        SDL_GetWindowSize(d->win, &w, &h);
        return Impl::scale_of(w, h);
    }
    return d->win_scale;
}
bool SdlHost::audio_failed() const { return d->audio_failed; }
bool SdlHost::fullscreen_changed() const { return d->ever_opened && fullscreen() != d->cfg.fullscreen; }
bool SdlHost::scale_changed() const { return d->ever_opened && window_scale() != d->opened_scale; }
bool SdlHost::pointer_held() const { return d->win && (SDL_GetWindowFlags(d->win) & SDL_WINDOW_MOUSE_GRABBED) != 0; }
std::string SdlHost::window_title() const { return d->win ? SDL_GetWindowTitle(d->win) : d->title; }
const uint8_t* SdlHost::page0() const { return d->page; }
const uint8_t* SdlHost::palette() const { return d->pal; }
uint64_t SdlHost::recorded_frames() const { return d->rec ? d->core.frames() : 0; }

void SdlHost::set_mouse_limits(int minx, int maxx, int miny, int maxy) {
    d->core.set_limits(minx, maxx, miny, maxy);
    d->apply_grab();
}

bool SdlHost::read_window(std::vector<uint32_t>& pixels, int& width, int& height) {
    if (!d->win) return false;
    if (d->palette_dirty) d->render();
    SDL_Surface* surf = SDL_GetWindowSurface(d->win);
    if (!surf) return false;
    width = surf->w;
    height = surf->h;
    pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    return SDL_ConvertPixels(width, height, surf->format->format, surf->pixels, surf->pitch, SDL_PIXELFORMAT_ARGB8888,
                             pixels.data(), width * 4) == 0;
}

void SdlHost::set_graphics_mode() { d->open_window(); }
void SdlHost::set_text_mode() { d->close_window(); }

void SdlHost::present(const uint8_t* page0, const uint8_t* palette) {
    // Waiting screens present the same picture 70 times a second; the window
    // already shows it, so only the pacing is done (what keeps such a screen
    // cheap on a machine that renders in software).
    // Otherwise only what changed is converted and sent.
    const bool recolour = d->palette_dirty || std::memcmp(d->pal, palette, sizeof d->pal) != 0;
    const bool same = !recolour && std::memcmp(d->page, page0, sizeof d->page) == 0;
    std::memcpy(d->pal, palette, sizeof d->pal);
    d->core.present();
    d->idle_presents = same && !d->input_seen ? d->idle_presents + 1 : 0;
    d->input_seen = false;
    if (d->paced && d->win && !d->core.in_step() && d->idle_presents > Impl::idle_after)
        d->wait_idle();
    else
        d->pace();
    if (!same) d->draw(recolour, page0);
    d->poll_point();
    d->frame();
}

void SdlHost::palette_changed(const uint8_t* palette) {
    std::memcpy(d->pal, palette, sizeof d->pal);
    d->palette_dirty = true;
}

void SdlHost::mouse(int& x, int& y, int& buttons) {
    // A poll with nothing presented since the last one belongs to a loop that
    // only waits: let it wait for the next tick instead of spinning.
    // Such a loop that has seen no input for half a second waits for an
    // event as a waiting screen does.
    const bool lone = d->core.mouse_poll();
    if (lone) {
        d->idle_presents = d->input_seen ? 0 : d->idle_presents + 1;
        d->input_seen = false;
        if (d->paced && d->win && !d->core.in_step() && d->idle_presents > Impl::idle_after)
            d->wait_idle();
        else
            d->pace();
    }
    d->poll_point();
    d->start();
    d->core.mouse_point(lone);
    d->core.read_mouse(x, y, buttons);
}

bool SdlHost::kbhit() {
    d->poll_point();
    d->start();
    if (d->core.has_key()) return true;
    if (d->core.empty_key_poll()) {
        // A loop that only polls the keyboard. The runner counts each such
        // poll as a frame; a recorded or replayed one is paced like one.
        if (d->core.in_step()) {
            d->pace();
        } else {
            sleep_us(1000);
        }
        d->poll_point();
        d->frame();
    }
    return d->core.has_key();
}

int SdlHost::getch() {
    if (!d->win && !d->core.has_key()) {
        // No window to type into: the console's key, if there is one.
        return wait_terminal_key();
    }
    if (d->core.in_step()) {
        // As the runner waits: frame by frame until a key has arrived.
        d->poll_point();
        d->start();
        while (!d->core.has_key()) {
            d->pace();
            d->poll_point();
            d->frame();
        }
    }
    while (true) {
        d->poll_point();
        if (d->core.has_key()) break;
        // The event that ends the wait is taken at once, not after the
        // pump's 2 ms.
        if (SDL_WaitEventTimeout(nullptr, 10)) d->pump(true);
    }
    return d->core.take_key();
}

void SdlHost::delay(int ms) {
    d->core.clock.delay(ms);
    if (ms <= 0 || !d->paced) {  // unpaced (tests): no real waits at all
        d->poll_point();
        return;
    }
    uint64_t end = d->ticks() + static_cast<uint64_t>(ms) * d->freq / 1000;
    while (true) {
        d->poll_point();
        uint64_t now = d->ticks();
        if (now >= end) break;
        // Events are seen once a 70 Hz frame while the program waits.
        int64_t left = static_cast<int64_t>((end - now) * 1000000 / d->freq);
        sleep_us(std::min<int64_t>(left, 1000000 / 70));
    }
}

uint32_t SdlHost::clock_seed() {
    if (d->cfg.have_seed) return d->cfg.seed;
    return static_cast<uint32_t>(std::time(nullptr));
}

bool SdlHost::audio_open() {
    if (d->cfg.mute) {
        // No device and no synthesizer: the dummy driver still consumes the
        // sound at its rate, so every sound and song ends when it would.
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        bool ok = d->audio.open("");
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);  // only this host is mute
        d->audio_failed = !ok;
        return ok;
    }
    std::string sf = find_soundfont();
    if (sf.empty()) {
        std::string looked;
        for (const std::string& c : soundfont_candidates()) looked += (looked.empty() ? "" : ", ") + c;
        std::printf(
            "No soundfont for the music was found (looked for %s); the game plays without music.\n"
            "Install the Debian package opl3-soundfont (or timgm6mb-soundfont) to hear it.\n",
            looked.c_str());
        std::fflush(stdout);
    }
    bool ok = d->audio.open(sf);
    if (!ok && message_box(no_sound_text(SDL_GetError()), "Play without sound", "Quit", false)) {
        // As if started with --mute.
        d->cfg.mute = true;
        return audio_open();
    }
    d->audio_failed = !ok;
    if (ok) d->audio.set_volumes(d->cfg.music_volume, d->cfg.effects_volume);
    return ok;
}

void SdlHost::audio_close() {
    d->core.clock.audio_close();
    d->audio.close();
}

void SdlHost::sample_play(const uint8_t* pcm, size_t length, int rate, int level) {
    d->core.clock.sample_play(length, rate);
    d->audio.sample_play(pcm, length, rate, level);
}
void SdlHost::sample_stop() {
    d->core.clock.sample_stop();
    d->audio.sample_stop();
}

// Status polls come in loops that wait for a tune or a clip to end: a short
// sleep per poll keeps such a wait cheap, and an end is still seen within
// a 70 Hz frame.
constexpr int64_t status_poll_us = 10000;

bool SdlHost::sample_playing() {
    if (d->core.in_step()) {
        bool on = d->core.clock.sample_playing();
        d->rec_keep_time();
        d->poll_point();
        return on;
    }
    sleep_us(status_poll_us);
    d->poll_point();
    return d->audio.sample_playing();
}

bool SdlHost::song_play(const MidiSong& song, int count) {
    d->core.clock.song_play(song.length_us, count);
    return d->audio.song_play(song, count);
}
void SdlHost::song_stop() {
    d->core.clock.song_stop();
    d->audio.song_stop();
}

bool SdlHost::song_playing() {
    if (d->core.in_step()) {
        bool on = d->core.clock.song_playing();
        d->rec_keep_time();
        d->poll_point();
        return on;
    }
    sleep_us(status_poll_us);
    d->poll_point();
    return d->audio.song_playing();
}

void SdlHost::console_write(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void SdlHost::console_waitkey() {
    if (!d->win) {
        wait_terminal_key();
        return;
    }
    // A key or a click in the window; the key is used up by the wait.
    d->pump();
    d->any_press = false;
    while (!d->any_press && !d->quit_requested) {
        SDL_WaitEventTimeout(nullptr, 10);
        d->pump(true);
    }
    // While recording, the runner does not wait here: the key that ends the
    // wait is not part of the session, and nothing the program holds is
    // dropped.
    d->core.discard_unread();
}

InputCore* SdlHost::input_core() { return &d->core; }

}  // namespace host
