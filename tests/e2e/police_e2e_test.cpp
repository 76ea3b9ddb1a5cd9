// The race field and the police as a player meets them: six racers on the
// grid, a speeder spotted by the police car waiting on the first straight,
// chased through the stages of its tactic and arrested once it stops; a
// player within the limit is left alone; the police radio speaks over the
// music, which is turned down while it does; the police car that hunts the
// player comes in in its lap.
#include "tests/e2e/e2e_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace
{
// Sets one [OPTIONS] switch of the copy's game.ini.
void set_option(const std::string& dir, const std::string& key, int value)
{
    std::string ini = e2e::read_file(dir + "/game.ini");
    const std::regex line("\n" + key + "=[0-9]+\n");
    ini = std::regex_replace(ini, line, "\n" + key + "=" + std::to_string(value) + "\n");
    std::ofstream(dir + "/game.ini", std::ios::binary) << ini;
}

// The player alone with the police: no racers (the police would chase them
// first) and no traffic.
std::string police_only_copy()
{
    const std::string dir = e2e::fresh_demo_copy();
    set_option(dir, "opponents", 0);
    set_option(dir, "traffic", 0);
    return dir;
}

// Full throttle from the start, then braking to a stop on the first straight
// after 9 s.
const char* const k_speeder = "500 down UP\n9000 up UP\n9000 down DOWN\n11000 up DOWN\n";

struct Stage
{
    int index;
    std::string name;
};

std::vector<Stage> stages_of(const std::string& log, const std::string& cop)
{
    std::vector<Stage> out;
    const std::regex line("Cop " + cop + " tactic stage ([0-9]+): ([A-Z_]+)\n");
    for (std::sregex_iterator i(log.begin(), log.end(), line), end; i != end; ++i)
        out.push_back({std::stoi((*i)[1]), (*i)[2]});
    return out;
}

TEST(Police, ASpeederIsSpottedChasedThroughTheStagesAndArrested)
{
    const e2e::Run r = e2e::run_rara(police_only_copy(), "--frames 1500", k_speeder);
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.log, m, std::regex("Cop ([0-9]+) chases object ([0-9]+)\n")))
        << "nobody was spotted";
    const std::string cop = m[1], player = m[2];
    EXPECT_EQ(e2e::count(r.log, " chases object "), 1) << "one police car per player";
    // The spotting looked up the speed sign in force at the police car.
    e2e::expect_in_order(r.log, {"BACKTRACK_SPEED_TRIGGER\n", "Speed trigger found: 4.\n",
                                 ("Cop " + cop + " chases object " + player + "\n").c_str()});
    // The stages of its tactic, one after the other from the first, then the
    // arrest in the last one (the demo's tactics end in FRONT).
    const std::vector<Stage> stages = stages_of(r.log, cop);
    ASSERT_GE(stages.size(), 3u);
    for (size_t i = 0; i < stages.size(); ++i)
        EXPECT_EQ(stages[i].index, static_cast<int>(i)) << stages[i].name;
    EXPECT_EQ(stages.back().name, "FRONT");
    const std::string arrest = "Cop " + cop + " arrests object " + player + "\n";
    e2e::expect_in_order(r.log, {("Cop " + cop + " tactic stage " +
                                  std::to_string(stages.back().index) + ": FRONT\n")
                                     .c_str(),
                                 arrest.c_str()});
    EXPECT_EQ(e2e::count(r.log, arrest), 1);
    // The radio called the chase in; a roadblock stage placed its cars.
    e2e::expect_in_order(r.log, {"CRS_START_PURSUIT (num=8)\n", "CRS_START_CAR (num=8)\n",
                                 "CRS_RESPONSE (num=6)\n"});
    for (const Stage& s : stages)
        if (s.name == "ROAD_BLOCK")
        {
            EXPECT_NE(r.log.find("Roadblock placed in chunk "), std::string::npos);
        }
}

TEST(Police, APlayerWithinTheLimitIsNotChased)
{
    // A short push keeps the car below 60 km/h past the police car.
    const e2e::Run r =
        e2e::run_rara(police_only_copy(), "--frames 900", "500 down UP\n3300 up UP\n");
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    EXPECT_EQ(r.log.find(" chases object "), std::string::npos);
    EXPECT_EQ(r.log.find("CRS_START_PURSUIT"), std::string::npos);
    // It did drive past: the police car in chunk 16 looked up its speed sign
    // while the player was two chunks behind it.
    e2e::expect_in_order(r.log, {"Entering main loop", "BACKTRACK_SPEED_TRIGGER\nChunk = 16.\n"});
}

