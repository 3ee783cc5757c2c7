// SPDX-License-Identifier: MIT
// Audio for the SDL host.
//
// Digitized sounds: the 8-bit mono PCM is converted once to the device format
// and played as a chunk on mixer channel 0; a new sound halts the old one.
//
// Music: one FluidSynth synthesizer, made by the loader thread right after
// the device opens (so the window and the title never wait for the 135 MB
// soundfont), with the soundfont loaded once and only the samples of the
// instruments in use kept in memory. The loader renders the song on into
// samples ahead of where it plays: SDL_mixer's music hook only copies them
// out. A song that repeats is rendered for two passes (the second begins
// with the notes the first leaves ringing) and then plays its second pass
// again and again, blending into each turn from the true continuation (see
// song_frame_from); a song that plays once is rendered with the notes ringing
// after its end, and its status ends at its last event. What plays only once
// (a song that plays once, a repeating song's first pass) goes through a ring
// of three seconds, rendered a chunk at a time as the song plays on; what
// repeats is kept whole while the song is on (see SongStore), and a song
// gone is rendered anew when it comes back: a repeating song holds about
// 4 MB, a song that plays once 0.25 MB. Rendering costs about 1.5 ms per
// second of music; repeating a rendered pass costs next to nothing, which is
// what keeps a waiting screen cheap.
// A song asked for before the soundfont and its instruments are in, or
// before its first samples are rendered, counts as playing meanwhile.
//
// Only the loader thread calls FluidSynth (it makes the synthesizer, loads
// instruments and renders); FluidSynth's thread-safe API (its own lock
// around every call) is still switched on explicitly, so nothing depends on
// the library's default should the hook or the game's thread ever call it.
#include "host/sdl/sdl_audio.h"
#include "host/sdl/song_loop.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <fluidsynth.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include "host/synth.h"

namespace host {

std::vector<std::string> soundfont_candidates() {
    return {
        "/usr/share/sounds/sf2/OPL-3_FM_128M.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2",
        "/usr/share/sounds/sf2/default-GM.sf2",    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
        "/usr/share/sounds/sf3/default-GM.sf3",
    };
}

std::string find_soundfont() {
    for (const std::string& path : soundfont_candidates()) {
        if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
            std::fclose(f);
            return path;
        }
    }
    return {};
}

namespace {

constexpr int device_rate = synth::rate;  // the voices are 11,025 Hz; FM music needs no more
constexpr int device_channels = 2;
constexpr int device_frames = 512;  // about 23 ms a buffer

// Levels, measured by rendering the game's files. The voices and effects
// peak at 0.95 of full scale with an RMS near -16.5 dBFS; the songs rendered
// at synth.gain 1 peak at 0.49..0.82 with an RMS of -16..-19 dBFS. Effects at
// 96/128 (RMS -19 dBFS, peaks 0.71) and the synthesizer at 0.35 (synth::gain:
// RMS -25 to -28 dBFS, peaks up to 0.29) put the music 6..9 dB under the
// voices, and a voice peak on top of a music peak still fits in full scale:
// no clipping. The program plays the effects at 79 % of that (RMS -24 dBFS
// over their sounding part, 4 dB over the match's music; tools/measure-mix).
constexpr int effects_volume = 96;  // of MIX_MAX_VOLUME (128)

constexpr int midi_channels = synth::midi_channels;

// A song's samples, rendered by the loader ahead of the hook: stereo 16-bit
// frames, `ready` of them so far (the store never moves once made), and
// `played` of them played (the ring of frames played once is refilled up to
// three seconds ahead of that).
struct Rendered {
    SongStore store;
    std::atomic<uint64_t> ready{0};
    std::atomic<uint64_t> played{0};
    uint64_t pass = 0;    // frames of one pass
    bool loops = false;   // two passes, the second repeated
    bool silent = false;  // no synthesizer: the song only keeps its time
    bool done = false;    // rendered to its end (read by the loader only)
    uint64_t end() const { return store.total(); }
};

// The notes left ringing when a song plays once are kept for at most this
// long after its end.
constexpr int tail_seconds = 3;
// A song that gives way to another fades out over this long, as its notes
// would have been released.
constexpr int fade_frames = device_rate / 10;
// The turn of a repeating song blends over this long.
constexpr int blend_frames = device_rate / 50;
// The loader renders this much at a time between looks at its queue.
constexpr int chunk_frames = 4096;
// The frames that play only once are rendered this far ahead of the song:
// enough that a busy machine never lets the song catch up.
constexpr uint64_t ring_frames = 16 * chunk_frames;  // about 3 s

}  // namespace

