// Every setting of "game.ini" and "varno.ini" that a player or the launcher
// can change, raced one at a time over its values: a minute of a race with a
// scripted player (throttle, camera keys, horn, brake, a handbrake turn),
// ended by the quit question. Each race must end normally, leave "game.ini"
// whole and be heard (silent with the sound off); where the setting changes
// the picture, a screenshot at the start line must differ from the demo's
// own race as the setting says.
// A second table gives each value that the game refuses, with its message.
// Each row is a test of its own, so ctest runs them side by side.
#include "tests/e2e/e2e_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
// --- the ini files as a test changes and reads them ------------------------

std::string lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string trim(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t\r");
    const size_t b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Sets `key` of `section` (names in any case, as the game reads them),
// adding the key when the section lacks it.
void set_ini(const std::string& path, const std::string& section, const std::string& key,
             const std::string& value)
{
    std::vector<std::string> lines = lines_of(e2e::read_file(path));
    int in_section = -1;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const std::string t = trim(lines[i]);
        if (!t.empty() && t[0] == '[')
        {
            if (in_section >= 0) break;
            if (lower(t) == "[" + lower(section) + "]") in_section = static_cast<int>(i);
            continue;
        }
        const size_t eq = t.find('=');
        if (in_section >= 0 && eq != std::string::npos &&
            lower(trim(t.substr(0, eq))) == lower(key))
        {
            lines[i] = key + "=" + value;
            in_section = -2;
            break;
        }
    }
    ASSERT_NE(in_section, -1) << "[" << section << "] in " << path;
    if (in_section >= 0) lines.insert(lines.begin() + in_section + 1, key + "=" + value);
    std::ofstream out(path, std::ios::binary);
    for (const std::string& l : lines)
        out << l << "\n";
}

// "section]key" (lower case) -> value.
using Ini = std::map<std::string, std::string>;

Ini parse_ini(const std::string& text, std::vector<std::string>* malformed = nullptr)
{
    Ini ini;
    std::string section;
    for (const std::string& raw : lines_of(text))
    {
        const std::string t = trim(raw);
        if (t.empty() || t[0] == ';') continue;
        if (t[0] == '[' && t.back() == ']')
            section = lower(t.substr(1, t.size() - 2));
        else if (t.find('=') != std::string::npos)
            ini[section + "]" + lower(trim(t.substr(0, t.find('='))))] =
                trim(t.substr(t.find('=') + 1));
        else if (malformed)
            malformed->push_back(raw);
    }
    return ini;
}

// What an unfinished race writes: the finished flag, the laps done and
// their times. Everything else stays as it was.
bool is_result_of_unfinished_race(const std::string& key)
{
    return key == "player]finished" || key == "player]lapcount" ||
           (key.rfind("player]lap_", 0) == 0 && key.size() > 16 &&
            key.compare(key.size() - 5, 5, "_time") == 0);
}

void expect_rewritten_whole(const std::string& before, const std::string& after)
{
    std::vector<std::string> malformed;
    const Ini b = parse_ini(before), a = parse_ini(after, &malformed);
    for (const std::string& line : malformed)
        ADD_FAILURE() << "a line that is no setting: " << line;
    for (const auto& [key, value] : b)
    {
        const auto it = a.find(key);
        if (it == a.end())
        {
            ADD_FAILURE() << key << " is gone from game.ini";
            continue;
        }
        if (!is_result_of_unfinished_race(key))
        {
            EXPECT_EQ(it->second, value) << key;
        }
    }
    const auto finished = a.find("player]finished");
    ASSERT_NE(finished, a.end());
    EXPECT_EQ(finished->second, "0") << "quit before the finish";
    const auto laps = a.find("player]lapcount");
    ASSERT_NE(laps, a.end());
    for (int lap = 1; lap <= std::atoi(laps->second.c_str()); ++lap)
        EXPECT_EQ(a.count("player]lap_" + std::to_string(lap) + "_time"), 1u) << "lap " << lap;
}