TEST(Police, TheRaceStartsWithSixRacersOnTheGrid)
{
    const std::string keys = e2e::ctrl_f10_keys(600);
    const e2e::Run r = e2e::run_rara(e2e::fresh_demo_copy(), "--frames 60", keys);
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    EXPECT_EQ(e2e::count(r.log, "racer car added, object nr. = "), 6);
    EXPECT_EQ(r.log.find("Opponents are disabled!"), std::string::npos);
    // The racers' cars stand ahead of the player: their bodies' colours
    // (one per model) show in the screenshot above the player's own car.
    const std::string bmp = e2e::read_file(r.dir + "/lvl00_00.bmp");
    ASSERT_EQ(bmp.size(), 54u + 640u * 480u * 3u);
    long saturated = 0;
    for (int y = 240; y < 400; ++y) // bottom-up rows: the middle band of the picture
        for (int x = 100; x < 540; ++x)
        {
            const auto* p =
                reinterpret_cast<const unsigned char*>(bmp.data()) + 54 + (y * 640 + x) * 3;
            const int hi = std::max({p[0], p[1], p[2]}), lo = std::min({p[0], p[1], p[2]});
            saturated += hi - lo > 100;
        }
    EXPECT_GT(saturated, 2000) << "the racers' coloured bodies";
}

// The left channel of a 44100 Hz stereo 16-bit WAV, and the samples of an
// 8-bit mono one (the radio's speech), both centred on 0.
std::vector<float> left_channel(const std::string& wav)
{
    std::vector<float> out;
    for (size_t i = 44; i + 4 <= wav.size(); i += 4)
    {
        std::int16_t l;
        std::memcpy(&l, wav.data() + i, 2);
        out.push_back(l);
    }
    return out;
}
std::vector<float> speech_samples(const std::string& wav)
{
    std::vector<float> out;
    for (size_t i = 44; i < wav.size(); ++i)
        out.push_back(static_cast<float>(static_cast<unsigned char>(wav[i])) - 128.0f);
    return out;
}

// How closely the mix holds `speech` (11025 Hz, mixed into 44100 Hz by
// linear steps of a quarter: every fourth output sample from its start is
// one of its own): the best normalised correlation over every start in the
// mix. Short windows from its first sound on find the candidates cheaply;
// the whole of it decides.
double best_match(const std::vector<float>& mix, const std::vector<float>& speech)
{
    size_t first = 0;
    while (first < speech.size() && std::fabs(speech[first]) < 16)
        ++first;
    const std::vector<float> s(speech.begin() + static_cast<long>(first), speech.end());
    const size_t n = s.size();
    if (n < 512 || mix.size() < 4 * n) return 0;
    // Sums of squares of every fourth mix sample, for the windows' norms.
    std::vector<double> squares(mix.size() + 4, 0.0);
    for (size_t i = 0; i < mix.size(); ++i)
        squares[i + 4] = squares[i] + static_cast<double>(mix[i]) * mix[i];
    auto correlation = [&](size_t at, size_t len)
    {
        double dot = 0, own = 0;
        for (size_t i = 0; i < len; ++i)
        {
            dot += static_cast<double>(mix[at + 4 * i]) * s[i];
            own += static_cast<double>(s[i]) * s[i];
        }
        const double theirs = squares[at + 4 * len] - squares[at];
        return theirs > 0 ? dot / std::sqrt(theirs * own) : 0.0;
    };
    double best = 0;
    for (size_t at = 0; at + 4 * n <= mix.size(); ++at)
        if (correlation(at, 32) > 0.8 && correlation(at, 512) > 0.8)
            best = std::max(best, correlation(at, n));
    return best;
}

// The chase starts on the first straight, past the places '0' and '4' and
// short of the lap's later ones: the call names the place the player is in
// by then, and that speech is what the mix holds, not the race start's
// place '0'. Effects and music off: the mix is the radio alone.
TEST(Police, TheRadioCallNamesThePlaceOfTheChase)
{
    const std::string dir = police_only_copy();
    std::string varno = e2e::read_file(dir + "/varno.ini");
    varno = std::regex_replace(varno, std::regex("\nSFXVOLUME=[0-9]+\n"), "\nSFXVOLUME=0\n");
    varno = std::regex_replace(varno, std::regex("\nMUSICVOLUME=[0-9]+\n"), "\nMUSICVOLUME=0\n");
    std::ofstream(dir + "/varno.ini", std::ios::binary) << varno;
    const e2e::Run r = e2e::run_rara(dir, "--frames 1500 --audio-out out.wav", k_speeder);
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    for (int place = 0; place < 10; ++place)
        EXPECT_EQ(e2e::count(r.log, "COPRADIO:Loading location type CE0L" + std::to_string(place) +
                                        " and wav CE0L" + std::to_string(place) + ".wav\n"),
                  1)
            << place;
    // The place the call named: the first place speech after the car's.
    const std::string said = "playing CE0L";
    const size_t at = r.log.find(said, r.log.find("CRS_START_CAR (index = "));
    ASSERT_NE(at, std::string::npos) << "the call named no place";
    const int place = r.log[at + said.size()] - '0';
    EXPECT_GE(place, 4) << "a place of the first straight";
    const std::vector<float> mix = left_channel(e2e::read_file(r.dir + "/out.wav"));
    const auto heard = [&](int l)
    {
        return best_match(
            mix, speech_samples(e2e::read_file(dir + "/CE0L" + std::to_string(l) + ".wav")));
    };
    const double named = heard(place), start_place = heard(0);
    std::printf("the call named place %d: heard with correlation %.3f; place 0: %.3f\n", place,
                named, start_place);
    EXPECT_GT(named, 0.95) << "place " << place;
    EXPECT_LT(start_place, 0.6) << "the race start's place";
}

