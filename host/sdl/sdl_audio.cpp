// Audio for the SDL host.
//
// Digitized sounds: the 8-bit mono PCM is converted once to the device format
// and played as a chunk on mixer channel 0; a new sound halts the old one.
//
// Music: one FluidSynth synthesizer, made by the loader thread right after
// the device opens (so the window and the title never wait for the 135 MB
// soundfont), with the soundfont loaded once and only the samples of the
// instruments in use kept in memory. SDL_mixer's music hook renders it; the
// song's events are dispatched from the hook by sample time, so a song that
// plays once ends at its last event and a repeating one turns back to its
// start without a seam. A song asked for before the soundfont is in waits
// for it as for its instruments, and counts as playing meanwhile.
//
// Three threads use the synthesizer: the loader makes it and loads
// instruments into it, the hook (SDL's audio thread) renders it, and the
// game's thread only ever hands songs over. FluidSynth's thread-safe API
// (its own lock around every call) is what makes the loader's calls safe
// while the hook renders, so it is switched on explicitly, not left to the
// library's default.
#include "host/sdl/sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <fluidsynth.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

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

constexpr int device_rate = 22050;  // the voices are 11,025 Hz; FM music needs no more
constexpr int device_channels = 2;
constexpr int device_frames = 512;  // about 23 ms a buffer

// Levels, measured by rendering the game's files. The voices and effects
// peak at 0.95 of full scale with an RMS near -16.5 dBFS; the songs rendered
// at synth.gain 1 peak at 0.49..0.82 with an RMS of -16..-19 dBFS. Effects at
// 96/128 (RMS -19 dBFS, peaks 0.71) and the synthesizer at 0.35 (RMS -25 to
// -28 dBFS, peaks up to 0.29) put the music 6..9 dB under the voices, and a
// voice peak on top of a music peak still fits in full scale: no clipping.
constexpr float synth_gain = 0.35f;
constexpr int effects_volume = 96;  // of MIX_MAX_VOLUME (128)

constexpr int midi_channels = 16;

// A song timed in device frames, ready for the hook.
struct Song {
    std::vector<MidiEvent> events;
    std::vector<uint64_t> frame;  // each event's time
    uint64_t length = 0;          // frames of one pass
    int count = 0;
};

}  // namespace

struct SdlAudio::Impl {
    bool open = false;
    bool subsystem = false;

    // Digitized sound: the chunk on channel 0 and the samples it plays from.
    Mix_Chunk* chunk = nullptr;
    std::vector<Uint8> chunk_data;

    // Music. `lock` guards everything the hook reads and the song waiting
    // for its instruments.
    std::mutex lock;
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;  // set by the loader once the soundfont is in
    float gain = synth_gain;         // the music volume, kept for a synth still loading
    int sfont = -1;
    std::string soundfont;  // the one to load; empty: music stays silent
    // The loader has finished with the soundfont (loaded or failed): from
    // then on `synth` is what it stays. Guarded by `lock`.
    bool font_settled = false;
    // (bank, program) of the instruments whose samples are kept loaded, or
    // are being loaded (only the game's thread reads and writes this).
    std::set<std::pair<int, int>> pinned;

    // A song whose instruments are still loading: the loader thread loads
    // them and then starts it, unless another song or a stop came meanwhile
    // (`generation` moved on). The game's thread never waits for the disk.
    struct Job {
        Song song;
        std::vector<std::pair<int, int>> presets;
        uint64_t generation = 0;
    };
    std::thread loader;
    std::condition_variable wake;
    std::unique_ptr<Job> job;  // the next job for the loader
    bool quit = false;
    uint64_t generation = 0;
    bool pending = false;  // a song has been asked for and is not on yet

    std::vector<MidiEvent> events;
    std::vector<uint64_t> event_frame;  // each event's time in device frames
    uint64_t length_frames = 0;
    size_t next_event = 0;
    uint64_t position = 0;  // frames since the start of the current pass
    int passes_left = 0;    // 0 with `forever`
    bool forever = false;
    bool playing = false;
    bool reset_channels = false;  // a new song: the hook resets the channels first

    std::vector<float> left, right;