// --- the races ----------------------------------------------------------------

// The throttle from before the lights; a screenshot at 2 s, while the grid
// still stands, and one at 4 s, while the wheels spin away from it; then a
// minute of racing with the camera keys (cockpit, back
// behind the car, the rear view held), the horn, the brake and a handbrake
// turn; then Escape and Y.
std::string minute_script()
{
    return "1000 down UP\n" + e2e::ctrl_f10_keys(2000) + e2e::ctrl_f10_keys(4000) +
           "10000 down 2\n10100 up 2\n14000 down 1\n14100 up 1\n18000 down 3\n19000 up 3\n"
           "22000 down H\n22200 up H\n26000 down DOWN\n27000 up DOWN\n"
           "30000 down LEFT\n30000 down SPACE\n30500 up SPACE\n30500 up LEFT\n"
           "34000 down RIGHT\n34400 up RIGHT\n"
           "60000 down ESCAPE\n60100 up ESCAPE\n60200 down Y\n60300 up Y\n";
}
constexpr const char* k_minute_args = "--frames 4000 --skip-unseen --audio-out out.wav";

// The same start and screenshot, then at once the quit question.
std::string start_script()
{
    return "1000 down UP\n" + e2e::ctrl_f10_keys(2000) +
           "2500 down ESCAPE\n2600 up ESCAPE\n2700 down Y\n2800 up Y\n";
}
constexpr const char* k_start_args = "--frames 400 --skip-unseen";

struct Setting
{
    const char* file = nullptr; // "game.ini" or "varno.ini"; nullptr: the demo as it is
    const char* section = nullptr;
    const char* key = nullptr;
};

// A demo copy with the log off (a race runs many times faster), in screen
// mode `mode`, with `setting` at `value` when given.
std::string race_copy(const std::string& tag, const char* mode, const Setting& setting,
                      const char* value, const Setting& also = {}, const char* also_value = nullptr)
{
    const std::string dir = e2e::fresh_demo_copy_as(tag);
    e2e::replace_in_file(dir + "/varno.ini", "DEBUGON=1", "DEBUGON=0");
    set_ini(dir + "/varno.ini", "PROGRAM", "RESOLUTION", mode);
    if (setting.file && value)
        set_ini(dir + "/" + setting.file, setting.section, setting.key, value);
    if (also.file) set_ini(dir + "/" + also.file, also.section, also.key, also_value);
    return dir;
}

// --- what a screenshot shows ----------------------------------------------------

// A rectangle in fractions of the picture, so that it fits every screen size.
struct Area
{
    float x0, y0, x1, y1;
};
constexpr Area k_whole{0, 0, 1, 1};
constexpr Area k_sky{0.0f, 0.0f, 0.7f, 0.15f};
constexpr Area k_road{0.2f, 0.55f, 0.7f, 0.95f}; // in front of the car and below it
constexpr Area k_player_car{0.37f, 0.45f, 0.63f, 0.73f};
constexpr Area k_behind_car{0.3f, 0.4f, 0.75f, 1.0f}; // where the tyre smoke rises
constexpr Area k_grid{0.2f, 0.28f, 0.72f, 0.46f};     // the racers ahead on the grid
constexpr Area k_hud_top{0.74f, 0.03f, 1.0f, 0.47f};  // time, lap times, position, laps
constexpr Area k_laps{0.85f, 0.40f, 1.0f, 0.47f};
constexpr Area k_damage_meter{0.83f, 0.71f, 0.93f, 0.78f};
constexpr Area k_radar{0.03f, 0.76f, 0.2f, 0.95f};

struct Box
{
    int x, y, w, h;
};
Box box(const e2e::Screenshot& s, const Area& a)
{
    const int x = static_cast<int>(a.x0 * s.width), y = static_cast<int>(a.y0 * s.height);
    return {x, y, static_cast<int>(a.x1 * s.width) - x, static_cast<int>(a.y1 * s.height) - y};
}

