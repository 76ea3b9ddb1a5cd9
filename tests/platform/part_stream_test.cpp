/*
 * Checks stdio streams that each show one byte range of a shared file, with positions counted from
 * the range's own start. One test reads and seeks in two neighbouring parts, the other tries
 * ranges at and past the file's end.
 */
#include "platform/core/part_stream.h"
#include "tests/common/temp_dir.h"

#include <gtest/gtest.h>

namespace
{
class PartStreamTest : public TempDirTest
{
};

TEST_F(PartStreamTest, PartsReadAndSeekWithinTheirBounds)
{
    write_file("Data.Bin", "0123456789abcdef");
    auto file = plat::open_shared_file("data.bin");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->size(), 16);
    std::FILE* a = plat::open_part_stream(file, 4, 6);  // "456789"
    std::FILE* b = plat::open_part_stream(file, 10, 6); // "abcdef"
    ASSERT_TRUE(a && b);
    // Zero filled, so the six bytes read below end as a string for the comparison.
    char buf[16] = {};
    EXPECT_EQ(std::fread(buf, 1, 3, a), 3u);
    EXPECT_EQ(std::fgetc(b), 'a'); // each stream keeps its own position
    // Asks for ten bytes but gets the part's last three, although the file itself goes on with
    // "abcdef".
    EXPECT_EQ(std::fread(buf + 3, 1, 10, a), 3u);
    EXPECT_STREQ(buf, "456789");
    EXPECT_TRUE(std::feof(a));
    EXPECT_EQ(std::fseek(a, -2, SEEK_END), 0);
    // Two before the end of six is 4 within the part, byte 8 of the file.
    EXPECT_EQ(std::ftell(a), 4);
    EXPECT_EQ(std::fgetc(a), '8');
    EXPECT_NE(std::fseek(a, 7, SEEK_SET), 0); // past the part's end
    EXPECT_NE(std::fseek(a, -1, SEEK_SET), 0);
    std::int64_t start = 0, size = 0;
    EXPECT_TRUE(plat::part_stream_range(b, start, size));
    EXPECT_EQ(start, 10);
    EXPECT_EQ(size, 6);
    std::fclose(a);
    file.reset(); // the streams keep the file open
    EXPECT_EQ(std::fgetc(b), 'b');
    std::fclose(b);
    EXPECT_FALSE(plat::part_stream_range(b, start, size));
}

TEST_F(PartStreamTest, RefusesPartsOutsideTheFileAndMissingFiles)
{
    write_file("d.bin", "0123");
    auto file = plat::open_shared_file("d.bin");
    ASSERT_TRUE(file);
    EXPECT_EQ(plat::open_part_stream(file, 2, 3), nullptr);
    EXPECT_EQ(plat::open_part_stream(file, -1, 1), nullptr);
    // Even an empty part may not start past the end, while one starting exactly at size 4 opens
    // below.
    EXPECT_EQ(plat::open_part_stream(file, 5, 0), nullptr);
    std::FILE* empty = plat::open_part_stream(file, 4, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(std::fgetc(empty), EOF);
    std::fclose(empty);
    EXPECT_FALSE(plat::open_shared_file("none.bin"));
    EXPECT_FALSE(plat::open_shared_file(".")); // a folder is no data file
}
} // namespace