    static void hook(void* self, Uint8* stream, int len) {
        static_cast<Impl*>(self)->render(reinterpret_cast<Sint16*>(stream),
                                         len / static_cast<int>(sizeof(Sint16) * device_channels));
    }

    void dispatch(const MidiEvent& e) {
        int ch = e.status & 0x0F;
        switch (e.status & 0xF0) {
        case 0x80: fluid_synth_noteoff(synth, ch, e.data1); break;
        case 0x90:
            if (e.data2 == 0)
                fluid_synth_noteoff(synth, ch, e.data1);
            else
                fluid_synth_noteon(synth, ch, e.data1, e.data2);
            break;
        case 0xA0: fluid_synth_key_pressure(synth, ch, e.data1, e.data2); break;
        case 0xB0: fluid_synth_cc(synth, ch, e.data1, e.data2); break;
        case 0xC0: fluid_synth_program_change(synth, ch, e.data1); break;
        case 0xD0: fluid_synth_channel_pressure(synth, ch, e.data1); break;
        case 0xE0: fluid_synth_pitch_bend(synth, ch, e.data1 | (e.data2 << 7)); break;
        default: break;
        }
    }

    // Notes of the old song are released (not cut) and every channel goes
    // back to the state a song expects at its start.
    void reset_all_channels() {
        for (int ch = 0; ch < midi_channels; ++ch) {
            fluid_synth_all_notes_off(synth, ch);
            fluid_synth_cc(synth, ch, 64, 0);   // sustain off
            fluid_synth_cc(synth, ch, 121, 0);  // reset controllers
            if (ch != 9) fluid_synth_cc(synth, ch, 0, 0);  // bank 0 (the drums keep theirs)
            fluid_synth_cc(synth, ch, 7, 100);
            fluid_synth_cc(synth, ch, 10, 64);
            fluid_synth_pitch_bend(synth, ch, 8192);
            fluid_synth_program_change(synth, ch, 0);
        }
    }

    // Renders `frames` frames of music into the stream (which the hook owns:
    // the mixer adds the digitized sound on top afterwards).
    void render(Sint16* out, int frames) {
        std::lock_guard<std::mutex> g(lock);
        // Without a soundfont the songs still keep their time, silently, so
        // whoever waits for the end of one is not kept waiting.
        if (reset_channels && synth) {
            reset_all_channels();
            reset_channels = false;
        }
        if (left.size() < size_t(frames)) {
            left.resize(frames);
            right.resize(frames);
        }
        int done = 0;
        while (done < frames) {
            int run = frames - done;
            if (playing) {
                // Events due now go out before anything is rendered.
                while (next_event < events.size() && event_frame[next_event] <= position) {
                    if (synth) dispatch(events[next_event]);
                    ++next_event;
                }
                if (next_event >= events.size() && position >= length_frames) {
                    // The end of a pass. A song of no length that repeats
                    // stays on, silent.
                    bool again = forever || --passes_left > 0;
                    if (again && length_frames > 0) {
                        position = 0;
                        next_event = 0;
                        continue;
                    }
                    if (!again) playing = false;
                }
                if (playing && length_frames > 0) {
                    uint64_t until = next_event < events.size() ? event_frame[next_event] : length_frames;
                    if (until - position < uint64_t(run)) run = int(until - position);
                }
            }
            if (synth) {
                fluid_synth_write_float(synth, run, left.data(), done, 1, right.data(), done, 1);
            } else {
                std::fill(left.begin() + done, left.begin() + done + run, 0.0f);
                std::fill(right.begin() + done, right.begin() + done + run, 0.0f);
            }
            if (playing && length_frames > 0) position += uint64_t(run);
            done += run;
        }
        for (int i = 0; i < frames; ++i) {
            out[2 * i] = to_s16(left[i]);
            out[2 * i + 1] = to_s16(right[i]);
        }
    }