// Share of the area's pixels that have the fog's colour (red 180, green 180,
// blue 200).
double fog_share(const e2e::Screenshot& s, const Area& a)
{
    const Box b = box(s, a);
    int n = 0;
    for (int y = b.y; y < b.y + b.h; ++y)
        for (int x = b.x; x < b.x + b.w; ++x)
        {
            int r, g, bl;
            s.rgb(x, y, r, g, bl);
            n += std::abs(r - 180) <= 16 && std::abs(g - 180) <= 16 && std::abs(bl - 200) <= 16;
        }
    return static_cast<double>(n) / (b.w * b.h);
}

// Mean difference of the colour channels from the fog's colour over the area.
double distance_from_fog(const e2e::Screenshot& s, const Area& a)
{
    const Box b = box(s, a);
    double sum = 0;
    for (int y = b.y; y < b.y + b.h; ++y)
        for (int x = b.x; x < b.x + b.w; ++x)
        {
            int r, g, bl;
            s.rgb(x, y, r, g, bl);
            sum += std::abs(r - 180) + std::abs(g - 180) + std::abs(bl - 200);
        }
    return sum / (3.0 * b.w * b.h);
}

// Share of the area's pixels in the greys of an unblended smoke puff
// (from 100, 100, 100 at its edge to 132, 132, 164 at its centre).
double smoke_grey_share(const e2e::Screenshot& s, const Area& a)
{
    const Box b = box(s, a);
    int n = 0;
    for (int y = b.y; y < b.y + b.h; ++y)
        for (int x = b.x; x < b.x + b.w; ++x)
        {
            int r, g, bl;
            s.rgb(x, y, r, g, bl);
            n += std::abs(r - g) < 10 && bl - r >= 0 && bl - r <= 40 && r >= 90 && r <= 175;
        }
    return static_cast<double>(n) / (b.w * b.h);
}

int differing(const e2e::Screenshot& s, const e2e::Screenshot& t, const Area& a)
{
    const Box b = box(s, a);
    return s.differing(t, b.x, b.y, b.w, b.h);
}

enum class Look
{
    any,       // the setting changes nothing that the start line shows for sure
    same,      // the start line's picture is the demo's own, to the pixel
    differs,   // the area differs from the demo's own picture
    fog,       // the race runs in fog that the player sees through
    clear_sky, // a race without fog (which comes in about half of the races)
    software,  // a software screen mode: no tyre smoke hides the car
};

struct Row
{
    Setting setting;
    const char* value = nullptr;
    Look look = Look::any;
    Area area = k_whole; // where a `differs` row differs
    const char* mode = "2";
    unsigned seed = 1;
    // The value that the picture is compared with, when not the demo's own.
    const char* reference_value = nullptr;
    bool heard = true; // the race's sound reaches the speakers
    // A second setting that the row's value needs (both in the race and in
    // its reference race).
    Setting also;
    const char* also_value = nullptr;
};

int width_of(const char* mode)
{
    return std::string(mode) == "0" || std::string(mode) == "5" ? 320 : 640;
}

