// Hostile data as a player would meet it: a damaged file in the game's folder
// ends the start in the loader's fatal text (exit 1), a full disk under a
// screenshot is reported while the race goes on, and a bad input script (or one
// without --headless) is refused by name before the game starts.
#include "tests/e2e/e2e_util.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace
{
// Runs the game once for each damaged file, in a copy of its own, and expects exit code 1 with the
// loader's message somewhere in the error output.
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
        // Adds the case's description to a failure message, since the checks below are the same
        // lines for every case.
        SCOPED_TRACE(c.what);
        const std::string dir = e2e::fresh_demo_copy();
        // A case with a fixture swaps in a whole file. The one without changes a number in
        // varno.ini, and its `file` entry is not read here.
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

// Bytes of a data file replaced by a float or an int, in the loose file and
// in its copy in the resource archive (which the game reads first).
template <typename T> void patch(const std::string& path, long offset, T value)
{
    // The value's type decides how many bytes are overwritten, so callers pass a float or a 32-bit
    // integer. If the range does not fit in the file, the assertion returns before either file is
    // written.
    std::string bytes = e2e::read_file(path);
    ASSERT_LE(static_cast<std::size_t>(offset) + sizeof value, bytes.size()) << path;
    const std::string img_path = fs::path(path).parent_path() / "Resource.img";
    std::string img = e2e::read_file(img_path);
    // Looked up before the bytes are changed, because the archive still holds the undamaged
    // contents and the patched ones would not be found. The result is where the member starts:
    // with a member at 5000, offset 1032 lands at 6032 in the archive.
    const std::size_t member = img.find(bytes);
    std::memcpy(&bytes[static_cast<std::size_t>(offset)], &value, sizeof value);
    std::ofstream(path, std::ios::binary) << bytes;
    // Without a copy in the archive, or without an archive at all, changing the loose file is
    // enough.
    if (member == std::string::npos) return;
    std::memcpy(&img[member + static_cast<std::size_t>(offset)], &value, sizeof value);
    std::ofstream(img_path, std::ios::binary) << img;
}

// The offset of a mesh file's first vertex record.
long first_vertex(const std::string& path)
{
    // The sign of the file's first integer tells the two layouts apart: vertices start at byte 12
    // when it is negative and at byte 8 otherwise. Callers add four bytes per value, so + 24
    // reaches value 6 and + 4 reaches value 1 of vertex 0.
    std::int32_t a = 0;
    std::memcpy(&a, e2e::read_file(path).data(), 4);
    return a < 0 ? 12 : 8;
}

// Each case spoils one number and expects a message that names the value and where it stood.
// Binary offsets are counted in records: 6 * 172 is the start of record 6 in PHYS0.DAT, and (31 +
// 23) * 4 = 216 is field 23 of record 1 in CARS0.DAT, with 31 four-byte fields to a record.
TEST(HostileData, NumbersBeyondWhatTheGameCanUseEndInTheirLoadersText)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* what;
        // Takes the folder of the copy, so binary patches and text edits can share one table.
        std::function<void(const std::string&)> damage;
        const char* message;
    };
    // Builds a damage function for a text file. The inner lambda captures by value because it runs
    // after edit has returned; the pointers stay valid as they point to string literals. A
    // replacement may end in a new key, as "X=" does for CAR_0, so that the old value moves to
    // that key and does not trail the new number.
    auto edit = [](const char* file, const char* from, const char* to)
    { return [=](const std::string& dir) { e2e::replace_in_file(dir + "/" + file, from, to); }; };
    // The findings of mutating the demo data one file at a time.
    const Case cases[] = {
        {"NaN weight of the player's car 6",
         [&](const std::string& d) { patch(d + "/PHYS0.DAT", 6 * 172, nan); },
         "Bad number nan in record 6, field 0 of file PHYS0.DAT (allowed -1e+06 to 1e+06)"},
        {"NaN racer top speed",
         [&](const std::string& d) { patch(d + "/CARS0.DAT", (31 + 23) * 4, nan); },
         "Bad number nan in record 1, field 23 of file CARS0.DAT (allowed 0.1 to 1e+06)"},
        {"NaN wheel position", edit("car_cfg.ini", "0=9.90,3.30", "0=9.90,nan"),
         "Bad number nan in [WHEEL_POSITIONS] for cartype 0 (allowed -1000 to 1000)"},
        {"a light at 1e38", edit("car_cfg.ini", "4=7.00,7.00", "4=1e38,7.00"),
         "Bad number 1e+38 in [LIGHT_POSITIONS] for cartype 4 (allowed -1000 to 1000)"},
        {"a traffic mass at the int limit",
         edit("car_cfg.ini", "0=VAN,TRF_VAN,-,MOTOR,1800", "0=VAN,TRF_VAN,-,MOTOR,2147483647"),
         "Incorrect mass 2147483647 for vehicle 0, header traffic (allowed 0 to 100000)"},
        {"infinite player damage", edit("game.ini", "DAMAGE_VALUE=0.000000", "DAMAGE_VALUE=inf"),
         "Invalid DAMAGE_VALUE inf for region 0 (allowed 0 to 1e+06)"},
        {"NaN racer damage", edit("game.ini", "VAL3=0.000000", "VAL3=nan"),
         "Invalid VAL3 nan for region 0 (allowed 0 to 1e+06)"},
        {"an animation of two billion frames",
         edit("anim_gen.ini", "[CAR_0]\nCOUNT=", "[CAR_0]\nCOUNT=2147483647\nX="),
         "Illegal number of frames for animation CAR_0 in INI anim_gen.ini!\nCOUNT=2147483647, at "
         "most 200"},
        {"two billion animation types", edit("anmtypes.ini", "NrAnims=4", "NrAnims=2147483647"),
         "Too many anim types in anmtypes.ini: NrAnims=2147483647, at most 200"},
        {"a type of two billion frames", edit("anmtypes.ini", "NrFrames=4", "NrFrames=2147483647"),
         "Too many frames for animtype 0: NrFrames=2147483647, at most 1000"},
        {"two billion traffic cars",
         edit("ETAPPE0.INI", "MAX_TRAFFIC_RIGHT=8", "MAX_TRAFFIC_RIGHT=2147483647"),
         "MAX_TRAFFIC_LEFT 6 and MAX_TRAFFIC_RIGHT 2147483647: 0 to 44 traffic cars in all"},
        {"a steering sensitivity at the int limit",
         edit("game.ini", "SENSITIVITY=50", "SENSITIVITY=2147483647"),
         "Invalid SENSITIVITY 2147483647 in GAME.INI [INPUT] (allowed 0 to 100)"},
        {"a path of two billion milliseconds",
         [&](const std::string& d) { patch(d + "/etappe0.pth", 24, std::int32_t{2147483647}); },
         "Bad time 2147483647 in path file etappe0.pth.\nPath nr: 0 (allowed 0 to 3600000 ms)"},
        {"a sky dome texture coordinate beyond long",
         [&](const std::string& d)
         { patch(d + "/SKYDOME.MSH", first_vertex(d + "/SKYDOME.MSH") + 24, 3e18f); },
         "Bad number 3e+18 in value 6 of vertex 0 in <SKYDOME.MSH>"},
        {"an infinite wheel",
         [&](const std::string& d)
         { patch(d + "/CAR0WHEL.MSH", first_vertex(d + "/CAR0WHEL.MSH") + 4, -inf); },
         "Bad number -inf in value 1 of vertex 0 in <CAR0WHEL.MSH>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The path file is kept here because one case patches etappe0.pth; in a copy without it,
        // that patch would stop at its size check.
        const std::string dir = e2e::fresh_demo_copy(true);
        // The damage must be done before the run, as the loaders are expected to refuse it during
        // the start.
        c.damage(dir);
        const e2e::Run r = e2e::run_rara(dir, "--frames 60");
        EXPECT_EQ(r.exit_code, 1) << r.stderr_text;
        EXPECT_NE(r.stderr_text.find(c.message), std::string::npos) << r.stderr_text;
    }
}