struct SdlAudio::Impl {
    bool open = false;
    bool subsystem = false;

    // Digitized sound: the chunk on channel 0 and the samples it plays from.
    Mix_Chunk* chunk = nullptr;
    std::vector<Uint8> chunk_data;

    // Music. `lock` guards what the hook and the loader share.
    std::mutex lock;
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;  // the loader's, once the soundfont is in
    int music_level = 100;           // the music volume, 0..100, applied as the hook copies
    int sfont = -1;
    std::string soundfont;  // the one to load; empty: music stays silent
    // The loader has finished with the soundfont (loaded or failed).
    bool font_settled = false;
    // (bank, program) of the instruments whose samples are kept loaded, or
    // are being loaded (only the game's thread reads and writes this).
    std::set<std::pair<int, int>> pinned;

    // What the loader is asked to do: render this song and put it on,
    // unless another song or a stop came meanwhile (`generation` moved on).
    struct Job {
        MidiSong song;
        int count = 0;
        std::vector<std::pair<int, int>> presets;
        uint64_t generation = 0;
    };
    std::thread loader;
    std::condition_variable wake;
    std::unique_ptr<Job> job;
    bool quit = false;
    uint64_t generation = 0;
    bool pending = false;  // a song has been asked for and is not on yet

    // What the hook plays: the song on, where it is, whether it is still
    // "playing" for the status poll, and the song fading out.
    std::shared_ptr<Rendered> cur;
    uint64_t position = 0;
    bool playing = false;
    std::shared_ptr<Rendered> fading;
    uint64_t fade_position = 0;
    int fade_left = 0;

    static void hook(void* self, Uint8* stream, int len) {
        static_cast<Impl*>(self)->render(reinterpret_cast<Sint16*>(stream),
                                         len / static_cast<int>(sizeof(Sint16) * device_channels));
    }

    // The frame of a song that plays `pos` frames after its start (see
    // song_frame_at for how a repeating song turns).
    static void frame_at(const Rendered& r, uint64_t pos, uint64_t ready, int& left, int& right) {
        left = right = 0;
        if (r.silent) return;
        song_frame_from([&r](uint64_t i) { return r.store.frame(i); }, r.end(), ready, r.pass, r.loops, pos, left,
                        right);
    }

    // Copies (or adds, fading) frames of a song from `pos` on; what is not
    // rendered yet, or lies past the end, is silence.
    static void copy_out(const Rendered& r, uint64_t pos, Sint16* out, int frames, bool add, int fade_from) {
        const uint64_t ready = r.ready.load(std::memory_order_acquire);
        for (int i = 0; i < frames; ++i) {
            int left, right;
            frame_at(r, pos + uint64_t(i), ready, left, right);
            if (add) {
                const int g = std::max(fade_from - i, 0);  // of fade_frames
                left = out[2 * i] + left * g / fade_frames;
                right = out[2 * i + 1] + right * g / fade_frames;
                out[2 * i] = static_cast<Sint16>(std::clamp(left, -32768, 32767));
                out[2 * i + 1] = static_cast<Sint16>(std::clamp(right, -32768, 32767));
            } else {
                out[2 * i] = static_cast<Sint16>(left);
                out[2 * i + 1] = static_cast<Sint16>(right);
            }
        }
    }

    // The music of `frames` frames into the stream (which the hook owns:
    // the mixer adds the digitized sound on top afterwards).
    void render(Sint16* out, int frames) {
        std::lock_guard<std::mutex> g(lock);
        if (cur) {
            copy_out(*cur, position, out, frames, false, 0);
            position += uint64_t(frames);
            cur->played.store(position, std::memory_order_release);
            // A song that plays once ends at its last event; its ringing
            // notes play on.
            if (playing && !cur->loops && position >= cur->pass) playing = false;
        } else {
            std::fill(out, out + 2 * frames, Sint16(0));
        }
        if (fading) {
            copy_out(*fading, fade_position, out, frames, true, fade_left);
            fade_position += uint64_t(frames);
            fading->played.store(fade_position, std::memory_order_release);
            fade_left -= frames;
            if (fade_left <= 0) fading.reset();
        }
        // The songs are rendered at the game's own level; the player's music
        // volume scales them here, so a change needs no new rendering.
        if (music_level != 100)
            for (int i = 0; i < 2 * frames; ++i) out[i] = static_cast<Sint16>(out[i] * music_level / 100);
    }