// `shot` at the start line, `away` on the way from it.
void expect_look(const Row& row, const e2e::Screenshot& shot, const e2e::Screenshot& away,
                 const e2e::Screenshot& reference)
{
    switch (row.look)
    {
    case Look::any:
        break;
    case Look::same:
        EXPECT_EQ(differing(shot, reference, k_whole), 0) << "the demo's own picture";
        break;
    case Look::differs:
    {
        const Box b = box(shot, row.area);
        EXPECT_GT(differing(shot, reference, row.area), std::max(20, b.w * b.h / 100))
            << "a picture of its own in the area";
        break;
    }
    case Look::fog:
        // The sky is the fog's grey-blue, while the road ahead of the car and
        // the player's car itself are seen through it, not faded into it.
        EXPECT_GT(fog_share(shot, k_sky), 0.6) << "fog over the horizon";
        EXPECT_LT(fog_share(shot, k_road), 0.1) << "the road shows through the fog";
        EXPECT_GT(distance_from_fog(shot, k_player_car), 40.0)
            << "the player's car keeps its colours";
        break;
    case Look::software:
        EXPECT_LT(smoke_grey_share(away, k_behind_car), 0.02) << "grey patches of smoke";
        break;
    case Look::clear_sky:
    {
        const Box b = box(shot, k_sky);
        EXPECT_GT(shot.blue_share(b.x, b.y, b.w, b.h), 0.6) << "a blue sky";
        break;
    }
    }
}

// The loudest sample of the race's sound as written with --audio-out.
int loudest(const std::string& wav)
{
    int peak = 0;
    for (size_t at = 44; at + 2 <= wav.size(); at += 2)
    {
        std::int16_t v = 0;
        std::memcpy(&v, wav.data() + at, 2);
        peak = std::max(peak, std::abs(static_cast<int>(v)));
    }
    return peak;
}

bool needs_reference(const Row& row)
{
    return row.look == Look::same || row.look == Look::differs;
}

constexpr Setting game(const char* section, const char* key)
{
    return {"game.ini", section, key};
}
constexpr Setting varno(const char* section, const char* key)
{
    return {"varno.ini", section, key};
}

const Setting k_direction = game("ETAPPE", "DIRECTION"), k_british = game("ETAPPE", "british");
const Setting k_etappe = game("ETAPPE", "ETAPPE");
const Setting k_fog = game("OPTIONS", "FOG"), k_filter = game("OPTIONS", "filter");
const Setting k_background = game("OPTIONS", "BACKGROUND");
const Setting k_nr_laps = game("OPTIONS", "NRLAPS"), k_start = game("OPTIONS", "STARTCHUNK");
const Setting k_visible = game("OPTIONS", "VISIBLECHUNKS");
const Setting k_detail = game("GFX OPTIONS", "overlay_detail");
const Setting k_device = game("INPUT", "DEVICE"), k_car = game("PLAYER", "CAR");
const Setting k_damage = game("PLAYER", "DAMAGE"), k_league = game("league", "league");
const Setting k_resolution = varno("PROGRAM", "RESOLUTION");

Row row(Setting s, const char* value, Look look = Look::any, Area area = k_whole)
{
    Row r;
    r.setting = s;
    r.value = value;
    r.look = look;
    r.area = area;
    return r;
}
Row in_mode(Row r, const char* mode)
{
    r.mode = mode;
    return r;
}
Row with_seed(Row r, unsigned seed)
{
    r.seed = seed;
    return r;
}
Row against(Row r, const char* reference_value)
{
    r.reference_value = reference_value;
    return r;
}
Row with(Row r, Setting also, const char* value)
{
    r.also = also;
    r.also_value = value;
    return r;
}
Row unheard(Row r)
{
    r.heard = false;
    return r;
}

