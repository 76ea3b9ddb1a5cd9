/*
 * Checks that a member of a two-file archive reads, seeks and closes as if it were a file of its
 * own. The fixture writes a fresh index and data file into a temporary directory; a test opens
 * them with init_fileio and works on the streams that rc_fopen returns. The open archive is state
 * shared by these calls, so exit_fileio has to end one before another can be opened. Names that
 * match no member are looked for as loose files.
 */
#include "libraries/dxdraw/fileio.h"
#include "tests/common/death.h"
#include "tests/common/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

namespace
{
struct Member
{
    std::string name;
    std::string data;
};

// Writes an index and a data file in the archive format.
void write_archive(const std::vector<Member>& members, const char* ind = "Res.ind",
                   const char* img = "Res.img")
{
    // The index holds no lengths, only where a member starts in the data file, so a reader has to
    // take a member's end from the next offset, and the last one's from the size of the data file.
    std::string index, data;
    // Numbers go in low byte first, whatever the host's byte order: a count of 3 becomes the bytes
    // 3, 0.
    auto le = [&](std::uint32_t v, int n)
    {
        for (int i = 0; i < n; ++i)
            index += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    le(static_cast<std::uint32_t>(members.size()), 2);
    for (const Member& m : members)
    {
        std::string name = m.name;
        // Pads a short name with zero bytes and cuts a long one, so a name that fills the field
        // has no ending zero.
        name.resize(RC_NAME_LENGTH, '\0');
        index += name;
        // The offset is the data size before this member is added: sizes of 1000, 2000 and 500
        // give 0, 1000 and 3000.
        le(static_cast<std::uint32_t>(data.size()), 4);
        data += m.data;
    }
    write_file(ind, index);
    write_file(img, data);
}

// Repeats seven characters from first on. The fixture's members start at 'a', 'A' and '0', so they
// share no character and data read from the wrong member shows.
std::string pattern(char first, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += static_cast<char>(first + i % 7);
    return s;
}

std::string read_all(std::FILE* f)
{
    std::string s;
    char buf[333];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        s.append(buf, n);
    return s;
}

class FileIoTest : public TempDirTest
{
  protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        members_ = {{"ROAD.PCX", pattern('a', 1000)},
                    {"sky.pcx", pattern('A', 2000)},
                    {"font.fnt", pattern('0', 500)}};
        write_archive(members_);
    }
    void TearDown() override
    {
        // Must also work when the test opened no archive or has closed it already, as some tests
        // here do.
        exit_fileio();
        TempDirTest::TearDown();
    }
    std::vector<Member> members_;
};

TEST_F(FileIoTest, MembersReadLikeWholeFiles)
{
    ASSERT_EQ(init_fileio("res.IND", "RES.img"), 0);
    EXPECT_EQ(init_fileio("res.ind", "res.img"), 0); // a second call only warns
    for (const char* name : {"road.pcx", "SKY.PCX", "Font.Fnt"})
    {
        std::FILE* f = rc_fopen(name);
        ASSERT_NE(f, nullptr) << name;
        std::string expected;
        for (const Member& m : members_)
            if (strcasecmp(m.name.c_str(), name) == 0) expected = m.data;
        // Reading stops at the member's end, not the archive's.
        EXPECT_EQ(read_all(f), expected) << name;
        EXPECT_TRUE(std::feof(f));
        EXPECT_EQ(std::ftell(f), static_cast<long>(expected.size()));
        rc_fclose(f);
    }
    EXPECT_EQ(rc_file_exists("SKY.pcx"), 1);
    EXPECT_EQ(rc_file_exists("nothing.pcx"), 0);
    EXPECT_EQ(rc_fopen("nothing.pcx"), nullptr);
}

TEST_F(FileIoTest, SeeksCountFromTheMember)
{
    init_fileio("Res.ind", "Res.img");
    std::FILE* f = rc_fopen("sky.pcx");
    ASSERT_NE(f, nullptr);
    // 2000 - 768 is 1232 in the member and 2232 in the data file. The byte there is 'A'; a seek to
    // 1232 of the data file would give 'B'.
    ASSERT_EQ(rc_fseek(f, -768, SEEK_END), 0);
    EXPECT_EQ(std::ftell(f), 2000 - 768);
    EXPECT_EQ(static_cast<char>(std::fgetc(f)), members_[1].data[2000 - 768]);
    ASSERT_EQ(rc_fseek(f, 10, SEEK_SET), 0);
    ASSERT_EQ(rc_fseek(f, 5, SEEK_CUR), 0);
    EXPECT_EQ(std::ftell(f), 15);
    EXPECT_EQ(rc_fseek(f, 0, SEEK_END), 0);
    EXPECT_EQ(std::fgetc(f), EOF);
    rc_fclose(f);
}

TEST_F(FileIoTest, StreamsShareTheDataFileAndSurviveClosesAndExit)
{
    init_fileio("Res.ind", "Res.img");
    std::FILE* a = rc_fopen("ROAD.PCX");
    std::FILE* b = rc_fopen("font.fnt");
    ASSERT_TRUE(a && b);
    char ca[4] = {}, cb[4] = {};
    // Reads of a and c alternate over one data file, so a stream has to keep its own position for
    // the later reads to go on at byte 3.
    std::fread(ca, 1, 3, a);
    rc_fclose(b); // closing one member leaves the shared data file open
    std::FILE* c = rc_fopen("sky.pcx");
    ASSERT_NE(c, nullptr);
    std::fread(cb, 1, 3, c);
    EXPECT_EQ(std::string(ca), members_[0].data.substr(0, 3));
    EXPECT_EQ(std::string(cb), members_[1].data.substr(0, 3));
    EXPECT_EQ(read_all(a), members_[0].data.substr(3));
    exit_fileio();
    EXPECT_EQ(read_all(c), members_[1].data.substr(3)); // still readable after the archive closed
    rc_fclose(a);
    rc_fclose(c);
}

TEST_F(FileIoTest, LooseFilesWhenNoMemberMatches)
{
    write_file("Loose.Dat", "loose");
    // The first pass runs with no archive open, the second with one that lacks the name; both must
    // reach the file on disk.
    for (bool open : {false, true})
    {
        if (open) init_fileio("Res.ind", "Res.img");
        std::FILE* f = rc_fopen("LOOSE.DAT");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(rc_fseek(f, 2, SEEK_SET), 0);
        EXPECT_EQ(read_all(f), "ose");
        rc_fclose(f);
        EXPECT_EQ(rc_file_exists("loose.dat"), 1);
    }
}

// A question answers no for a name that is no file to read: missing, a
// FIFO, a folder or a device in its place.
TEST_F(FileIoTest, FileExistsAnswersNoForWhatIsNoRegularFile)
{
    // Opening a FIFO for reading normally waits for a writer, so an existence check that simply
    // opened the name would hang here.
    ASSERT_EQ(mkfifo("pipe.wav", 0644), 0);
    std::filesystem::create_directory("folder.wav");
    for (const char* name : {"missing.wav", "pipe.wav", "folder.wav", "/dev/zero"})
        EXPECT_EQ(rc_file_exists(name), 0) << name;
}

TEST_F(FileIoTest, BadSeeksAndBadArchivesAreFatal)
{
    init_fileio("Res.ind", "Res.img");
    std::FILE* f = rc_fopen("sky.pcx");
    ASSERT_NE(f, nullptr);
    // sky.pcx covers bytes 1000 to 3000 of the data file and f stays at 0, so the offsets go just
    // one byte past either end. Origin 7 is none of the three known ones.
    struct Case
    {
        long offset;
        int origin;
        const char* text;
    } seeks[] = {
        {2001, SEEK_SET, "fseeking past end or begin of file!"},
        {-1, SEEK_SET, "fseeking past end or begin of file!"},
        {1, SEEK_END, "fseeking past end file! (1000,3000,1)"},
        {-2001, SEEK_END, "fseeking past end or begin of file!"},
        {-1, SEEK_CUR, "fseeking past end or begin of file!"},
        {2001, SEEK_CUR, "fseeking past end or begin of file!"},
        {0, 7, "illegal fseek cmd."},
    };
    for (const Case& c : seeks)
        EXPECT_FATAL(rc_fseek(f, c.offset, c.origin), c.text) << c.offset << "/" << c.origin;
    EXPECT_FATAL(rc_fseek(nullptr, 0, SEEK_SET), "null ptr assignment !");
    EXPECT_FATAL(rc_fclose(nullptr), "null ptr assignment !");
    rc_fclose(f);
    // While an archive is open init_fileio only warns, so the failures below need it closed.
    exit_fileio();

    EXPECT_FATAL(init_fileio("none.ind", "Res.img"), "could not open <none.ind>");
    EXPECT_FATAL(init_fileio("Res.ind", "none.img"), "could not open <none.img>");
    // A member count of zero is refused like a file that cannot be opened. The explicit length
    // keeps the zero bytes in the string.
    write_file("empty.ind", std::string("\0\0", 2));
    EXPECT_FATAL(init_fileio("empty.ind", "Res.img"), "could not open <empty.ind>");
    write_file("short.ind", std::string("\2\0ROAD.PCX", 10));
    EXPECT_FATAL(init_fileio("short.ind", "Res.img"), "error while reading file list");
    write_archive({{"A.PCX", "a"}, {std::string(20, 'N'), "b"}}, "long.ind", "long.img");
    EXPECT_FATAL(init_fileio("long.ind", "long.img"), "member name of 20 characters or more");
    // The offsets are 0 and 3, so cutting the data file to 2 bytes puts only the second one out of
    // range.
    write_archive({{"A.PCX", "abc"}, {"B.PCX", "d"}}, "big.ind", "big.img");
    write_file("big.img", "ab"); // the second member would start past the data file
    EXPECT_FATAL(init_fileio("big.ind", "big.img"), "member offsets out of order in <big.img>");
}

TEST_F(FileIoTest, FindDataFileLooksInTheCurrentDirectoryThenTheRoot)
{
    write_file("Here.PCX", "x");
    char out[DATA_PATH_MAX];
    // Both kinds of slash end the folder part, and the result has the caller's spelling, not that
    // of the file on disk.
    EXPECT_STREQ(find_data_file(out, "c:\\game\\data\\here.pcx"), "here.pcx");
    EXPECT_STREQ(find_data_file(out, "maps/here.pcx"), "here.pcx");
    // Only the base name is tested here, not the folder given.
    std::filesystem::create_directory("maps");
    write_file("maps/away.pcx", "x");
    EXPECT_EQ(std::string(find_data_file(out, "maps/away.pcx")),
              std::string(data_file_root()) + "away.pcx");
    EXPECT_EQ(std::string(data_file_root()).back(), '/');
    std::string huge(300, 'n');
    EXPECT_FATAL(find_data_file(out, huge.c_str()), "data file path too long");
}
} // namespace
