#include "platform/core/msg.h"
#include "platform/core/profile.h"
#include "tests/common/temp_dir.h"

#include <gtest/gtest.h>

#include <clocale>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
class ProfileTest : public TempDirTest
{
};

const char* const k_sample = "; settings of the race\r\n"
                             "[Options]\r\n"
                             "  Police = 1 \r\n"
                             "NRLAPS=3\r\n"
                             "traffic=0\r\n"
                             "traffic=1\r\n"
                             "name=\"Big Loop\"\r\n"
                             "quote='x\r\n"
                             "; comment=7\r\n"
                             "empty=\r\n"
                             "\r\n"
                             "[MAPS]\r\n"
                             "COUNT=-2\r\n"
                             "mixed=12abc\r\n"
                             "word=abc\r\n"
                             "plus=+15\r\n"
                             "[options]\r\n"
                             "second=9\r\n";

TEST_F(ProfileTest, ReadsWithWindowsSemantics)
{
    write_file("game.ini", k_sample);
    struct Case
    {
        const char *section, *key, *expected;
    } strings[] = {
        {"OPTIONS", "police", "1"},        // case, trimmed
        {"options", "TRAFFIC", "0"},       // first match wins
        {"Options", "name", "Big Loop"},   // quotes dropped
        {"Options", "quote", "'x"},        // an unpaired quote stays
        {"Options", "comment", "default"}, // a comment line is no key
        {"Options", "; comment", "default"},
        {"Options", "empty", ""},         // present but empty: not the default
        {"Options", "second", "default"}, // only the first section of a name counts
        {"Maps", "NRLAPS", "default"},    // keys belong to their section
        {"nosuch", "key", "default"},
    };
    for (const Case& c : strings)
        EXPECT_EQ(plat::profile_get_string(c.section, c.key, "default", "game.ini"), c.expected)
            << c.section << "/" << c.key;

    struct IntCase
    {
        const char *section, *key;
        int expected;
    } ints[] = {
        {"MAPS", "COUNT", -2}, {"MAPS", "mixed", 12}, {"MAPS", "word", 0},
        {"MAPS", "plus", 15},  {"MAPS", "none", 77},  {"Options", "empty", 0},
    };
    for (const IntCase& c : ints)
        EXPECT_EQ(plat::profile_get_int(c.section, c.key, 77, "GAME.INI"), c.expected) << c.key;
    EXPECT_EQ(plat::profile_get_int("MAPS", "COUNT", 5, "missing.ini"), 5);
}

TEST_F(ProfileTest, WritesReplaceAppendOrCreateAndKeepEveryOtherLine)
{
    write_file("game.ini", "; head\n[A]\nx=1 ; stays\n; note\ny=2\n\n[B]\nz=3\n");
    ASSERT_TRUE(plat::profile_write_string("a", "Y", "20", "game.ini"));  // replace in place
    ASSERT_TRUE(plat::profile_write_int("A", "new", -5, "GAME.INI"));     // append to section
    ASSERT_TRUE(plat::profile_write_string("C", "k", "v w", "Game.Ini")); // new section
    EXPECT_EQ(read_file("game.ini"),
              "; head\n[A]\nx=1 ; stays\n; note\ny=20\nnew=-5\n\n[B]\nz=3\n\n[C]\nk=v w\n");
    EXPECT_EQ(plat::profile_get_int("a", "NEW", 0, "game.ini"), -5);

    ASSERT_TRUE(plat::profile_delete_key("A", "x", "game.ini"));
    ASSERT_TRUE(plat::profile_delete_key("A", "gone", "game.ini"));
    EXPECT_EQ(plat::profile_get_string("A", "x", "-", "game.ini"), "-");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."),
                            std::filesystem::directory_iterator()),
              1); // no temporary file left behind
}

TEST_F(ProfileTest, NewFileKeepsItsSpellingAndCrLfFilesStayCrLf)
{
    ASSERT_TRUE(plat::profile_write_int("PLAYER", "finished", 0, "GAME.INI"));
    EXPECT_EQ(plat::profile_get_int("player", "FINISHED", 7, "game.ini"), 0);
    EXPECT_EQ(std::filesystem::directory_iterator(".")->path().filename(), "GAME.INI");

    write_file("crlf.ini", "\xEF\xBB\xBF[S]\r\na=1\r\n");
    EXPECT_EQ(plat::profile_get_int("S", "a", 0, "crlf.ini"), 1); // behind a byte-order mark
    ASSERT_TRUE(plat::profile_write_string("S", "b", "2", "crlf.ini"));
    EXPECT_EQ(read_file("crlf.ini"), "\xEF\xBB\xBF[S]\r\na=1\r\nb=2\r\n");
}

