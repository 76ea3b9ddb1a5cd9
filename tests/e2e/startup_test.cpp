// The real program on the demo data: start-up, a short headless race that is
// closed, and the results written back.
#include "tests/common/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace
{
class StartupTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        std::filesystem::copy(RARA_BINARY_DIR "/demo", ".",
                              std::filesystem::copy_options::recursive);
        std::filesystem::remove("debug.txt");
    }
    static int run(const std::string& options)
    {
        // The log switch comes from varno.ini [helpdesk] DEBUGON once the
        // skeleton reads it; RARA_DEBUGON stands in for it until then.
        std::string cmd = "RARA_DEBUGON=1 " RARA_BINARY_DIR "/rara --headless " + options +
                          " >rara.out 2>&1";
        int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(StartupTest, StartsAllStepsAndWritesTheResultsAtExit)
{
    ASSERT_EQ(run("--frames 300"), 0) << read_file("rara.out");
    std::istringstream log(read_file("debug.txt"));
    const std::vector<std::string> order = {"==== Entry init_game ====", "ini_load_all ( )",
                                            "load_track_info", "Entry load_player_info",
                                            "init_2d_graphics ( )", "rceng_load_etappe ( )",
                                            "init_radar()", "init_game_cameras ( )",
                                            "Entry write_player_info"};
    std::size_t next = 0;
    for (std::string line; std::getline(log, line);)
        if (next < order.size() && line == order[next])
            ++next;
    EXPECT_EQ(next, order.size()) << "missing or out of order: " << order[next];

    // Closed before the finish: an unfinished race with no laps.
    const std::string game = read_file("game.ini");
    EXPECT_NE(game.find("finished=0\n"), std::string::npos);
    EXPECT_NE(game.find("lapcount=0\n"), std::string::npos);
    EXPECT_EQ(game.find("money="), std::string::npos);
    // Each run plays the next tune of the list.
    EXPECT_NE(read_file("varno.ini").find("LAST=0\n"), std::string::npos);
}

TEST_F(StartupTest, BadSettingStopsWithItsText)
{
    std::string game = read_file("game.ini");
    game.replace(game.find("NRLAPS=3"), 8, "NRLAPS=0");
    write_file("game.ini", game);
    EXPECT_EQ(run("--frames 10"), 1);
    EXPECT_NE(read_file("rara.out").find("Incorrect value for nr of laps!"), std::string::npos);
    EXPECT_NE(read_file("debug.txt").find("Incorrect value for nr of laps!"), std::string::npos);
}
} // namespace
