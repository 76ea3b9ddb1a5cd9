// The tuning screens in the real game: in tweak mode Ctrl+Space+C and
// Ctrl+Space+R open them while the player's car drives; the saving items
// write the league's tables, the others leave them as they were.
#include "tests/e2e/e2e_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Each tap is held 40 ms, one every 100 ms from `start` (well after the
// count-down, when the player's car drives); "A+B" holds both.
std::string taps(double start, std::initializer_list<const char*> keys)
{
    std::ostringstream s;
    double t = start;
    for (const char* tap : keys)
    {
        std::vector<std::string> held;
        std::stringstream parts(tap);
        for (std::string k; std::getline(parts, k, '+');)
            held.push_back(k);
        for (const std::string& k : held)
            s << static_cast<long>(t) << " down " << k << "\n";
        for (const std::string& k : held)
            s << static_cast<long>(t + 40) << " up " << k << "\n";
        t += 100;
    }
    return s.str();
}

float field(const std::string& table, int record_size, int record, int f)
{
    float v = 0;
    std::memcpy(&v, table.data() + record * record_size + f * 4, 4);
    return v;
}

std::string tweak_mode_copy()
{
    const std::string dir = e2e::fresh_demo_copy();
    std::string varno = e2e::read_file(dir + "/varno.ini");
    varno.replace(varno.find("tweak_mode=0"), 12, "tweak_mode=1");
    std::ofstream(dir + "/varno.ini", std::ios::binary) << varno;
    // A racer type of SLOW_START lowers that racer's top-gear speed in the
    // drive table, which the screen saves as it is: no racer has it here.
    std::string intel = e2e::read_file(dir + "/ETAPPE0.INI");
    intel.replace(intel.find(",SLOW_START"), 11, "");
    std::ofstream(dir + "/ETAPPE0.INI", std::ios::binary) << intel;
    return dir;
}

TEST(TuningScreens, BothScreensOpenByTheirKeysAndSaveTheirTables)
{
    const std::string dir = tweak_mode_copy();
    // The demo's player drives car 6 in league 0. The car weight up by 50,
    // saved; then racer 1's steer speed up by 0.5, saved.
    const std::string script =
        taps(8000, {"CONTROL+SPACE+C", "DOWN", "DOWN", "DOWN", "SPACE", "SPACE", "ADD", "ESCAPE",
                    "ESCAPE", "SPACE", "CONTROL+SPACE+R", "DOWN", "SPACE", "ADD", "ESCAPE", "UP",
                    "SPACE"});
    const e2e::Run r = e2e::run_rara(dir, "--frames 600", script);
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    const std::string old_phys = e2e::read_file(std::string(RARA_DEMO_DIR) + "/PHYS0.DAT");
    const std::string new_phys = e2e::read_file(dir + "/PHYS0.DAT");
    ASSERT_EQ(new_phys.size(), 20u * 172u);
    EXPECT_FLOAT_EQ(field(new_phys, 172, 6, 0), field(old_phys, 172, 6, 0) + 50);
    EXPECT_EQ(new_phys.substr(0, 6 * 172), old_phys.substr(0, 6 * 172));
    EXPECT_EQ(new_phys.substr(6 * 172 + 4), old_phys.substr(6 * 172 + 4));
    const std::string old_cars = e2e::read_file(std::string(RARA_DEMO_DIR) + "/CARS0.DAT");
    const std::string new_cars = e2e::read_file(dir + "/CARS0.DAT");
    ASSERT_EQ(new_cars.size(), 20u * 124u);
    EXPECT_FLOAT_EQ(field(new_cars, 124, 0, 30), field(old_cars, 124, 0, 30) + 0.5f);
    EXPECT_EQ(new_cars.substr(0, 30 * 4), old_cars.substr(0, 30 * 4));
    EXPECT_EQ(new_cars.substr(31 * 4), old_cars.substr(31 * 4));
    // The race went on after the screens and ended normally.
    e2e::expect_in_order(r.log, {"Entering main loop", "Entry write_player_info"});
}

// Had a screen not opened, its Escape taps would have raised the quit
// question, and the run would have stopped at its time limit.
TEST(TuningScreens, JustLeaveAndResumeGameWriteNothing)
{
    const std::string dir = tweak_mode_copy();
    const std::string script =
        taps(8000, {"CONTROL+SPACE+C", "DOWN", "DOWN", "DOWN", "SPACE", "SPACE", "ADD", "ESCAPE",
                    "ESCAPE", "DOWN", "SPACE", "CONTROL+SPACE+R", "DOWN", "SPACE", "ADD", "ESCAPE",
                    "UP", "UP", "SPACE"});
    const e2e::Run r = e2e::run_rara(dir, "--frames 600", script);
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    for (const char* table : {"/PHYS0.DAT", "/CARS0.DAT"})
        EXPECT_EQ(e2e::read_file(dir + table), e2e::read_file(std::string(RARA_DEMO_DIR) + table))
            << table;
}
} // namespace