// RMS per quarter second of the left-minus-right signal of a 44100 Hz stereo
// WAV: the music's melody and hi-hat are off centre, the speech is not.
std::vector<double> side_levels(const std::string& wav)
{
    std::vector<double> out;
    if (wav.size() < 44) return out;
    const size_t frames = (wav.size() - 44) / 4, block = 44100 / 4;
    for (size_t b = 0; (b + 1) * block <= frames; ++b)
    {
        double sum = 0;
        for (size_t i = b * block; i < (b + 1) * block; ++i)
        {
            std::int16_t l, rr;
            std::memcpy(&l, wav.data() + 44 + 4 * i, 2);
            std::memcpy(&rr, wav.data() + 46 + 4 * i, 2);
            const double d = l - rr;
            sum += d * d;
        }
        out.push_back(std::sqrt(sum / block));
    }
    return out;
}

TEST(Police, TheMusicIsTurnedDownWhileTheRadioSpeaks)
{
    // Effects silent: what is heard is the music and the police speech.
    const std::string dir = police_only_copy();
    std::string varno = e2e::read_file(dir + "/varno.ini");
    varno = std::regex_replace(varno, std::regex("\nSFXVOLUME=[0-9]+\n"), "\nSFXVOLUME=0\n");
    std::ofstream(dir + "/varno.ini", std::ios::binary) << varno;
    const e2e::Run r = e2e::run_rara(dir, "--frames 1500 --audio-out out.wav", k_speeder);
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    ASSERT_NE(r.log.find("CRS_START_PURSUIT (index = "), std::string::npos);
    const std::vector<double> side = side_levels(e2e::read_file(r.dir + "/out.wav"));
    ASSERT_GT(side.size(), 60u);
    // The quietest second of the music and the loudest one.
    double quiet = 1e9, loud = 0;
    for (size_t i = 0; i + 4 <= side.size(); ++i)
    {
        const double s = (side[i] + side[i + 1] + side[i + 2] + side[i + 3]) / 4;
        quiet = std::min(quiet, s);
        loud = std::max(loud, s);
    }
    EXPECT_LT(quiet, 0.7 * loud) << quiet << " " << loud;
    // Back to its level after the speech: the last seconds are as loud as the first.
    const size_t n = side.size();
    double first = 0, last = 0;
    for (size_t i = 8; i < 20; ++i)
        first += side[i];
    for (size_t i = n - 12; i < n; ++i)
        last += side[i];
    EXPECT_GT(last, 0.7 * first) << last / 12 << " " << first / 12;
}

// Makes the lap of the copy's paths of `type` in "etappe0.pth" `lap`
// (little-endian: -1, the count, per path six words and 16-byte points).
void set_path_lap(const std::string& dir, int type, std::int32_t lap)
{
    std::string f = e2e::read_file(dir + "/etappe0.pth");
    auto word = [&](size_t at)
    {
        std::int32_t v = 0;
        if (at + 4 <= f.size()) std::memcpy(&v, f.data() + at, 4);
        return v;
    };
    size_t at = 8;
    for (int i = 0, n = word(4); i < n && at + 24 <= f.size(); ++i)
    {
        if (word(at + 8) == type) std::memcpy(&f[at + 12], &lap, 4);
        at += 24 + 16 * static_cast<size_t>(word(at + 20));
    }
    std::ofstream(dir + "/etappe0.pth", std::ios::binary) << f;
}

// The demo's hunting police car comes in from the land as the player enters
// its chunk in its lap, the second: with its lap made the first, a push from
// the start brings it in (once, though the player stays in its chunk for a
// while); as the demo has it, the first lap passes its chunk without it.
TEST(Police, TheHuntingPoliceCarComesInInItsLap)
{
    for (const int lap : {1, 2})
    {
        SCOPED_TRACE(lap);
        const std::string dir = e2e::fresh_demo_copy_as("_lap" + std::to_string(lap), true);
        set_option(dir, "opponents", 0);
        set_option(dir, "traffic", 0);
        if (lap == 1) set_path_lap(dir, 8, 1);
        const e2e::Run r = e2e::run_rara(dir, "--frames 1500", "500 down UP\n");
        ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
        // The player reached the chunk: the police car waiting in chunk 16
        // looked up its speed sign for the player two chunks behind it.
        EXPECT_NE(r.log.find("BACKTRACK_SPEED_TRIGGER\nChunk = 16.\n"), std::string::npos);
        EXPECT_EQ(e2e::count(r.log, "Handling init_cop_path_type\n"), lap == 1 ? 1 : 0);
        if (lap == 1)
            e2e::expect_in_order(r.log, {"Entering main loop", "Handling init_cop_path_type\n"});
    }
}
} // namespace