TEST(HostileData, EngineSoundRangesAtTheIntLimitsAreHeardAsTheirEnds)
{
    // Any integer is a pitch; the differences of these overflowed an int.
    const std::string dir = e2e::fresh_demo_copy();
    // Widens the range of all six gears; for gear 3, "Gear3=ENGINE_GEAR3,-40,60" becomes
    // "Gear3=ENGINE_GEAR3,-2147483648,2147483647".
    for (int gear = 0; gear < 6; ++gear)
    {
        const std::string key =
            "Gear" + std::to_string(gear) + "=ENGINE_GEAR" + std::to_string(gear);
        e2e::replace_in_file(dir + "/CAR_SND.INI", key + ",-40,60",
                             key + ",-2147483648,2147483647");
    }
    // The engine speed range is also turned round, with its minimum at the top of the int range
    // and its maximum at the bottom.
    e2e::replace_in_file(dir + "/CAR_SND.INI", "MinRpm=0\nMaxRpm=7000",
                         "MinRpm=2147483647\nMaxRpm=-2147483648");
    // Unlike the damaged numbers above, these are legal settings, so the game has to play its 120
    // frames and exit with 0.
    const e2e::Run r = e2e::run_rara(dir, "--frames 120");
    EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
}

TEST(HostileData, AScreenshotOntoAFullDiskIsReportedAndTheRaceGoesOn)
{
    // The device exists on Linux but not on every system, and without it a full disk cannot be
    // imitated this way.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const std::string dir = e2e::fresh_demo_copy();
    // The first screenshot's name leads to a device that refuses every byte.
    fs::create_symlink("/dev/full", dir + "/lvl00_00.bmp");
    // CONTROL stays down while F10 is pressed twice, for 20 ms each time: the first press meets
    // the full device, the second writes an ordinary file.
    const std::string keys = "300 down CONTROL\n320 down F10\n340 up F10\n"
                             "500 down F10\n520 up F10\n540 up CONTROL\n";
    const e2e::Run r = e2e::run_rara(dir, "--frames 60", keys);
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    // The same text is expected twice, in the error output and in the game's own log.
    const std::string failure = "(save_bmp) error writing file lvl00_00.bmp: No space left";
    EXPECT_NE(r.stderr_text.find(failure), std::string::npos) << r.stderr_text;
    EXPECT_NE(r.log.find(failure), std::string::npos);
    // The race went on to its normal end, and the next screenshot is whole.
    EXPECT_NE(r.log.find("Entry write_player_info"), std::string::npos);
    // The failed picture still used up number 00, so the second one is 01. A whole one has 54 +
    // 640 * 480 * 3 = 921654 bytes.
    EXPECT_EQ(fs::file_size(dir + "/lvl00_01.bmp"), 921654u);
}