std::vector<Row> rows()
{
    std::vector<Row> t;
    t.push_back(Row{}); // the demo as it ships
    // [ETAPPE]
    // One driving side a stage: the left lanes (the other direction, or
    // British roads) on the demo circuit's mirror image, track 1; both
    // together drive the right lanes of track 0 again.
    t.push_back(row(k_etappe, "1")); // its right lanes run against its lane lists
    t.push_back(with(row(k_direction, "1"), k_etappe, "1"));
    t.push_back(with(row(k_british, "1"), k_etappe, "1"));
    t.push_back(with(row(k_direction, "1", Look::differs), k_british, "1"));
    // [OPTIONS]
    t.push_back(row(game("OPTIONS", "Police"), "0"));
    t.push_back(row(game("OPTIONS", "traffic"), "0"));
    t.push_back(row(game("OPTIONS", "opponents"), "0", Look::differs, k_grid));
    t.push_back(row(game("OPTIONS", "difficulty"), "1"));
    // Fog in about half of the races: the first draw of seed 1 brings it, that
    // of seed 3 not. In the hardware modes 2 and 3.
    for (const char* mode : {"2", "3"})
        for (const char* fog : {"1", "2"})
            t.push_back(in_mode(row(k_fog, fog, Look::fog), mode));
    t.push_back(with_seed(row(k_fog, "1", Look::clear_sky), 3));
    t.push_back(row(game("OPTIONS", "collisionoff"), "1"));
    t.push_back(row(game("OPTIONS", "Invulnerable"), "1"));
    t.push_back(row(k_nr_laps, "1", Look::differs, k_laps));
    t.push_back(row(k_nr_laps, "999", Look::differs, k_laps));
    t.push_back(row(k_start, "10", Look::differs));
    t.push_back(row(k_start, "150", Look::differs));
    t.push_back(row(k_visible, "10", Look::differs));
    t.push_back(row(k_visible, "80"));
    // Up to the whole road of 151 chunks and beyond it (a player may ask for
    // 1000 to see everything), with the traffic placed behind that range and
    // without traffic.
    for (const char* visible : {"140", "141", "150", "151", "200", "1000"})
    {
        t.push_back(row(k_visible, visible));
        t.push_back(with(row(k_visible, visible), game("OPTIONS", "traffic"), "0"));
    }
    t.push_back(row(game("OPTIONS", "stuur_model"), "1"));
    t.push_back(row(game("OPTIONS", "ai_model"), "1", Look::same));
    t.push_back(row(game("OPTIONS", "traffic_ai_model"), "1", Look::same));
    t.push_back(row(game("OPTIONS", "dif_mod"), "1"));
    t.push_back(row(game("OPTIONS", "BonusCountDown"), "0", Look::same));
    t.push_back(row(game("OPTIONS", "3DSOUND"), "1", Look::same));
    // The scrolling sky of the software modes; the hardware dome regardless.
    t.push_back(in_mode(row(k_background, "1", Look::differs, k_sky), "5"));
    t.push_back(row(k_background, "1", Look::same));
    // Nearest filtering for anything but 2, only on the hardware renderer.
    t.push_back(row(k_filter, "0", Look::differs));
    t.push_back(row(k_filter, "1", Look::differs));
    t.push_back(against(row(k_filter, "1", Look::same), "0"));
    t.push_back(in_mode(row(k_filter, "0", Look::same), "5"));
    t.push_back(row(game("OPTIONS", "RESIZETEXTURE"), "1")); // the demo's are nearly all square
    t.push_back(row(game("OPTIONS", "texturecopy"), "0", Look::same)); // the police lights blink

    t.push_back(row(game("OPTIONS", "WAITVBL"), "0", Look::same));
    t.push_back(row(game("OPTIONS", "demo"), "0", Look::same));
    // [GFX OPTIONS]
    t.push_back(row(game("GFX OPTIONS", "clouds"), "0")); // none rises yet at 2 s
    t.push_back(row(game("GFX OPTIONS", "finish_flag"), "0", Look::same));
    t.push_back(row(game("GFX OPTIONS", "skidmarks"), "0", Look::same));
    t.push_back(row(game("GFX OPTIONS", "fade_skmarks"), "0", Look::same));
    t.push_back(row(game("GFX OPTIONS", "particles"), "0"));
    t.push_back(row(game("GFX OPTIONS", "part_rain"), "1", Look::same));
    t.push_back(row(game("GFX OPTIONS", "disable_overlay"), "1", Look::differs, k_hud_top));
    for (const char* detail : {"0", "1", "2"})
        t.push_back(row(k_detail, detail, Look::differs));
    t.push_back(row(game("GFX OPTIONS", "gamma"), "1", Look::differs));
    t.push_back(row(game("GFX OPTIONS", "alpha_blending"), "0", Look::differs));
    t.push_back(row(game("GFX OPTIONS", "radar"), "0", Look::differs, k_radar));
    t.push_back(row(game("GFX OPTIONS", "object_lights"), "0", Look::same));
    // [INPUT]: joystick, steering wheel, none (nothing drives the car then).
    for (const char* device : {"2", "3", "4"})
        t.push_back(row(k_device, device));
    // [PLAYER]: every car of the league but the demo's own 6.
    for (const char* car : {"0", "1", "2", "3", "4", "5", "7"})
        t.push_back(row(k_car, car, Look::differs, k_player_car));
    // The launcher's second car: car 1 of league 2.
    t.push_back(with(row(k_car, "1", Look::differs, k_player_car), k_league, "2"));
    t.push_back(row(game("PLAYER", "copland"), "1", Look::differs, k_player_car));
    t.push_back(row(k_damage, "50", Look::differs, k_damage_meter));
    t.push_back(row(k_damage, "100"));
    for (const char* upgrade : {"motor", "banden", "abs", "versnellingsbak", "injectie"})
        t.push_back(row(game("PLAYER", upgrade), "1"));
    t.push_back(row(game("PLAYER", "turbo"), "0"));
    // [league]
    for (const char* league : {"1", "2", "3"})
        t.push_back(row(k_league, league));
    // varno.ini: every screen mode the game accepts (2 is the demo's), the
    // buffer screen, the sound.
    for (const char* mode : {"0", "1", "5"})
        t.push_back(row(k_resolution, mode, Look::software));
    t.push_back(row(k_resolution, "3"));
    t.push_back(row(varno("PROGRAM", "FOCUS"), "1", Look::same));
    t.push_back(unheard(row(varno("SOUND", "ON"), "0")));
    // INTEL.INI, by hand: a limit beyond any car's speed means no limit.
    t.push_back(row({"INTEL.INI", "VIOLATIONS", "MaxSpeed60"}, "-1"));
    t.push_back(row({"INTEL.INI", "VIOLATIONS", "NoMaxSpeed"}, "5000"));
    return t;
}

