// Hostile data as a player would meet it: a damaged file in the game's folder
// ends the start in the loader's fatal text (exit 1), a full disk under a
// screenshot is reported while the race goes on, and a bad input script (or one
// without --headless) is refused by name before the game starts.
#include "tests/e2e/e2e_util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace
{
TEST(HostileData, DamagedFilesEndInTheirLoadersText)
{
    struct Case
    {
        const char* what;
        const char* fixture; // copied over `file`; null: `file` is edited instead
        const char* file;
        const char* message;
    };
    // The regression inputs found by mutating the demo data.
    const Case cases[] = {
        {"texture claiming 65535 x 65535 pixels", "tga-65535x65535-header.tga", "CAR0.tga",
         "cannot read texture file <CAR0.tga>"},
        {"mesh whose counts ask for 12 GB", "mesh-12GB-counts.msh", "CAR0BODY.MSH",
         "unexpected end of file in <CAR0BODY.MSH>"},
        {"NaN chunk position", "nan-chunk-position.pmp", "DEMORING.pmp",
         "Bad number -nan at byte 4 of file DEMORING.pmp"},
        {"two billion sound buffers", nullptr, "varno.ini",
         "Illegal number of sound buffers 2147483647. Legal values are at most 1024."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string dir = e2e::fresh_demo_copy();
        if (c.fixture)
            fs::copy_file(std::string(RARA_FIXTURES_DIR) + "/loaders/" + c.fixture,
                          dir + "/" + c.file, fs::copy_options::overwrite_existing);
        else
            e2e::replace_in_file(dir + "/varno.ini", "BUFFERS=60", "BUFFERS=2147483647");
        const e2e::Run r = e2e::run_rara(dir, "--frames 60");
        EXPECT_EQ(r.exit_code, 1) << r.stderr_text;
        EXPECT_NE(r.stderr_text.find(c.message), std::string::npos) << r.stderr_text;
    }
}

TEST(HostileData, AScreenshotOntoAFullDiskIsReportedAndTheRaceGoesOn)
{
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const std::string dir = e2e::fresh_demo_copy();
    // The first screenshot's name leads to a device that refuses every byte.
    fs::create_symlink("/dev/full", dir + "/lvl00_00.bmp");
    const std::string keys = "300 down CONTROL\n320 down F10\n340 up F10\n"
                             "500 down F10\n520 up F10\n540 up CONTROL\n";
    const e2e::Run r = e2e::run_rara(dir, "--frames 60", keys);
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    const std::string failure = "(save_bmp) error writing file lvl00_00.bmp: No space left";
    EXPECT_NE(r.stderr_text.find(failure), std::string::npos) << r.stderr_text;
    EXPECT_NE(r.log.find(failure), std::string::npos);
    // The race went on to its normal end, and the next screenshot is whole.
    EXPECT_NE(r.log.find("Entry write_player_info"), std::string::npos);
    EXPECT_EQ(fs::file_size(dir + "/lvl00_01.bmp"), 921654u);
}

TEST(HostileData, ABadInputScriptIsRefusedByName)
{
    const std::string dir = e2e::fresh_demo_copy();
    fs::create_directory(dir + "/keys");
    e2e::Run r = e2e::run_rara(dir, "--frames 10 --input keys");
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.stderr_text.find("cannot read the input script 'keys': it is a directory"),
              std::string::npos)
        << r.stderr_text;

    r = e2e::run_rara(dir, "--frames 10", "100 down CONTROL\n1e400 down F10\n");
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.stderr_text.find("input script 'input.txt' line 2: the time is not a number of "
                                 "milliseconds from 0 to 4294967295: '1e400 down F10'"),
              std::string::npos)
        << r.stderr_text;
    EXPECT_EQ(r.log.find("init_game"), std::string::npos); // refused before the game starts
}

// A script plays on the virtual clock of a headless run: with a window it is
// refused by name before anything opens, display or not.
TEST(HostileData, AnInputScriptWithoutHeadlessIsRefused)
{
    const std::string dir = e2e::fresh_demo_copy();
    std::ofstream(dir + "/keys.txt") << "100 down SPACE\n";
    for (const char* form : {"--input keys.txt", "", "--windowed --input=keys.txt"})
    {
        const std::string env = *form ? "" : "RARA_INPUT=keys.txt ";
        const std::string cmd = "cd '" + dir + "' && " + env + "'" + RARA_BINARY_DIR +
                                "/rara' --frames 10 " + form + " 2> stderr.txt";
        const int status = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << form;
        EXPECT_EQ(WEXITSTATUS(status), 2) << form;
        EXPECT_EQ(e2e::read_file(dir + "/stderr.txt"),
                  "--input needs --headless: the scripted input runs on the virtual clock of a "
                  "headless run\n")
            << form;
        EXPECT_FALSE(fs::exists(dir + "/debug.txt")) << form;
    }
}
} // namespace