    static Sint16 to_s16(float v) {
        float s = v * 32767.0f;
        if (s > 32767.0f) return 32767;
        if (s < -32768.0f) return -32768;
        return static_cast<Sint16>(s);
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

    // Puts a song on for the hook (with `lock` held).
    void start(Song& song) {
        events.swap(song.events);
        event_frame.swap(song.frame);
        length_frames = song.length;
        next_event = 0;
        position = 0;
        forever = song.count <= 0;
        passes_left = song.count <= 0 ? 0 : song.count;
        playing = true;
        pending = false;
        reset_channels = true;
    }

    // The synthesizer with the soundfont, or nothing when it cannot be
    // made; published under the lock for the hook.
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
        if (made) fluid_synth_set_gain(made, gain);
        synth = made;
        sfont = made ? id : -1;
        font_settled = true;
        // A song that waited for the soundfont and needs nothing more (or
        // has to play silently without it) goes on now.
        if (job && (!synth || job->presets.empty())) {
            if (job->generation == generation) start(job->song);
            job.reset();
        }
    }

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
            std::lock_guard<std::mutex> g(lock);
            if (j->generation == generation) start(j->song);
        }
    }
};

SdlAudio::SdlAudio() : d(std::make_unique<Impl>()) {}
SdlAudio::~SdlAudio() { close(); }

bool SdlAudio::is_open() const { return d->open; }

void SdlAudio::set_volumes(int music, int effects) {
    music = std::clamp(music, 0, 100);
    effects = std::clamp(effects, 0, 100);
    {
        // The soundfont may still be loading: the loader applies the gain
        // to the synthesizer it makes.
        std::lock_guard<std::mutex> g(d->lock);
        d->gain = synth_gain * static_cast<float>(music) / 100.0f;
        if (d->synth) fluid_synth_set_gain(d->synth, d->gain);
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
        fluid_settings_setnum(d->settings, "synth.sample-rate", device_rate);
        fluid_settings_setnum(d->settings, "synth.gain", synth_gain);
        fluid_settings_setint(d->settings, "synth.dynamic-sample-loading", 1);
        fluid_settings_setint(d->settings, "synth.lock-memory", 0);
        fluid_settings_setint(d->settings, "synth.midi-channels", midi_channels);
        // The loader's calls while the hook renders (see above).
        fluid_settings_setint(d->settings, "synth.threadsafe-api", 1);
        // The FM cards the music was written for had no reverb or chorus, and
        // the two effects are most of the synthesizer's cost while the menu
        // waits.
        fluid_settings_setint(d->settings, "synth.reverb.active", 0);
        fluid_settings_setint(d->settings, "synth.chorus.active", 0);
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
    d->events.clear();
    d->event_frame.clear();
    d->playing = false;
    d->pending = false;
    if (d->subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    d->subsystem = false;
    d->open = false;
}

void SdlAudio::sample_play(const uint8_t* pcm, size_t length, int rate) {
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
    if (d->chunk) Mix_PlayChannel(0, d->chunk, 0);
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
    // Copy and time the events before taking the lock: the hook keeps
    // playing the old song meanwhile.
    Song next;
    next.events = song.events;
    next.frame.resize(next.events.size());
    uint64_t last = uint64_t(song.length_us);
    for (size_t i = 0; i < next.events.size(); ++i) {
        next.frame[i] = uint64_t(next.events[i].time_us) * device_rate / 1000000;
        last = std::max<uint64_t>(last, next.events[i].time_us);
    }
    next.length = last * device_rate / 1000000;
    next.count = count;
    std::vector<std::pair<int, int>> presets;
    if (!d->soundfont.empty()) presets = d->presets_to_load(song);

    std::lock_guard<std::mutex> g(d->lock);
    ++d->generation;
    // Without a synthesizer for good the song keeps its time silently.
    if (d->font_settled && (!d->synth || presets.empty())) {
        d->start(next);
        d->job.reset();
    } else {
        // It counts as playing from now on: whoever waits for its end must
        // not see the short load as the end.
        d->pending = true;
        d->job = std::make_unique<Impl::Job>();
        d->job->song = std::move(next);
        d->job->presets = std::move(presets);
        d->job->generation = d->generation;
        d->wake.notify_one();
    }
    return true;
}

void SdlAudio::song_stop() {
    if (!d->open) return;
    std::lock_guard<std::mutex> g(d->lock);
    ++d->generation;
    d->job.reset();
    d->pending = false;
    d->playing = false;
    d->reset_channels = true;
}

bool SdlAudio::song_playing() {
    if (!d->open) return false;
    std::lock_guard<std::mutex> g(d->lock);
    return d->playing || d->pending;
}

}  // namespace host
