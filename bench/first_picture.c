// SPDX-License-Identifier: MIT
/* Preloaded into the game by tools/bench: writes to standard error when the
 * window is made, when its first non-black picture is sent and when the
 * first note is rendered, in ms after the moment in T0_US (microseconds of
 * the wall clock, taken just before the game was started). */
#define _GNU_SOURCE
#include <SDL.h>
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static long long t0 = -1;
static long long now_us(void) {
    struct timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return t.tv_sec * 1000000LL + t.tv_nsec / 1000;
}
static void mark(const char* what) {
    if (t0 < 0) {
        const char* e = getenv("T0_US");
        t0 = e ? atoll(e) : 0;
    }
    fprintf(stderr, "first-picture: %s %.1f ms\n", what, (now_us() - t0) / 1000.0);
}
static int seen_window, seen_picture, seen_note;

SDL_Window* SDL_CreateWindow(const char* t, int x, int y, int w, int h, Uint32 f) {
    static SDL_Window* (*real)(const char*, int, int, int, int, Uint32);
    if (!real) real = (SDL_Window * (*)(const char*, int, int, int, int, Uint32)) dlsym(RTLD_NEXT, "SDL_CreateWindow");
    SDL_Window* r = real(t, x, y, w, h, f);
    if (!seen_window++) mark("window");
    return r;
}
static void check(SDL_Window* w) {
    SDL_Surface* s = SDL_GetWindowSurface(w);
    if (!s || seen_picture || s->format->BytesPerPixel != 4) return;
    for (int y = 0; y < s->h; y += 7) {
        const uint32_t* row = (const uint32_t*)((const uint8_t*)s->pixels + y * s->pitch);
        for (int x = 0; x < s->w; x += 3)
            if (row[x] & 0xffffff) {
                seen_picture = 1;
                mark("picture");
                return;
            }
    }
}
int SDL_UpdateWindowSurface(SDL_Window* w) {
    static int (*real)(SDL_Window*);
    if (!real) real = (int (*)(SDL_Window*))dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface");
    int r = real(w);
    check(w);
    return r;
}
int SDL_UpdateWindowSurfaceRects(SDL_Window* w, const SDL_Rect* rc, int n) {
    static int (*real)(SDL_Window*, const SDL_Rect*, int);
    if (!real) real = (int (*)(SDL_Window*, const SDL_Rect*, int))dlsym(RTLD_NEXT, "SDL_UpdateWindowSurfaceRects");
    int r = real(w, rc, n);
    check(w);
    return r;
}
int fluid_synth_noteon(void* s, int c, int k, int v) {
    static int (*real)(void*, int, int, int);
    if (!real) real = (int (*)(void*, int, int, int))dlsym(RTLD_NEXT, "fluid_synth_noteon");
    if (!seen_note++) mark("note");
    return real(s, c, k, v);
}