// What ctest shows of a row beside its name.
void PrintTo(const Setting& s, const char* value, std::ostream* out)
{
    if (s.file)
        *out << s.file << " [" << s.section << "] " << s.key << "=" << value;
    else
        *out << "the demo's settings";
}
void PrintTo(const Row& r, std::ostream* out)
{
    PrintTo(r.setting, r.value, out);
    if (!r.setting.key || std::string(r.setting.key) != "RESOLUTION")
        *out << ", screen mode " << r.mode;
    *out << ", seed " << r.seed;
    if (r.reference_value) *out << ", against " << r.reference_value;
    if (r.also.key) *out << ", with " << r.also.key << "=" << r.also_value;
}

std::string row_name(const testing::TestParamInfo<Row>& info)
{
    const Row& r = info.param;
    std::string name = "demo";
    if (r.setting.file) name = std::string(r.setting.section) + "_" + r.setting.key + "_" + r.value;
    if (std::string(r.mode) != "2" && r.setting.key != std::string("RESOLUTION"))
        name += std::string("_in_mode_") + r.mode;
    if (r.seed != 1) name += "_seed_" + std::to_string(r.seed);
    if (r.reference_value) name += std::string("_against_") + r.reference_value;
    if (r.also.key) name += std::string("_with_") + r.also.key + "_" + r.also_value;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

class Settings : public testing::TestWithParam<Row>
{
};

TEST_P(Settings, AMinuteOfRacingEndsNormallyAndLeavesGameIniWhole)
{
    const Row& row = GetParam();
    const bool resolution = row.setting.key && std::string(row.setting.key) == "RESOLUTION";
    const char* mode = resolution ? row.value : row.mode;
    const std::string dir = race_copy("", mode, row.setting, row.value, row.also, row.also_value);
    std::string reference_dir;
    if (needs_reference(row))
        reference_dir = race_copy("_reference", mode, row.setting, row.reference_value, row.also,
                                  row.also_value);
    const bool on_track = row.also.key && std::string(row.also.key) == "ETAPPE";
    const bool track_row = row.setting.key && std::string(row.setting.key) == "ETAPPE";
    const int track = on_track ? std::atoi(row.also_value) : track_row ? std::atoi(row.value) : 0;
    ASSERT_FALSE(HasFailure());
    const std::string before = e2e::read_file(dir + "/game.ini");
    const std::string seed = " --seed " + std::to_string(row.seed);

    e2e::Run reference;
    std::thread side;
    if (!reference_dir.empty())
        side = std::thread(
            [&] { reference = e2e::run_rara(reference_dir, k_start_args + seed, start_script()); });
    const e2e::Run r = e2e::run_rara(dir, k_minute_args + seed, minute_script());
    if (side.joinable()) side.join();

    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    expect_rewritten_whole(before, e2e::read_file(dir + "/game.ini"));
    const int peak = loudest(e2e::read_file(dir + "/out.wav"));
    if (row.heard)
        EXPECT_GT(peak, 500) << "the engine, the music, the horn";
    else
        EXPECT_EQ(peak, 0) << "sound off: silence";
    const std::vector<e2e::Screenshot> shots = e2e::read_screenshots(dir, track);
    ASSERT_GE(shots.size(), 2u);
    const e2e::Screenshot& shot = shots.front();
    EXPECT_EQ(shot.width, width_of(mode));
    EXPECT_EQ(shot.height, width_of(mode) == 320 ? 200 : 480);
    if (reference_dir.empty())
    {
        expect_look(row, shot, shots.back(), shot);
        return;
    }
    ASSERT_EQ(reference.exit_code, 0) << reference.stderr_text;
    const std::vector<e2e::Screenshot> reference_shots =
        e2e::read_screenshots(reference_dir, track);
    ASSERT_FALSE(reference_shots.empty());
    ASSERT_EQ(reference_shots.front().width, shot.width);
    expect_look(row, shot, shots.back(), reference_shots.front());
}

INSTANTIATE_TEST_SUITE_P(Rows, Settings, testing::ValuesIn(rows()), row_name);

// --- values that the game refuses ----------------------------------------------------

struct Refused
{
    Setting setting;
    const char* value;
    const char* fatal; // the message, after its source-file prefix
};

const Refused k_refused[] = {
    {k_car, "-1", "Invalid car -1"},
    {k_car, "11", "Invalid car 11"},
    {k_car, "8", "Cannot find vehicle named RACER_8 in vehicle data list!"},
    {k_league, "4", "Cannot find vehicle named RACER_6 in vehicle data list!"},
    // A track beyond the list has no palette entry either, which is read first.
    {k_etappe, "2", "Invalid number of arguments for palets"},
    {k_nr_laps, "0", "Incorrect value for nr of laps!\nValue 0"},
    {k_nr_laps, "1000", "Incorrect value for nr of laps!\nValue 1000"},
    {k_device, "0", "(set_input_devices) invalid device (0)"},
    {k_device, "5", "(set_input_devices) invalid device (5)"},
    // The player starts sixth: a start chunk below 6 puts the car before
    // the road's first chunk.
    {k_start, "3", "Illegal start chunk -3 with position 6"},
    {k_resolution, "4", "Invalid resolution GAME supports only 320x200 OR 640x480"},
    {k_resolution, "6", "Illegal resolution 6."},
    {k_resolution, "-1", "Illegal resolution -1."},
    {varno("PROGRAM", "FOCUS"), "2", "Illegal parameter 2."},
    {varno("PROGRAM", "FOCUS"), "-1", "Illegal parameter -1."},
    {varno("SOUND", "ON"), "2", "Illegal sound setting 2. Legal values are 0 and 1."},
    {varno("SOUND", "ON"), "-1", "Illegal sound setting -1. Legal values are 0 and 1."},
};

void PrintTo(const Refused& r, std::ostream* out)
{
    PrintTo(r.setting, r.value, out);
}

std::string refused_name(const testing::TestParamInfo<Refused>& info)
{
    const Refused& r = info.param;
    std::string name = std::string(r.setting.section) + "_" + r.setting.key + "_" + r.value;
    for (char& c : name)
        if (c == '-')
            c = 'm';
        else if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

class RefusedSettings : public testing::TestWithParam<Refused>
{
};

TEST_P(RefusedSettings, StopTheGameWithTheirMessageAndLeaveGameIniAsItWas)
{
    const Refused& bad = GetParam();
    const std::string dir = race_copy("", "2", bad.setting, bad.value);
    ASSERT_FALSE(HasFailure());
    const std::string before = e2e::read_file(dir + "/game.ini");
    const e2e::Run r = e2e::run_rara(dir, k_start_args, start_script());
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.stderr_text.find(bad.fatal), std::string::npos) << r.stderr_text;
    EXPECT_EQ(e2e::read_file(dir + "/game.ini"), before);
}

INSTANTIATE_TEST_SUITE_P(Values, RefusedSettings, testing::ValuesIn(k_refused), refused_name);
} // namespace