// The game names its settings file "game.ini" and "GAME.INI": with the file
// deleted (during a race) and written again, the write takes the spelling
// the file had, so that the file put back replaces it instead of being
// shadowed by it.
TEST_F(ProfileTest, AFileWrittenAgainAfterItWentKeepsTheSpellingItHad)
{
    write_file("game.ini", "[INPUT]\nDEVICE=1\n");
    EXPECT_EQ(plat::profile_get_int("INPUT", "DEVICE", 0, "GAME.INI"), 1);
    fs::remove("game.ini");
    ASSERT_TRUE(plat::profile_write_int("PLAYER", "finished", 0, "GAME.INI"));
    write_file("game.ini", "[INPUT]\nDEVICE=1\n"); // put back
    EXPECT_EQ(plat::profile_get_int("INPUT", "DEVICE", 0, "GAME.INI"), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
    EXPECT_TRUE(fs::exists("game.ini"));
}

// A read-only settings file stays as it is, also for root, whom the rename
// would let replace it; a file that is rewritten keeps its owner and mode.
TEST_F(ProfileTest, AReadOnlyFileIsKeptAndARewriteKeepsOwnerAndMode)
{
    write_file("game.ini", "[PLAYER]\nmoney=100\n");
    ASSERT_EQ(chmod("game.ini", 0444), 0);
    EXPECT_FALSE(plat::profile_write_int("PLAYER", "money", 999, "game.ini"));
    EXPECT_EQ(read_file("game.ini"), "[PLAYER]\nmoney=100\n");
    struct stat st;
    ASSERT_EQ(stat("game.ini", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);

    ASSERT_EQ(chmod("game.ini", 0640), 0);
    const uid_t other = 4321;
    const bool chowned = geteuid() == 0 && chown("game.ini", other, other) == 0;
    ASSERT_TRUE(plat::profile_write_int("PLAYER", "money", 999, "game.ini"));
    ASSERT_EQ(stat("game.ini", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (chowned)
    {
        EXPECT_EQ(st.st_uid, other);
        EXPECT_EQ(st.st_gid, other);
    }
}

TEST_F(ProfileTest, RefusesWritesThatWouldBreakTheFile)
{
    write_file("x.ini", "[S]\na=1\n");
    EXPECT_FALSE(plat::profile_write_string("S", "a", "1\n[T]", "x.ini"));
    EXPECT_FALSE(plat::profile_write_string("S", "a=b", "1", "x.ini"));
    EXPECT_FALSE(plat::profile_write_string("S]", "a", "1", "x.ini"));
    EXPECT_FALSE(plat::profile_write_string("", "a", "1", "x.ini"));
    // Keys whose line would read as a header, a comment or no key at all
    // (found by fuzzing: "[PLAYER]=CAR=6" moved the keys after it into a
    // section of its own).
    for (const char* key : {"[PLAYER]", " ;a", "", " \t"})
        EXPECT_FALSE(plat::profile_write_string("S", key, "CAR=6", "x.ini")) << key;
    std::filesystem::create_directory("dir.ini");
    EXPECT_FALSE(plat::profile_write_string("S", "a", "1", "dir.ini"));
    EXPECT_EQ(read_file("x.ini"), "[S]\na=1\n");
}

TEST_F(ProfileTest, InterruptedWriteLeavesTheOldFileWhole)
{
    write_file("game.ini", "[PLAYER]\nmoney=100\n");
    // The process dies after the new text is complete but before it replaces the old file.
    EXPECT_EXIT(
        {
            plat::set_profile_commit_hook([](const char*) { std::_Exit(3); });
            plat::profile_write_int("PLAYER", "money", 999, "game.ini");
        },
        testing::ExitedWithCode(3), "");
    EXPECT_EQ(read_file("game.ini"), "[PLAYER]\nmoney=100\n");
    EXPECT_EQ(plat::profile_get_int("PLAYER", "money", 0, "game.ini"), 100);
}

// A signal during a write (a start-up that is interrupted) lets the write
// finish: the process ends with the new file in place and no temporary one.
TEST_F(ProfileTest, ASignalDuringAWriteEndsTheProcessOnlyAfterIt)
{
    write_file("varno.ini", "[MUSIC]\nLAST=0\n");
    EXPECT_EXIT(
        {
            plat::install_signal_handlers();
            plat::set_profile_commit_hook([](const char*) { raise(SIGTERM); });
            plat::profile_write_int("MUSIC", "LAST", 1, "varno.ini");
            std::_Exit(0);
        },
        testing::ExitedWithCode(128 + SIGTERM), "");
    EXPECT_EQ(read_file("varno.ini"), "[MUSIC]\nLAST=1\n");
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
}

// A settings file that is there but cannot be read gives the defaults, as a
// missing one does, but says why, so that its reader can name it; a write
// to it changes nothing.
TEST_F(ProfileTest, ReadsOfAFifoADeviceOrAnOversizedFileSayWhyTheyFailed)
{
    ASSERT_EQ(mkfifo("pipe.ini", 0644), 0);
    fs::create_symlink("/dev/zero", "zero.ini");
    std::string big = "[A]\nkey=1\n";
    big.resize(plat::k_profile_max_size + 1, ';');
    write_file("big.ini", big);
    std::string limit = "[A]\nkey=1\n";
    limit.resize(plat::k_profile_max_size, ';');
    write_file("limit.ini", limit);
    write_file("fine.ini", "[A]\nkey=1\n");
    struct Case
    {
        const char* file;
        plat::ProfileError error;
    } cases[] = {{"pipe.ini", plat::ProfileError::not_regular},
                 {"zero.ini", plat::ProfileError::not_regular},
                 {"big.ini", plat::ProfileError::too_large},
                 {"limit.ini", plat::ProfileError::none},
                 {"fine.ini", plat::ProfileError::none},
                 {"missing.ini", plat::ProfileError::none}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        plat::ProfileError e = plat::ProfileError::unreadable;
        const auto v = plat::profile_find("A", "key", c.file, &e);
        EXPECT_EQ(e, c.error);
        const bool readable = c.error == plat::ProfileError::none && fs::exists(c.file);
        EXPECT_EQ(v.has_value(), readable);
        e = plat::ProfileError::unreadable;
        EXPECT_EQ(plat::profile_keys("A", c.file, &e).size(), readable ? 1u : 0u);
        EXPECT_EQ(e, c.error);
        if (c.error != plat::ProfileError::none)
        {
            EXPECT_FALSE(plat::profile_write_string("A", "key", "2", c.file));
        }
    }
    EXPECT_EQ(fs::file_size("big.ini"), plat::k_profile_max_size + 1);
    EXPECT_TRUE(fs::is_fifo("pipe.ini"));
    EXPECT_STREQ(plat::profile_error_text(plat::ProfileError::too_large),
                 "is larger than 1048576 bytes");
}

TEST_F(ProfileTest, NumbersAreWrittenInTheCLocale)
{
    // Build a German locale here: the machine may have none installed.
    std::string locales = (dir_ / "locales").string();
    std::string cmd = "localedef -i de_DE -f UTF-8 " + locales + "/de_DE.UTF-8 >/dev/null 2>&1";
    std::filesystem::create_directories(locales);
    if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "localedef could not build de_DE";
    ::setenv("LOCPATH", locales.c_str(), 1);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE not loadable";
    char probe[32];
    std::snprintf(probe, sizeof probe, "%f", 0.5);
    std::string german = probe;
    std::string written = plat::format_c("%f,%f", 0.5, 12.75);
    bool ok = plat::profile_write_string("RACERS", "VAL0", written, "game.ini") &&
              plat::profile_write_int("RACERS", "COUNT", -123456, "game.ini");
    std::setlocale(LC_ALL, "C");
    ::unsetenv("LOCPATH");
    EXPECT_EQ(german, "0,500000"); // the locale is really in force
    ASSERT_TRUE(ok);
    EXPECT_EQ(read_file("game.ini"), "[RACERS]\nVAL0=0.500000,12.750000\nCOUNT=-123456\n");
}
} // namespace