    // The instruments a song selects whose samples are not loaded yet.
    std::vector<std::pair<int, int>> presets_to_load(const MidiSong& song) {
        int bank[midi_channels] = {};
        bank[9] = 128;
        std::set<std::pair<int, int>> want = {{0, 0}, {128, 0}};
        for (const MidiEvent& e : song.events) {
            int ch = e.status & 0x0F;
            if ((e.status & 0xF0) == 0xB0 && e.data1 == 0 && ch != 9) bank[ch] = e.data2;
            if ((e.status & 0xF0) == 0xC0) want.insert({bank[ch], e.data1});
        }
        std::vector<std::pair<int, int>> out;
        for (const auto& bp : want)
            if (pinned.insert(bp).second) out.push_back(bp);
        return out;
    }

    // Puts a song on for the hook (with `lock` held); the one playing fades.
    void start(const std::shared_ptr<Rendered>& r) {
        if (cur) {
            fading = cur;
            fade_position = position;
            fade_left = fade_frames;
        }
        cur = r;
        position = 0;
        playing = true;
        pending = false;
    }

    // Stops the music (with `lock` held): the song playing fades.
    void stop() {
        if (cur) {
            fading = cur;
            fade_position = position;
            fade_left = fade_frames;
        }
        cur.reset();
        playing = false;
        pending = false;
    }

    // ---- the loader thread -------------------------------------------------

    // The synthesizer with the soundfont, or nothing when it cannot be made.
    void load_soundfont() {
        fluid_synth_t* made = nullptr;
        int id = FLUID_FAILED;
        if (!soundfont.empty()) {
            made = new_fluid_synth(settings);
            if (made) id = fluid_synth_sfload(made, soundfont.c_str(), 1);
            if (id == FLUID_FAILED) {
                std::fprintf(stderr, "The soundfont %s could not be loaded; the game plays without music.\n",
                             soundfont.c_str());
                if (made) delete_fluid_synth(made);
                made = nullptr;
            }
        }
        std::lock_guard<std::mutex> g(lock);
        synth = made;
        sfont = made ? id : -1;
        font_settled = true;
    }

    void dispatch(const MidiEvent& e) { synth::dispatch(synth, e); }

    // Every channel silent and in the state a song expects at its start.
    void reset_all_channels() { synth::reset_all_channels(synth); }

    // A fresh store for a song, sized for what it keeps.
    std::shared_ptr<Rendered> make(const MidiSong& song, int count) {
        auto r = std::make_shared<Rendered>();
        r->pass = song_frames(song, device_rate);
        r->loops = count <= 0;
        r->silent = !synth;
        uint64_t total = r->loops ? 2 * r->pass + std::min<uint64_t>(r->pass, blend_frames)
                                  : uint64_t(count) * r->pass + uint64_t(tail_seconds) * device_rate;
        if (r->loops && r->pass == 0) total = 0;  // a song of no length that repeats stays on, silent
        if (r->silent) {
            r->ready = total;  // nothing to render: the status keeps the time
            r->done = true;
        } else {
            r->store = SongStore(total, r->loops ? r->pass : total, ring_frames);
        }
        return r;
    }

