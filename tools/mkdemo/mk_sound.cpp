// The demo sounds: "SOUND.INI" with its sample groups and sound types, and
// every WAV file they name, synthesised here. Speech is spoken by espeak-ng
// where it is installed, and replaced by tone patterns where it is not.
#include "tools/mkdemo/mkdemo.h"
#include "tools/mkdemo/writers.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace mkdemo
{
namespace
{
constexpr double k_pi = 3.14159265358979323846;
constexpr int k_rate = 22050;       // effects and music
constexpr int k_radio_rate = 11025; // police speech: 8-bit radio quality

using Samples = std::vector<float>; // mono -1..1, or interleaved stereo

// ---- the file format ----------------------------------------------------

void put16(std::string& s, unsigned v)
{
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& s, std::uint32_t v)
{
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

// A canonical 44-byte header followed by the data.
std::string wav_bytes(const Samples& s, int rate, int channels, int bits)
{
    std::string data;
    for (float f : s)
    {
        const float c = std::clamp(f, -1.0f, 1.0f);
        if (bits == 8)
            data += static_cast<char>(static_cast<std::uint8_t>(std::lround(128 + c * 127)));
        else
            put16(data,
                  static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(c * 32767))));
    }
    const unsigned align = static_cast<unsigned>(channels * bits / 8);
    std::string h = "RIFF";
    put32(h, static_cast<std::uint32_t>(36 + data.size()));
    h += "WAVEfmt ";
    put32(h, 16);
    put16(h, 1);
    put16(h, static_cast<unsigned>(channels));
    put32(h, static_cast<std::uint32_t>(rate));
    put32(h, static_cast<std::uint32_t>(rate) * align);
    put16(h, align);
    put16(h, static_cast<unsigned>(bits));
    h += "data";
    put32(h, static_cast<std::uint32_t>(data.size()));
    return h + data;
}

// ---- synthesis ----------------------------------------------------------

// The generator of the C library, so the noise is the same everywhere.
struct Noise
{
    std::uint32_t state;
    explicit Noise(std::uint32_t seed) : state(seed) {}
    float next()
    {
        state = state * 214013u + 2531011u;
        return static_cast<float>((state >> 16) & 0x7FFF) / 16383.5f - 1.0f;
    }
};

int frames_of(double seconds)
{
    return static_cast<int>(std::lround(seconds * k_rate));
}

// Harmonics 1..n of f with amplitudes 1/k.
float harmonics(double phase, int n)
{
    double v = 0;
    for (int k = 1; k <= n; ++k)
        v += std::sin(2 * k_pi * k * phase) / k;
    return static_cast<float>(v);
}

// An engine loop of exactly `periods` periods of a `period`-frame firing cycle,
// so the loop joins without a click.
Samples engine_tone(int period, int periods, int partials, float roughness)
{
    Samples s(static_cast<size_t>(period * periods));
    for (size_t i = 0; i < s.size(); ++i)
    {
        const double ph = static_cast<double>(i % period) / period;
        const double am = 1.0 - roughness * 0.5 * (1 + std::cos(2 * k_pi * ph * 2));
        s[i] = static_cast<float>(0.35 * am * harmonics(ph, partials));
    }
    return s;
}

// A siren wail between lo and hi Hz, `cycles` sweeps of one second each; the
// carrier makes a whole number of turns per sweep, so it loops cleanly.
Samples siren(double lo, double hi, int cycles)
{
    Samples s(static_cast<size_t>(frames_of(cycles)));
    double phase = 0;
    for (size_t i = 0; i < s.size(); ++i)
    {
        const double t = static_cast<double>(i) / k_rate;
        const double f = lo + (hi - lo) * 0.5 * (1 - std::cos(2 * k_pi * t));
        phase += f / k_rate;
        s[i] = static_cast<float>(0.4 * harmonics(phase, 3));
    }
    return s;
}

// Low-passed noise under an exponential decay: crashes, thuds and scrapes.
Samples noise_burst(double seconds, double decay, float smooth, std::uint32_t seed,
                    float gain = 0.8f)
{
    Samples s(static_cast<size_t>(frames_of(seconds)));
    Noise n(seed);
    float y = 0;
    for (size_t i = 0; i < s.size(); ++i)
    {
        y += (n.next() - y) * smooth;
        s[i] = gain * y * static_cast<float>(std::exp(-decay * static_cast<double>(i) / k_rate));
    }
    return s;
}

// A bell: inharmonic partials, each dying away.
Samples chime(double f, double seconds, double decay)
{
    const double ratios[] = {1.0, 2.76, 5.4, 8.93};
    Samples s(static_cast<size_t>(frames_of(seconds)));
    for (size_t i = 0; i < s.size(); ++i)
    {
        const double t = static_cast<double>(i) / k_rate;
        double v = 0;
        for (int k = 0; k < 4; ++k)
            v += std::sin(2 * k_pi * f * ratios[k] * t) * std::exp(-decay * (k + 1) * t) / (k + 1);
        s[i] = static_cast<float>(0.45 * v);
    }
    return s;
}

// A plain tone with soft edges.
Samples tone(double f, double seconds, float gain = 0.4f, int partials = 1)
{
    Samples s(static_cast<size_t>(frames_of(seconds)));
    const double edge = 0.01 * k_rate;
    for (size_t i = 0; i < s.size(); ++i)
    {
        const double env = std::min({1.0, i / edge, (s.size() - i) / edge});
        s[i] = static_cast<float>(gain * env *
                                  harmonics(f * static_cast<double>(i) / k_rate, partials));
    }
    return s;
}

Samples join(std::initializer_list<Samples> parts)
{
    Samples out;
    for (const Samples& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Adds b into a from frame `at` on.
Samples mix_in(Samples a, const Samples& b, size_t at = 0)
{
    if (a.size() < at + b.size()) a.resize(at + b.size(), 0.0f);
    for (size_t i = 0; i < b.size(); ++i)
        a[at + i] += b[i];
    return a;
}

// Pulses of noise at `rate` Hz under a low tone: rotor blades, rail joints.
Samples pulses(double rate, double seconds, double tone_hz, std::uint32_t seed)
{
    Samples s(static_cast<size_t>(frames_of(seconds)));
    Noise n(seed);
    float y = 0;
    for (size_t i = 0; i < s.size(); ++i)
    {
        const double t = static_cast<double>(i) / k_rate;
        const double ph = std::fmod(t * rate, 1.0);
        y += (n.next() - y) * 0.2f;
        s[i] = static_cast<float>(0.6 * y * std::exp(-12 * ph) +
                                  0.2 * std::sin(2 * k_pi * tone_hz * t));
    }
    return s;
}

// Tyre squeal: a high tone with a quick vibrato, whole vibrato cycles long.
Samples squeal()
{
    Samples s(static_cast<size_t>(frames_of(1.0)));
    double phase = 0;
    for (size_t i = 0; i < s.size(); ++i)
    {
        const double t = static_cast<double>(i) / k_rate;
        phase += (1750 + 60 * std::sin(2 * k_pi * 12 * t)) / k_rate;
        s[i] = static_cast<float>(0.3 * harmonics(phase, 2));
    }
    return s;
}

// The cheer at the finish: a swelling crowd and a fanfare chord.
Samples cheer()
{
    Samples crowd = noise_burst(2.5, 0.4, 0.35f, 77, 0.5f);
    for (size_t i = 0; i < crowd.size(); ++i)
        crowd[i] *= static_cast<float>(std::min(1.0, static_cast<double>(i) / (0.4 * k_rate)));
    Samples fanfare = mix_in(mix_in(tone(523.25, 0.8, 0.2f, 3), tone(659.25, 0.8, 0.2f, 3)),
                             tone(783.99, 0.8, 0.2f, 3));
    return mix_in(crowd, fanfare, static_cast<size_t>(0.2 * k_rate));
}

// A short looping tune in stereo: bass in the middle, melody to the left,
// hi-hat to the right. 16 beats at 120 per minute: 8 seconds. Every note
// fades in and out over 5 ms, so neither the bars nor the loop click.
Samples music(int variant)
{
    const double beat = 0.5, edge = 0.005;
    const int bass[2][4] = {{45, 41, 48, 43}, {38, 43, 45, 40}}; // one bar each
    const int melody[2][16] = {{69, 72, 76, 72, 65, 69, 72, 69, 67, 72, 76, 79, 67, 71, 74, 71},
                               {62, 66, 69, 74, 67, 71, 74, 71, 69, 73, 76, 73, 64, 67, 71, 76}};
    const size_t n = static_cast<size_t>(frames_of(16 * beat));
    Samples st(n * 2, 0.0f);
    Noise hat(5 + static_cast<std::uint32_t>(variant));
    auto hz = [](int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); };
    auto fade = [edge](double in, double length) {
        return std::min({1.0, in / edge, (length - in) / edge});
    };
    for (size_t i = 0; i < n; ++i)
    {
        const double t = static_cast<double>(i) / k_rate;
        const int b = static_cast<int>(t / beat);
        const double in_beat = t - b * beat;
        const double in_bar = t - (b / 4) * 4 * beat;
        const float bs = static_cast<float>(0.30 * fade(in_bar, 4 * beat) *
                                            harmonics(hz(bass[variant][b / 4]) * in_bar, 4));
        const float ml = static_cast<float>(0.25 * fade(in_beat, beat) * std::exp(-4 * in_beat) *
                                            std::sin(2 * k_pi * hz(melody[variant][b]) * in_beat));
        const float hh =
            static_cast<float>(0.10 * hat.next() * std::exp(-60 * std::fmod(in_beat, beat / 2)) *
                               fade(std::fmod(in_beat, beat / 2), beat / 2));
        st[2 * i] = bs + ml + 0.3f * hh;
        st[2 * i + 1] = bs + 0.4f * ml + hh;
    }
    return st;
}

// ---- speech -------------------------------------------------------------

// The PCM of a wave file whatever its chunks (espeak-ng's output), as floats.
bool read_pcm16(const std::string& path, Samples& out, int& rate)
{
    std::ifstream in(path, std::ios::binary);
    std::string d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto u16 = [&](size_t at)
    {
        return static_cast<unsigned>(static_cast<std::uint8_t>(d[at]) |
                                     static_cast<std::uint8_t>(d[at + 1]) << 8);
    };
    auto u32 = [&](size_t at) { return u16(at) | static_cast<std::uint32_t>(u16(at + 2)) << 16; };
    if (d.size() < 12 || d.compare(0, 4, "RIFF") != 0 || d.compare(8, 4, "WAVE") != 0) return false;
    unsigned channels = 0, bits = 0;
    for (size_t at = 12; at + 8 <= d.size();)
    {
        const std::string id = d.substr(at, 4);
        size_t len = u32(at + 4);
        const size_t body = at + 8;
        if (id == "fmt " && body + 16 <= d.size())
        {
            channels = u16(body + 2);
            rate = static_cast<int>(u32(body + 4));
            bits = u16(body + 14);
        }
        else if (id == "data" && channels == 1 && bits == 16)
        {
            len = std::min(len, d.size() - body); // a stream's header may carry no size
            out.resize(len / 2);
            for (size_t i = 0; i < out.size(); ++i)
                out[i] =
                    static_cast<float>(static_cast<std::int16_t>(u16(body + 2 * i))) / 32768.0f;
            return !out.empty();
        }
        at = body + len + (len & 1);
    }
    return false;
}

// Halves the rate (22050 to 11025) with a small low-pass on the way.
Samples halve_rate(const Samples& s)
{
    Samples out(s.size() / 2);
    for (size_t i = 0; i < out.size(); ++i)
    {
        const float prev = i ? s[2 * i - 1] : s[0];
        out[i] = 0.25f * prev + 0.5f * s[2 * i] + 0.25f * s[2 * i + 1];
    }
    return out;
}

// Where espeak-ng is missing: one beep per word, pitched by its letters.
Samples speech_tones(const std::string& text, int rate)
{
    Samples out;
    double f = 600;
    for (char c : text)
    {
        if (c == ' ')
        {
            Samples t = tone(f, 0.12, 0.35f, 2);
            out.insert(out.end(), t.begin(), t.end());
            out.insert(out.end(), static_cast<size_t>(frames_of(0.05)), 0.0f);
            f = 600;
        }
        else
            f = 500 + (static_cast<unsigned char>(c) * 37) % 500;
    }
    Samples t = tone(f, 0.15, 0.35f, 2);
    out.insert(out.end(), t.begin(), t.end());
    return rate == k_rate ? out : halve_rate(out);
}

bool espeak_available()
{
    static const int found = std::system("espeak-ng --version > /dev/null 2>&1") == 0 ? 1 : 0;
    return found != 0;
}

// One shell word whatever the text holds: the output folder comes from the
// command line and must not change what the command does.
std::string shell_quote(const std::string& word)
{
    std::string q = "'";
    for (char c : word)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

Samples speak(const std::string& dir, const std::string& text, int rate)
{
    if (espeak_available())
    {
        const std::string tmp = dir + "/.speech.wav";
        const std::string cmd = "espeak-ng -v en -s 165 -w " + shell_quote(tmp) + " " +
                                shell_quote(text) + " > /dev/null 2>&1";
        Samples s;
        int got_rate = 0;
        const bool ok =
            std::system(cmd.c_str()) == 0 && read_pcm16(tmp, s, got_rate) && got_rate == k_rate;
        std::remove(tmp.c_str());
        if (ok) return rate == k_rate ? s : halve_rate(s);
    }
    return speech_tones(text, rate);
}

// ---- the sound types ----------------------------------------------------

struct SoundType
{
    std::string name, file;
    int preload, volume, range, doppler;
    std::string groups;
};

struct SoundFile
{
    std::string file;
    Samples samples;
    int rate = k_rate, channels = 1, bits = 16;
};

struct SoundSet
{
    std::vector<SoundType> types;
    std::vector<SoundFile> files;
    std::vector<std::pair<std::string, std::string>> speech; // file, text: spoken later
    std::vector<std::string> speech_full_rate;               // of those, the ones kept at 22050
};

void add(SoundSet& set, SoundType t, Samples s, int channels = 1)
{
    set.files.push_back({t.file, std::move(s), k_rate, channels, 16});
    set.types.push_back(std::move(t));
}

void add_speech(SoundSet& set, SoundType t, const std::string& text)
{
    set.speech.emplace_back(t.file, text);
    set.types.push_back(std::move(t));
}

void add_race_sounds(SoundSet& set)
{
    // The tunes are named as the music list of "varno.ini" names them.
    add(set, {"MUSIC1.WAV", "music1.wav", 0, 70, 0, 0, "MUSIC"}, music(0), 2);
    add(set, {"MUSIC2.WAV", "music2.wav", 0, 70, 0, 0, "MUSIC"}, music(1), 2);
    add_speech(set, {"START_ENGINES", "strteng.wav", 1, 100, 0, 0, "FX"}, "Start your engines!");
    set.speech_full_rate.push_back("strteng.wav");
    add_speech(set, {"GO", "go.wav", 1, 100, 0, 0, "FX"}, "Go!");
    set.speech_full_rate.push_back("go.wav");
    add(set, {"FINISH_JUICHEN", "juichen.wav", 0, 100, 0, 0, "FX"}, cheer());
    add(set, {"FLITS", "flits.wav", 1, 100, 0, 0, "FX"},
        join({noise_burst(0.03, 80, 0.9f, 3), tone(2000, 0.25, 0.3f)}));
    add(set, {"REPAIR", "repair.wav", 0, 100, 0, 0, "FX"}, pulses(14, 0.9, 180, 9));
    add(set, {"CHECKPOINT", "checkpt.wav", 1, 100, 0, 0, "FX"},
        mix_in(chime(880, 1.0, 3), chime(1318.5, 0.8, 3), static_cast<size_t>(0.12 * k_rate)));
    add(set, {"HORN2", "horn2.wav", 1, 100, 0, 0, "FX"},
        mix_in(tone(400, 0.6, 0.25f, 5), tone(500, 0.6, 0.25f, 5)));
}

void add_car_sounds(SoundSet& set)
{
    Samples whoosh = noise_burst(0.8, 2.5, 0.5f, 21, 0.6f);
    add(set, {"TURBO", "turbo.wav", 1, 90, 0, 0, "FX"}, mix_in(whoosh, tone(2400, 0.6, 0.08f)));
    add(set, {"SLIP", "slip.wav", 1, 80, 0, 0, "FX"}, squeal());
    add(set, {"SCHUUR", "schuur.wav", 1, 90, 0, 0, "FX"}, noise_burst(1.0, 0, 0.6f, 33, 0.4f));
    const char* hits[6] = {"SOFT_CAR_HIT1", "SOFT_CAR_HIT2", "MID_CAR_HIT1",
                           "MID_CAR_HIT2",  "HARD_CAR_HIT1", "HARD_CAR_HIT2"};
    for (int i = 0; i < 6; ++i)
    {
        const double strength = 1 + i / 2;
        add(set, {hits[i], "carhit" + std::to_string(i + 1) + ".wav", 1, 100, 0, 0, "FX"},
            noise_burst(
                0.15 * strength, 30 / strength, 0.15f + 0.15f * static_cast<float>(strength),
                101 + static_cast<std::uint32_t>(i), 0.45f + 0.15f * static_cast<float>(strength)));
    }
    // The player's engine: one loop per gear, the road-speed rumble, the
    // starter and the gear change.
    for (int g = 0; g < 6; ++g)
        add(set,
            {"ENGINE_GEAR" + std::to_string(g), "engine" + std::to_string(g) + ".wav", 1, 80, 0, 0,
             "ENGINE"},
            engine_tone(300 - 30 * g, 30 + 3 * g, 6, 0.3f));
    add(set, {"ENGINE_MOTOR", "motor.wav", 1, 70, 0, 0, "ENGINE"}, engine_tone(441, 25, 4, 0.5f));
    add(set, {"ENGINE_START", "enstart.wav", 1, 100, 0, 0, "ENGINE"},
        join({pulses(9, 0.7, 60, 13), engine_tone(250, 60, 6, 0.4f)}));
    add(set, {"SWITCH_GEAR", "gear.wav", 1, 100, 0, 0, "ENGINE"}, noise_burst(0.12, 40, 0.3f, 55));
}

void add_world_sounds(SoundSet& set)
{
    add(set, {"PION_HIT_CAR", "pion.wav", 1, 100, 300, 0, "FX"}, noise_burst(0.25, 25, 0.1f, 61));
    add(set, {"PAAL_HIT_CAR", "paal.wav", 1, 100, 300, 0, "FX"},
        mix_in(chime(310, 0.7, 6), noise_burst(0.05, 60, 0.5f, 62)));
    add(set, {"PAAL_HIT_GROUND", "paalgrnd.wav", 1, 100, 300, 0, "FX"},
        mix_in(chime(190, 0.6, 8), noise_burst(0.2, 20, 0.15f, 63)));
    add(set, {"POLITIE_SIRENE", "sirene.wav", 1, 100, 1500, 100, "FX"}, siren(650, 1250, 2));
    add(set, {"TOETER", "toeter.wav", 1, 100, 600, 50, "TRAFFIC"},
        mix_in(tone(350, 0.5, 0.25f, 5), tone(440, 0.5, 0.25f, 5)));
    // The engine of traffic cars and racers (the vehicle list's sound type).
    add(set, {"MOTOR", "trfmotor.wav", 1, 80, 400, 100, "TRAFFIC"}, engine_tone(380, 40, 5, 0.35f));
    add(set, {"HOOG4", "hoog4.wav", 1, 80, 400, 100, "TRAFFIC"}, engine_tone(350, 40, 5, 0.4f));
    add(set, {"PLANE", "plane.wav", 0, 100, 4000, 100, "FX"},
        mix_in(noise_burst(3.0, 0, 0.3f, 71, 0.5f), tone(110, 3.0, 0.2f, 4)));
    add(set, {"TRAIN", "train.wav", 0, 100, 2000, 100, "FX"}, pulses(3, 3.0, 70, 72));
    add(set, {"HELI", "heli.wav", 0, 100, 2500, 60, "FX"}, pulses(7, 2.0, 45, 73));
}

// The police radio: its call-outs, replies, roadblocks and megaphone, the
// arrest and chase lines, the location and car-type templates.
void add_police_speech(SoundSet& set)
{
    const char* pursuit[8] = {"All units, pursuit in progress",
                              "Control, we have a speeder",
                              "Requesting backup, suspect fleeing",
                              "Unit seven in pursuit",
                              "We have a runner",
                              "Suspect is not stopping",
                              "High speed chase under way",
                              "Control, in pursuit now"};
    const char* stay[6] = {
        "Copy, stay on him",     "Roger, keep following", "Understood, units on the way",
        "Copy that, stay close", "Backup is coming",      "Do not lose him"};
    const char* block[3] = {"Setting up a roadblock", "Roadblock in place",
                            "Blocking the road ahead"};
    const char* cblok[6] = {
        "Copy, roadblock confirmed", "Good, hold the line", "Roger, block holding",
        "Understood, road closed",   "Copy, stand by",      "Keep that road shut"};
    const char* mega[2] = {"Pull over now!", "Stop your vehicle!"};
    auto group = [&](const char* prefix, const char* const* lines, int n, int first)
    {
        for (int i = 0; i < n; ++i)
        {
            const std::string id = prefix + std::to_string(i + first);
            std::string file = id + ".wav";
            std::transform(file.begin(), file.end(), file.begin(),
                           [](char c) { return static_cast<char>(std::tolower(c)); });
            add_speech(set, {id, file, 0, 100, 0, 0, "COPS"}, lines[i]);
        }
    };
    group("START_PURSUIT_", pursuit, 8, 0);
    group("CSTAY_", stay, 6, 0);
    group("BLOCK_", block, 3, 0);
    group("CBLOK_", cblok, 6, 0);
    group("MEGA_", mega, 2, 0);
    add_speech(set, {"ARREST_1A", "arrest1a.wav", 0, 100, 0, 0, "COPS"}, "Suspect in custody");
    add_speech(set, {"ARREST_2A", "arrest2a.wav", 0, 100, 0, 0, "COPS"},
               "Got him again, second arrest");
    const char* arrest3[4] = {"Third time, he is done", "That is it, lock him up",
                              "Game over for this one", "Take him to the station"};
    for (int i = 0; i < 4; ++i)
    {
        const char letter = static_cast<char>('A' + i);
        add_speech(set,
                   {std::string("ARREST_3") + letter,
                    std::string("arrest3") + static_cast<char>(std::tolower(letter)) + ".wav", 0,
                    100, 0, 0, "COPS"},
                   arrest3[i]);
    }
    const char* chase[13] = {"Here we go",        "He is fast",        "Stay with him",
                             "Turning now",       "Watch the traffic", "Closing in",
                             "Right behind him",  "Speed is rising",   "Cut him off",
                             "Where is he going", "Keep the pressure", "Almost there",
                             "Do not let go"};
    const char* quit[5] = {"We lost him", "Calling off the chase", "He got away", "Breaking off",
                           "Pursuit terminated"};
    group("START_CHASE_", chase, 13, 1);
    group("QUIT_CHASE_", quit, 5, 1);
}

// Templates the police radio copies: "COPRADIO" for the places of a track
// ("CE%dL%d.wav"), "RACER_%d" for the player's car type, whose file name up to
// its first '1' is the stem of that type's eight descriptions.
void add_radio_templates(SoundSet& set)
{
    add(set, {"COPRADIO", "copradio.wav", 0, 100, 0, 0, "COPS"},
        noise_burst(0.3, 6, 0.7f, 91, 0.3f));
    const char* bodies[8] = {"coupe", "roadster",   "sedan",      "pickup",
                             "van",   "sports car", "muscle car", "hatchback"};
    const char* colours[8] = {"red", "blue", "black", "white", "silver", "green", "yellow", "grey"};
    for (int t = 0; t < 8; ++t)
    {
        const std::string stem = std::string("RCR") + static_cast<char>('A' + t);
        set.types.push_back({"RACER_" + std::to_string(t), stem + "1.wav", 0, 100, 0, 0, "COPS"});
        for (int n = 0; n < 8; ++n)
            set.speech.emplace_back(stem + std::to_string(n + 1) + ".wav",
                                    std::string("Suspect in a ") + colours[n] + " " + bodies[t]);
    }
    const char* places[10] = {
        "near the harbour",     "at the old church", "on the main bridge",   "past the gas station",
        "by the factories",     "along the canal",   "at the market square", "at the rail crossing",
        "on the motorway ramp", "by the windmill"};
    for (int track = 0; track < 2; ++track)
        for (int l = 0; l < 10; ++l)
            set.speech.emplace_back("CE" + std::to_string(track) + "L" + std::to_string(l) + ".wav",
                                    std::string("Heading ") + places[l]);
}

std::string sound_ini(const SoundSet& set)
{
    const char* groups[] = {"MUSIC", "COPS", "FX", "ENGINE", "TRAFFIC"};
    std::string s = "; Sample groups (bit i of a sound type's mask) and sound types:\n"
                    "; name,file,preload,volume,range,doppler,groups\n[SndGroups]\ncount=5\n";
    for (int i = 0; i < 5; ++i)
        s += std::to_string(i) + "=" + groups[i] + "\n";
    s += "\n[SndTypes]\ncount=" + std::to_string(set.types.size()) + "\n";
    for (size_t i = 0; i < set.types.size(); ++i)
    {
        const SoundType& t = set.types[i];
        s += std::to_string(i) + "=" + t.name + "," + t.file + "," + std::to_string(t.preload) +
             "," + std::to_string(t.volume) + "," + std::to_string(t.range) + "," +
             std::to_string(t.doppler) + "," + t.groups + "\n";
    }
    return s;
}
// The rules the game's sound code relies on, checked before anything is
// written: slot names of at most 39 characters, 30 to 250 types, unique type
// names, every file present, the car-type stem before a '1'.
bool validate(const SoundSet& set)
{
    std::vector<std::string> files, names;
    for (const SoundFile& f : set.files)
        files.push_back(f.file);
    for (const auto& sp : set.speech)
        files.push_back(sp.first);
    auto fail = [](const std::string& what)
    {
        std::fprintf(stderr, "mkdemo: sound data: %s\n", what.c_str());
        return false;
    };
    if (set.types.size() < 30 || set.types.size() > 250) return fail("type count out of 30..250");
    for (const SoundType& t : set.types)
    {
        if (t.file.size() > 39 || t.name.size() > 63) return fail("name too long: " + t.name);
        if (std::find(files.begin(), files.end(), t.file) == files.end())
            return fail("no file for " + t.name);
        if (std::find(names.begin(), names.end(), t.name) != names.end())
            return fail("two types named " + t.name);
        names.push_back(t.name);
        if (t.name.rfind("RACER_", 0) == 0)
        {
            const std::string stem = t.file.substr(0, t.file.find('1'));
            for (int n = 1; n <= 8; ++n)
                if (std::find(files.begin(), files.end(), stem + std::to_string(n) + ".wav") ==
                    files.end())
                    return fail("car-type sample missing for " + t.name);
        }
    }
    return true;
}
} // namespace

// The windmill's sails, played by the stage's play-sample object: the last
// type, so that the object's raw index into the list is the type count - 1.
void add_object_sounds(SoundSet& set)
{
    add(set, {"MOLEN", "molen.wav", 1, 80, 700, 0, "FX"}, pulses(2, 3.0, 60, 74));
}

bool write_sound_files(const std::string& dir)
{
    SoundSet set;
    add_race_sounds(set);
    add_car_sounds(set);
    add_world_sounds(set);
    add_police_speech(set);
    add_radio_templates(set);
    add_object_sounds(set);
    if (!validate(set)) return false;
    if (set.types.size() != static_cast<std::size_t>(k_windmill_sound_type) + 1)
    {
        std::fprintf(stderr, "mkdemo: sound data: the windmill's sound is not type %d\n",
                     k_windmill_sound_type);
        return false;
    }
    for (const SoundFile& f : set.files)
        if (!write_file(dir, f.file, wav_bytes(f.samples, f.rate, f.channels, f.bits)))
            return false;
    for (const auto& [file, text] : set.speech)
    {
        const bool full = std::find(set.speech_full_rate.begin(), set.speech_full_rate.end(),
                                    file) != set.speech_full_rate.end();
        const int rate = full ? k_rate : k_radio_rate;
        if (!write_file(dir, file, wav_bytes(speak(dir, text, rate), rate, 1, full ? 16 : 8)))
            return false;
    }
    return write_file(dir, "SOUND.INI", sound_ini(set));
}
} // namespace mkdemo