// The fog of a race lifts on the lap's last stretch: a fog race that starts a
// few chunks before it shows the fog on the grid and a blue sky once the
// player has driven through.
TEST(FogRace, LiftsOnTheLapsLastStretch)
{
    const std::string dir = race_copy("", "2", k_fog, "1", k_start, "137");
    ASSERT_FALSE(HasFailure());
    const e2e::Run r =
        e2e::run_rara(dir, "--frames 1500 --skip-unseen --seed 1",
                      "1000 down UP\n" + e2e::ctrl_f10_keys(2000) + e2e::ctrl_f10_keys(12000) +
                          "12500 down ESCAPE\n12600 up ESCAPE\n"
                          "12700 down Y\n12800 up Y\n");
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    const std::vector<e2e::Screenshot> shots = e2e::read_screenshots(dir);
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_GT(fog_share(shots.front(), k_sky), 0.6) << "fog over the grid";
    const Box b = box(shots.back(), k_sky);
    EXPECT_GT(shots.back().blue_share(b.x, b.y, b.w, b.h), 0.6) << "a blue sky after the fog";
    EXPECT_LT(fog_share(shots.back(), k_sky), 0.1) << "no fog left";
}

// A start chunk past the arming of the finish: the start line and the finish
// share a chunk, and the first pass of it only starts the clocks. A one-lap
// race must not end there with an untimed lap of 0 ms as the lap and race
// record: every lap written is a lap driven.
TEST(LateStartRace, CountsNoUntimedLap)
{
    const std::string dir = race_copy("", "2", k_start, "75", k_nr_laps, "1");
    ASSERT_FALSE(HasFailure());
    const e2e::Run r =
        e2e::run_rara(dir, k_minute_args + std::string(" --seed 1"), minute_script());
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    const Ini ini = parse_ini(e2e::read_file(dir + "/game.ini"));
    const int laps = std::atoi(ini.at("player]lapcount").c_str());
    for (int lap = 1; lap <= laps; ++lap)
        EXPECT_GT(std::atoi(ini.at("player]lap_" + std::to_string(lap) + "_time").c_str()), 10000)
            << "lap " << lap;
    for (const char* record : {"best times]lap_record_e0_l0", "best times]race_record_e0_l0"})
        if (ini.count(record))
        {
            EXPECT_GT(std::atoi(ini.at(record).c_str()), 10000) << record;
        }
}