    // Renders the song into `r` from where it stands, a chunk at a time,
    // until it is complete or a new job waits (false: cut off).
    bool render_song(const MidiSong& song, Rendered& r) {
        if (r.done) return true;
        reset_all_channels();
        std::vector<float> left(chunk_frames), right(chunk_frames);
        const uint64_t total = r.end();
        const int passes =
            r.loops ? 3 : int((total - uint64_t(tail_seconds) * device_rate) / std::max<uint64_t>(r.pass, 1));
        uint64_t pos = 0;
        size_t next = 0;
        int pass = 0;
        uint64_t pass_start = 0;
        while (pos < total) {
            {
                // A song cut off by the next still renders its first chunk:
                // the synthesizer takes the notes and resets it was sent in
                // only as it renders, and songs asked for faster than that
                // would fill its queue of them until it drops some.
                std::lock_guard<std::mutex> g(lock);
                if (quit || (job && pos > 0)) return false;
            }
            const uint64_t chunk_end = std::min<uint64_t>(total, pos + chunk_frames);
            // The ring has room for the chunk once enough of it has played.
            // When it is full the loader sleeps until half of it has played
            // and then renders that half at once (a few wake-ups a song, not
            // one a chunk), waking for a new job at once.
            if (!r.store.may_render_to(chunk_end, r.played.load(std::memory_order_acquire))) {
                const uint64_t until = std::min(chunk_end + r.store.ring_frames() / 2, r.store.kept_from());
                std::unique_lock<std::mutex> g(lock);
                while (!r.store.may_render_to(until, r.played.load(std::memory_order_acquire))) {
                    if (quit || job) return false;
                    const uint64_t short_by = until - r.played.load() - r.store.ring_frames();
                    wake.wait_for(
                        g, std::chrono::microseconds(std::max<uint64_t>(short_by * 1000000 / device_rate, 10000)));
                }
            }
            while (pos < chunk_end) {
                // Events due now go out before anything is rendered.
                while (pass < passes && next < song.events.size() &&
                       pass_start + uint64_t(song.events[next].time_us) * device_rate / 1000000 <= pos) {
                    dispatch(song.events[next++]);
                }
                if (pass < passes && next >= song.events.size() && pos >= pass_start + r.pass) {
                    ++pass;
                    pass_start += r.pass;
                    next = 0;
                    continue;
                }
                uint64_t until = chunk_end;
                if (pass < passes && next < song.events.size())
                    until = std::min(until, pass_start + uint64_t(song.events[next].time_us) * device_rate / 1000000);
                if (pass < passes) until = std::min(until, pass_start + r.pass);
                if (until <= pos) until = pos + 1;
                const int run = int(until - pos);
                fluid_synth_write_float(synth, run, left.data(), 0, 1, right.data(), 0, 1);
                for (int i = 0; i < run; ++i) {
                    Sint16* f = r.store.frame(pos + uint64_t(i));
                    f[0] = to_s16(left[size_t(i)]);
                    f[1] = to_s16(right[size_t(i)]);
                }
                pos += uint64_t(run);
            }
            r.ready.store(pos, std::memory_order_release);
            {
                std::lock_guard<std::mutex> g(lock);
                go_on();
            }
            // After the last pass of a song that plays once, the tail ends
            // when the synthesizer has gone quiet.
            if (pass >= passes && !r.loops && fluid_synth_get_active_voice_count(synth) == 0) break;
        }
        r.ready.store(pos, std::memory_order_release);
        r.done = true;
        return true;
    }

    static Sint16 to_s16(float v) { return synth::to_s16(v); }

    void load_songs() {
        load_soundfont();
        for (;;) {
            std::unique_ptr<Job> j;
            {
                std::unique_lock<std::mutex> g(lock);
                wake.wait(g, [&] { return quit || job; });
                if (quit) return;
                j = std::move(job);
            }
            // A preset the soundfont lacks is no error: the channel falls
            // back as FluidSynth always does.
            if (synth)
                for (const auto& bp : j->presets) fluid_synth_pin_preset(synth, sfont, bp.first, bp.second);
            const std::shared_ptr<Rendered> r = make(j->song, j->count);
            {
                std::lock_guard<std::mutex> g(lock);
                waiting = r;
                waiting_generation = j->generation;
            }
            render_song(j->song, *r);
            std::lock_guard<std::mutex> g(lock);
            go_on();
            waiting.reset();
        }
    }

    // The song being rendered that is not on yet: it goes on as soon as its
    // first chunk is in, so it starts with its first note, not with a gap.
    std::shared_ptr<Rendered> waiting;
    uint64_t waiting_generation = 0;
    void go_on() {  // with `lock` held
        if (!waiting || (waiting->ready.load() == 0 && !waiting->done)) return;
        if (waiting_generation == generation) start(waiting);
        waiting.reset();
    }
};

SdlAudio::SdlAudio() : d(std::make_unique<Impl>()) {}
SdlAudio::~SdlAudio() { close(); }

bool SdlAudio::is_open() const { return d->open; }

void SdlAudio::set_volumes(int music, int effects) {
    music = std::clamp(music, 0, 100);
    effects = std::clamp(effects, 0, 100);
    {
        std::lock_guard<std::mutex> g(d->lock);
        d->music_level = music;
    }
    if (d->open) Mix_Volume(0, effects_volume * effects / 100);
}

