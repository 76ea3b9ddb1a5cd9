// The real program on the demo data: start-up, a short headless race that is
// closed, and the results written back.
#include "tests/e2e/e2e_util.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
TEST(Startup, RunsAllStepsAndWritesTheResultsAtExit)
{
    const std::string dir = e2e::fresh_demo_copy();
    e2e::Run r = e2e::run_rara(dir, "--frames 300");
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    e2e::expect_in_order(
        r.log, {"==== Entry init_game ====\n", "ini_load_all ( )\n", "load_track_info\n",
                "Entry load_player_info\n", "init_2d_graphics ( )\n", "rceng_load_etappe ( )\n",
                "init_radar()\n", "init_game_cameras ( )\n", "Entry write_player_info\n"});

    // Closed before the finish: an unfinished race with no laps.
    const std::string game = e2e::read_file(dir + "/game.ini");
    EXPECT_NE(game.find("finished=0\n"), std::string::npos);
    EXPECT_NE(game.find("lapcount=0\n"), std::string::npos);
    EXPECT_EQ(game.find("money="), std::string::npos);
    // Each run plays the next tune of the list.
    EXPECT_NE(e2e::read_file(dir + "/varno.ini").find("LAST=0\n"), std::string::npos);
}

// --frames 0 closes the race at its first flip, in the normal order, as
// --frames 1 does, instead of leaving it to the time limit.
TEST(Startup, FramesZeroClosesAtTheFirstFlip)
{
    const std::string dir = e2e::fresh_demo_copy();
    e2e::Run r = e2e::run_rara(dir, "--frames 0 --skip-unseen");
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    e2e::expect_in_order(r.log, {"Entering main loop\n", "Entry write_player_info\n", "Ready\n"});
}

// The demo ships as a player's copy would: the log off, so a race writes no
// debug.txt (with it on, a minute of racing writes some hundred megabytes).
TEST(Startup, TheDemoShipsWithTheLogOffAndARaceWritesNoLog)
{
    EXPECT_NE(e2e::read_file(std::string(RARA_DEMO_DIR) + "/varno.ini").find("DEBUGON=0\n"),
              std::string::npos);
    const std::string dir = e2e::fresh_demo_copy();
    e2e::replace_in_file(dir + "/varno.ini", "DEBUGON=1", "DEBUGON=0");
    e2e::Run r = e2e::run_rara(dir, "--frames 300 --skip-unseen");
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    EXPECT_EQ(r.log, "");
    EXPECT_NE(e2e::read_file(dir + "/game.ini").find("lapcount=0\n"), std::string::npos);
}

// Without sound the music is never looked up, so a music name that is no
// sound type cannot stop the shut-down before the results are saved.
TEST(Startup, WithSoundOffAnUnknownMusicNameStillSavesTheResults)
{
    const std::string dir = e2e::fresh_demo_copy();
    std::string varno = e2e::read_file(dir + "/varno.ini");
    varno.replace(varno.find("\nON=1\n"), 6, "\nON=0\n");
    varno.replace(varno.find("0=MUSIC1.WAV"), 12, "0=NO_SUCH_TUNE");
    varno.replace(varno.find("1=MUSIC2.WAV"), 12, "1=NO_SUCH_TUNE");
    std::ofstream(dir + "/varno.ini", std::ios::binary) << varno;
    std::string game = e2e::read_file(dir + "/game.ini");
    game.replace(game.find("finished=0"), 10, "finished=7"); // so the game's write shows
    std::ofstream(dir + "/game.ini", std::ios::binary) << game;
    e2e::Run r = e2e::run_rara(dir, "--frames 60");
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    EXPECT_NE(r.log.find("Entry write_player_info"), std::string::npos);
    EXPECT_NE(e2e::read_file(dir + "/game.ini").find("finished=0\n"), std::string::npos);
}

// The demo carries the developer camera settings that tweak mode reads.
TEST(Startup, TweakModeStartsOnTheDemoData)
{
    const std::string dir = e2e::fresh_demo_copy();
    std::string varno = e2e::read_file(dir + "/varno.ini");
    varno.replace(varno.find("tweak_mode=0"), 12, "tweak_mode=1");
    std::ofstream(dir + "/varno.ini", std::ios::binary) << varno;
    e2e::Run r = e2e::run_rara(dir, "--frames 60");
    EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
    EXPECT_NE(r.log.find("Entry write_player_info"), std::string::npos);
}

TEST(Startup, BadSettingStopsWithItsText)
{
    const std::string dir = e2e::fresh_demo_copy();
    std::string game = e2e::read_file(dir + "/game.ini");
    game.replace(game.find("NRLAPS=3"), 8, "NRLAPS=0");
    std::ofstream(dir + "/game.ini", std::ios::binary) << game;
    e2e::Run r = e2e::run_rara(dir, "--frames 10");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.stderr_text.find("Incorrect value for nr of laps!"), std::string::npos);
    EXPECT_NE(r.log.find("Incorrect value for nr of laps!"), std::string::npos);
}
} // namespace