TEST(HostileData, ABadInputScriptIsRefusedByName)
{
    const std::string dir = e2e::fresh_demo_copy();
    fs::create_directory(dir + "/keys");
    // The script argument is left out, because run_rara would otherwise add an --input option of
    // its own.
    e2e::Run r = e2e::run_rara(dir, "--frames 10 --input keys");
    // A refused command line gives exit code 2, which sets it apart from the 1 of a damaged data
    // file.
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
    // One copy serves all the forms, since none of them should get as far as writing to it; only
    // stderr.txt is written, anew each time by the shell.
    const std::string dir = e2e::fresh_demo_copy();
    std::ofstream(dir + "/keys.txt") << "100 down SPACE\n";
    // The script can be given as two words, through the RARA_INPUT variable, or joined by an
    // equals sign. The form without options stands for the variable.
    for (const char* form : {"--input keys.txt", "", "--windowed --input=keys.txt"})
    {
        const std::string env = *form ? "" : "RARA_INPUT=keys.txt ";
        // The command is put together here because run_rara always passes --headless, the very
        // option that has to be absent.
        const std::string cmd = "cd '" + dir + "' && " + env + "'" + RARA_BINARY_DIR +
                                "/rara' --frames 10 " + form + " 2> stderr.txt";
        const int status = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << form;
        EXPECT_EQ(WEXITSTATUS(status), 2) << form;
        // Compared as a whole, so any further output before the refusal would fail the test too.
        EXPECT_EQ(e2e::read_file(dir + "/stderr.txt"),
                  "--input needs --headless: the scripted input runs on the virtual clock of a "
                  "headless run\n")
            << form;
        // The fresh copy has no debug.txt, so finding one would mean that the game had begun to
        // start.
        EXPECT_FALSE(fs::exists(dir + "/debug.txt")) << form;
    }
}
} // namespace