void SdlAudio::wait_until_loaded() {
    for (;;) {
        {
            std::lock_guard<std::mutex> g(d->lock);
            if (!d->open || d->font_settled) return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool SdlAudio::open(const std::string& soundfont) {
    if (d->open) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    d->subsystem = true;
    if (Mix_OpenAudioDevice(device_rate, AUDIO_S16SYS, device_channels, device_frames, nullptr, 0) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        d->subsystem = false;
        return false;
    }
    Mix_AllocateChannels(1);
    Mix_Volume(0, effects_volume);

    d->soundfont = soundfont;
    d->font_settled = soundfont.empty();
    if (!soundfont.empty()) {
        // FluidSynth's own chatter (info, debug) stays off the console.
        fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
        fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
        d->settings = new_fluid_settings();
        // Rate, gain, channels, no reverb or chorus: the FM cards the music
        // was written for had neither, and the two effects are most of the
        // synthesizer's cost.
        synth::configure(d->settings);
        fluid_settings_setint(d->settings, "synth.dynamic-sample-loading", 1);
        // The loader's calls while the hook renders (see above).
        fluid_settings_setint(d->settings, "synth.threadsafe-api", 1);
        d->quit = false;
        d->loader = std::thread([this] { d->load_songs(); });
    }
    Mix_HookMusic(&Impl::hook, d.get());
    d->open = true;
    return true;
}

void SdlAudio::close() {
    if (!d->open) return;
    if (d->loader.joinable()) {
        {
            std::lock_guard<std::mutex> g(d->lock);
            d->quit = true;
            d->job.reset();
        }
        d->wake.notify_one();
        d->loader.join();
    }
    Mix_HookMusic(nullptr, nullptr);
    Mix_HaltChannel(-1);
    Mix_CloseAudio();  // the hook has run for the last time
    if (d->chunk) Mix_FreeChunk(d->chunk);
    d->chunk = nullptr;
    d->chunk_data.clear();
    if (d->synth) delete_fluid_synth(d->synth);
    if (d->settings) delete_fluid_settings(d->settings);
    d->synth = nullptr;
    d->settings = nullptr;
    d->sfont = -1;
    d->pinned.clear();
    d->cur.reset();
    d->fading.reset();
    d->waiting.reset();
    d->playing = false;
    d->pending = false;
    if (d->subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    d->subsystem = false;
    d->open = false;
}

void SdlAudio::sample_play(const uint8_t* pcm, size_t length, int rate, int level) {
    if (!d->open) return;
    sample_stop();
    if (!pcm || length == 0 || rate <= 0 || length > 0x7FFFFFFF / 16) return;
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, AUDIO_U8, 1, rate, AUDIO_S16SYS, device_channels, device_rate) < 0) return;
    cvt.len = static_cast<int>(length);
    d->chunk_data.assign(static_cast<size_t>(cvt.len) * static_cast<size_t>(cvt.len_mult), 0);
    std::copy(pcm, pcm + length, d->chunk_data.begin());
    cvt.buf = d->chunk_data.data();
    if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) return;
    int bytes = cvt.needed ? cvt.len_cvt : cvt.len;
    d->chunk = Mix_QuickLoad_RAW(d->chunk_data.data(), static_cast<Uint32>(bytes));
    if (!d->chunk) return;
    // Under the channel's effects volume, which the settings own.
    Mix_VolumeChunk(d->chunk, MIX_MAX_VOLUME * std::clamp(level, 0, 100) / 100);
    Mix_PlayChannel(0, d->chunk, 0);
}

void SdlAudio::sample_stop() {
    if (!d->open) return;
    // Once halted, the mixer no longer reads the chunk, so it can go.
    Mix_HaltChannel(0);
    if (d->chunk) Mix_FreeChunk(d->chunk);
    d->chunk = nullptr;
}

bool SdlAudio::sample_playing() { return d->open && Mix_Playing(0) != 0; }

bool SdlAudio::song_play(const MidiSong& song, int count) {
    if (!d->open) return false;
    std::lock_guard<std::mutex> g(d->lock);
    ++d->generation;
    d->waiting.reset();
    if (d->soundfont.empty() || (d->font_settled && !d->synth)) {
        // Without a synthesizer for good the song keeps its time silently.
        d->job.reset();
        d->start(d->make(song, count));
        return true;
    }
    // It counts as playing from now on: whoever waits for its end must not
    // see the short load or the first chunk's rendering as the end. The
    // events are copied here; the loader works from its own copy.
    d->pending = true;
    d->job = std::make_unique<Impl::Job>();
    d->job->song = song;
    d->job->count = count;
    d->job->presets = d->presets_to_load(song);
    d->job->generation = d->generation;
    d->wake.notify_one();
    return true;
}

void SdlAudio::song_stop() {
    if (!d->open) return;
    std::lock_guard<std::mutex> g(d->lock);
    ++d->generation;
    d->job.reset();
    d->waiting.reset();
    d->stop();
}

bool SdlAudio::song_playing() {
    if (!d->open) return false;
    std::lock_guard<std::mutex> g(d->lock);
    return d->playing || d->pending;
}

}  // namespace host
