#include "platform/core/files.h"
#include "tests/common/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace
{
class FilesTest : public TempDirTest
{
  protected:
    static void touch(const std::string& p, const std::string& text = "x") { write_file(p, text); }
};

TEST_F(FilesTest, ResolvesEachComponentWithoutRegardToCase)
{
    fs::create_directories("Data/Tracks");
    touch("Data/Tracks/Etappe1.CMP");
    touch("game.ini");
    struct Case
    {
        const char* given;
        const char* expected;
    } cases[] = {
        {"game.ini", "game.ini"},
        {"GAME.INI", "game.ini"},
        {"data\\tracks\\ETAPPE1.cmp", "Data/Tracks/Etappe1.CMP"},
        {"./DATA/tracks/etappe1.cmp", "./Data/Tracks/Etappe1.CMP"},
        // New files keep their spelling; their existing parents are matched.
        {"DATA/tracks/New.txt", "Data/Tracks/New.txt"},
        {"data/Missing/a.txt", "Data/Missing/a.txt"},
        {"Nothing.ini", "Nothing.ini"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::resolve_path(c.given), c.expected) << c.given;
}

TEST_F(FilesTest, ExactSpellingWinsAndTiesTakeTheFirstInByteOrder)
{
    touch("game.ini", "lower");
    touch("GAME.INI", "upper");
    EXPECT_EQ(plat::resolve_path("game.ini"), "game.ini");
    EXPECT_EQ(plat::resolve_path("GAME.INI"), "GAME.INI");
    EXPECT_EQ(plat::resolve_path("Game.Ini"), "GAME.INI");
}

TEST_F(FilesTest, OpenFileReachesTheSameFileWhateverTheSpelling)
{
    std::FILE* f = plat::open_file("GAME.INI", "w");
    ASSERT_NE(f, nullptr);
    std::fputs("hello", f);
    std::fclose(f);
    f = plat::open_file("game.ini", "a");
    ASSERT_NE(f, nullptr);
    std::fputs(" world", f);
    std::fclose(f);
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
    std::ifstream in("GAME.INI");
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "hello world");
    EXPECT_TRUE(plat::file_exists("Game.ini"));
    EXPECT_FALSE(plat::file_exists("other.ini"));
}

// The log's way of writing: it must reach the file open_file would, keep
// what is there and create a missing file under the given spelling.
TEST_F(FilesTest, AppendingReachesTheResolvedFileAndCreatesAMissingOne)
{
    fs::create_directories("Logs");
    touch("Logs/DEBUG.TXT", "one\n");
    EXPECT_TRUE(plat::append_to_file("logs\\debug.txt", "two\n", 4));
    EXPECT_TRUE(plat::append_to_file("Logs/DEBUG.TXT", "three\n", 6));
    EXPECT_EQ(read_file("Logs/DEBUG.TXT"), "one\ntwo\nthree\n");
    EXPECT_TRUE(plat::append_to_file("LOGS/new.txt", "a", 1));
    EXPECT_EQ(read_file("Logs/new.txt"), "a");
    EXPECT_FALSE(plat::append_to_file("no/such/folder/x.txt", "a", 1));
}

// A FIFO would hold every open on it until its other end comes, a device
// never ends when read: both are refused at once, and nothing but a regular
// file is emptied by a "w" mode. Writes alone may go to a character device
// (a write to /dev/full fails at once).
TEST_F(FilesTest, OnlyRegularFilesOpenAndNothingWaitsOnAFifo)
{
    ASSERT_EQ(mkfifo("PIPE.INI", 0644), 0);
    fs::create_directories("folder");
    fs::create_symlink("/dev/zero", "zero.ini");
    for (const char* name : {"pipe.ini", "folder", "zero.ini"})
    {
        SCOPED_TRACE(name);
        EXPECT_TRUE(plat::is_irregular_file(name));
        const bool device = std::string(name) == "zero.ini";
        for (const char* mode : {"rb", "r+b", "wb", "w+b", "at+", "a"})
        {
            const bool writes_only = mode[0] != 'r' && !std::strchr(mode, '+');
            errno = 0;
            std::FILE* f = plat::open_file(name, mode);
            EXPECT_EQ(f != nullptr, device && writes_only) << mode;
            if (f)
                std::fclose(f);
            else
                EXPECT_EQ(errno, EINVAL) << mode;
        }
        EXPECT_EQ(plat::append_to_file(name, "x", 1), device);
        EXPECT_EQ(plat::open_regular(plat::resolve_path(name), O_RDONLY), -1);
    }
    EXPECT_TRUE(fs::is_fifo("PIPE.INI"));
    EXPECT_FALSE(plat::is_irregular_file("missing.ini"));
    // A regular file: "w" empties it, "r+" keeps it, the stream blocks as usual.
    touch("data.bin", "abcdef");
    EXPECT_FALSE(plat::is_irregular_file("DATA.BIN"));
    std::FILE* f = plat::open_file("DATA.BIN", "r+b");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(fcntl(fileno(f), F_GETFL) & O_NONBLOCK, 0);
    char c = 0;
    EXPECT_EQ(std::fread(&c, 1, 1, f), 1u);
    EXPECT_EQ(c, 'a');
    std::fclose(f);
    f = plat::open_file("data.bin", "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("xy", f);
    std::fclose(f);
    EXPECT_EQ(read_file("data.bin"), "xy");
}

TEST_F(FilesTest, CurrentDirectoryHasNoLengthLimit)
{
    // Deeper than the 279 characters a fixed buffer would hold.
    std::string deep;
    for (int i = 0; i < 40; ++i)
        deep += "folder_" + std::to_string(i) + "/";
    fs::create_directories(deep);
    fs::current_path(deep);
    std::string cwd = plat::current_directory();
    EXPECT_GT(cwd.size(), 279u);
    EXPECT_EQ(fs::path(cwd), fs::current_path());
}
} // namespace
