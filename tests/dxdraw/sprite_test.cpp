/*
 * Small image archives are written to disk and then opened, loaded, locked and freed through the
 * sprite library, and the results are compared with known pixels, return codes and fatal messages.
 * The archive tests share a fixture that writes a data file and an index. Opening the data file
 * sizes the global image table, which has to happen before images are loaded by list. Pixel
 * conversion mode is global too, so tests that change it put it back. The last test needs no files
 * and checks how animation frames become a list of image numbers.
 */
#include "image_support.h"
#include "libraries/dxdraw/sprite.h"

#include <gtest/gtest.h>

using namespace image_support;

namespace
{
// The pixels are written as they stand and never checked against w and h, which lets a test build
// short, oversized or empty records.
struct Record
{
    int w, h, hot_x, hot_y;
    Bytes pixels;
};

// Data file and index of `records`; the index entry of `bad_entry` points
// past the end of the data file.
void write_archive(const std::vector<Record>& records, std::string* data_path,
                   std::string* index_path, int bad_entry = -1)
{
    Bytes data, index;
    // Both headers hold the highest image number, not the count: four records store 3.
    put16(data, static_cast<int>(records.size()) - 1);
    put16(index, static_cast<int>(records.size()) - 1);
    for (size_t n = 0; n < records.size(); ++n)
    {
        // The offset is the data size before this record is appended, so it points at the record's
        // own header. Image 0 gets no entry, hence a bad_entry of 0 changes nothing, and the
        // default -1 matches no record.
        if (n > 0)
            put32(index,
                  static_cast<int>(n) == bad_entry ? 1 << 20 : static_cast<int>(data.size()));
        const Record& r = records[n];
        put16(data, r.w);
        put16(data, r.h);
        put16(data, r.hot_x);
        put16(data, r.hot_y);
        data.insert(data.end(), r.pixels.begin(), r.pixels.end());
    }
    *data_path = write_file("t.img", data);
    *index_path = write_file("t.ind", index);
}

// The values are distinct so that a misplaced read shows up. Image 3 adds a negative hot spot and
// the pixel value 255, which is expected to become the colour key.
const std::vector<Record> k_records = {
    {2, 1, 0, 0, {1, 2}},
    {3, 2, 1, 1, {10, 11, 12, 13, 14, 15}},
    {1, 1, 0, 0, {3}},
    {2, 2, -4, 5, {255, 7, 8, 9}},
};

class ImageArchive : public ImageTest
{
  protected:
    // Entry 2 is broken for every test of the fixture until the test writes its own archive.
    void SetUp() override { write_archive(k_records, &data, &index, 2); }
    std::string data, index;
};

std::uint16_t image_pixel(int image, int x, int y)
{
    int pitch = 0;
    void* rows = lock_mem_image(image, &pitch);
    // The pixel is copied while the image is locked, since the row pointer is only meant for use
    // between lock and unlock.
    const std::uint16_t p = pixel16(rows, pitch, x, y);
    unlock_mem_image(image);
    return p;
}
} // namespace

TEST_F(ImageArchive, OpenSizesTheTableAndLoadsListedImagesThroughTheIndex)
{
    ASSERT_EQ(open_image_archive(data.c_str(), MEMIMG_SURFACE_IMAGE), 0);
    EXPECT_EQ(maxmemimages, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(mem_image[i].allocated, 0);

    // Image 2's index entry is broken: loading 1 and 3 must not read it.
    const int list[] = {1, 3, -1};
    ASSERT_EQ(load_archive_images(data.c_str(), index.c_str(), list), 0);
    EXPECT_EQ(mem_image[2].allocated, 0);
    EXPECT_EQ(mem_image[1].mem_xsize, 3);
    EXPECT_EQ(mem_image[1].mem_ysize, 2);
    EXPECT_EQ(mem_image[3].hot_x, -4);
    EXPECT_EQ(mem_image[3].hot_y, 5);
    // Column 2 of row 1 in a 3-wide image is byte 1 * 3 + 2 = 5, whose value is 15.
    EXPECT_EQ(image_pixel(1, 2, 1), convert_color(15, 8));
    EXPECT_EQ(image_pixel(3, 0, 0), get_xvga_key_pixel());
    ASSERT_TRUE(mem_image[3].surface->has_color_key());
    EXPECT_EQ(mem_image[3].surface->color_key().low, get_xvga_key_pixel());

    // Image 0 lies right after the data file's header.
    const int first[] = {0, -1};
    ASSERT_EQ(load_archive_images(data.c_str(), index.c_str(), first), 0);
    EXPECT_EQ(image_pixel(0, 1, 0), convert_color(2, 8));

    const int broken[] = {2, -1};
    // The broken entry holds 1 << 20, far past the end of this small file, so the read fails with
    // 1001 rather than the 1000 of a file that can't be opened.
    EXPECT_EQ(load_archive_images(data.c_str(), index.c_str(), broken), 1001);

    const int all[] = {0, 1, 3, -1};
    free_image_list(all);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(mem_image[i].allocated, 0);
    // A list holding just its end mark must be accepted and free nothing.
    const int none[] = {-1};
    free_image_list(none);
}

TEST_F(ImageArchive, OpeningWithBitZeroLoadsEveryImage)
{
    // Opening is given no index path, so the broken entry can't matter here and image 2 loads too.
    ASSERT_EQ(open_image_archive(data.c_str(), MEMIMG_SURFACE_IMAGE | IMGARC_LOAD_ALL), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(mem_image[i].allocated, 1) << i;
    EXPECT_EQ(image_pixel(2, 0, 0), convert_color(3, 8));
    EXPECT_EQ(mem_images_present, 1);
    free_all_mem_images();
}

TEST_F(ImageArchive, MemoryImagesHoldTheConvertedPixels)
{
    // On a 16-bit screen a memory image holds two bytes per pixel, and its
    // pitch says so.
    ASSERT_EQ(open_image_archive(data.c_str(), MEMIMG_MEMORY_IMAGE), 0);
    const int list[] = {1, -1};
    ASSERT_EQ(load_archive_images(data.c_str(), index.c_str(), list), 0);
    int pitch = 0;
    const void* rows = lock_mem_image(1, &pitch);
    // Three pixels of two bytes each, with no padding at the row's end.
    EXPECT_EQ(pitch, 6);
    EXPECT_EQ(pixel16(rows, pitch, 0, 0), convert_color(10, 8));
    EXPECT_EQ(pixel16(rows, pitch, 2, 1), convert_color(15, 8));
    unlock_mem_image(1);
    free_all_mem_images();
}

TEST_F(ImageArchive, ConversionWiderThanTheScreenIsFatalNotWrittenPastTheRows)
{
    // Three bytes per pixel do not fit the 16-bit surfaces of this screen.
    set_pixel_conversion(PIXCONV_8_TO_24);
    // The exit happens in a child process, so the mode set above is still active in this one and
    // has to be restored afterwards.
    EXPECT_EXIT(open_image_archive(data.c_str(), MEMIMG_SURFACE_IMAGE | IMGARC_LOAD_ALL),
                testing::ExitedWithCode(1), "pixel conversion 2 does not fit a 16-bit surface");
    set_pixel_conversion(PIXCONV_8_TO_16);
}

TEST_F(ImageArchive, MissingAndShortFilesGiveTheirCodes)
{
    const std::string missing = temp_path("missing.img");
    EXPECT_EQ(open_image_archive(missing.c_str(), MEMIMG_SURFACE_IMAGE), 1000);
    // The table must exist before the list loads below, so that the missing file is what fails.
    ASSERT_EQ(open_image_archive(data.c_str(), MEMIMG_SURFACE_IMAGE), 0);
    const int list[] = {1, -1};
    EXPECT_EQ(load_archive_images(missing.c_str(), index.c_str(), list), 1000);
    EXPECT_EQ(load_archive_images(data.c_str(), missing.c_str(), list), 1000);

    std::vector<Record> short_records = k_records;
    // The last image keeps 3 of its 4 pixel bytes, so the failure comes after three good records.
    short_records[3].pixels.pop_back();
    write_archive(short_records, &data, &index);
    EXPECT_EQ(open_image_archive(data.c_str(), MEMIMG_SURFACE_IMAGE | IMGARC_LOAD_ALL), 1001);
    EXPECT_EQ(mem_images_present, 0);
    free_all_mem_images();

    // A record claiming 32767 x 32767 pixels (4 GB of surface) with three
    // bytes behind it is a read error before anything is sized from it.
    std::vector<Record> huge = k_records;
    huge[1] = {32767, 32767, 0, 0, {1, 2, 3}};
    write_archive(huge, &data, &index);
    for (int type : {MEMIMG_SURFACE_IMAGE, MEMIMG_MEMORY_IMAGE})
    {
        EXPECT_EQ(open_image_archive(data.c_str(), type | IMGARC_LOAD_ALL), 1001) << type;
        EXPECT_EQ(mem_image[1].allocated, 0) << type;
        // Opening again without loading lets the same record be reached through the index, whose
        // entries are all valid this time.
        ASSERT_EQ(open_image_archive(data.c_str(), type), 0);
        EXPECT_EQ(load_archive_images(data.c_str(), index.c_str(), list), 1001) << type;
        EXPECT_EQ(mem_image[1].allocated, 0) << type;
        free_all_mem_images();
    }
}

TEST_F(ImageArchive, TwentyFourBitDataIsReadRedFirst)
{
    // In conversion mode 4 a pixel is three bytes: red, green, blue.
    write_archive({{2, 1, 0, 0, {0x10, 0x80, 0xF8, 0, 0, 0}}}, &data, &index);
    set_pixel_conversion(PIXCONV_24_TO_16);
    const int result = open_image_archive(data.c_str(), MEMIMG_SURFACE_IMAGE | IMGARC_LOAD_ALL);
    // Everything is collected before the first assertion, because a failing ASSERT leaves the test
    // and would skip restoring the mode.
    const std::uint16_t first = image_pixel(0, 0, 0), second = image_pixel(0, 1, 0);
    // Red sits in the low byte of the 24-bit value: file bytes 10, 80, F8 make 0xF88010.
    const std::uint32_t want = convert_color(0xF88010, 24), transparent = convert_color(0, 24);
    set_pixel_conversion(PIXCONV_8_TO_16);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(first, want);
    EXPECT_EQ(second, transparent);
    free_all_mem_images();
}

TEST_F(ImageArchive, BadIndexesAndSizesAreFatal)
{
    ASSERT_EQ(open_image_archive(data.c_str(), MEMIMG_SURFACE_IMAGE), 0);
    EXPECT_EXIT(alloc_mem_image(7), testing::ExitedWithCode(1),
                "index out of mem_image array failure 7");
    const int outside[] = {9, -1}; // not in the table, nor in its index
    EXPECT_EXIT(load_archive_images(data.c_str(), index.c_str(), outside),
                testing::ExitedWithCode(1), "index out of mem_image array failure 9");
    int pitch = 0;
    // Index 1 is within the four-entry table, but nothing has been loaded into it.
    EXPECT_EXIT(lock_mem_image(1, &pitch), testing::ExitedWithCode(1),
                "locking unallocated mem image 1");
    EXPECT_EXIT(alloc_mem_images(3, 5), testing::ExitedWithCode(1),
                "alloc_mem_images : unkown alloc type 5");

    std::vector<Record> zero = k_records;
    // Zero width times height 2 needs no pixel bytes, so the record is complete and only its size
    // is wrong.
    zero[1] = {0, 2, 0, 0, {}};
    write_archive(zero, &data, &index);
    const int list[] = {1, -1};
    EXPECT_EXIT(load_archive_images(data.c_str(), index.c_str(), list), testing::ExitedWithCode(1),
                "illegal mem_xsize \\( 1 \\) = 0");
}

TEST(NeededImages, TakeEachImageOnceAndStayEnded)
{
    // The second number of a frame is its image. Animations 0, 0 and 1 name 5, 6, 5, 6, 6, 7,
    // which leaves 5, 6, 7 and the end mark.
    t_xvga_frame a[] = {{2, 5}, {2, 6}};
    t_xvga_frame b[] = {{2, 6}, {2, 7}};
    // The entry with -1 ends the table and isn't counted.
    const t_xvga_anim table[] = {{2, 1, a}, {2, 1, b}, {-1, 0, nullptr}};
    ASSERT_EQ(init_animations(table), 0);
    EXPECT_EQ(xvga_anim_count, 2);

    clear_needed_images();
    const int list[] = {0, 0, 1, -1};
    add_needed_images(xvga_anims, list);
    EXPECT_EQ(nr_needed_images, 3);
    EXPECT_EQ(needed_images[0], 5);
    EXPECT_EQ(needed_images[2], 7);
    EXPECT_EQ(needed_images[3], -1);

    // A list that would outgrow the table keeps its first 10000 and its end mark.
    std::vector<t_xvga_frame> many(MAX_NEEDED_IMAGES + 5);
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = {2, static_cast<int>(i)};
    // Every frame names a different image, so the limit alone, not the dropping of repeats, cuts
    // the list. The table needs no end entry here because the list picks only animation 0.
    const t_xvga_anim big[] = {{static_cast<int>(many.size()), 1, many.data()}};
    const int only[] = {0, -1};
    clear_needed_images();
    add_needed_images(big, only);
    EXPECT_EQ(nr_needed_images, MAX_NEEDED_IMAGES);
    // The end mark sits one past the last allowed image, so the array needs room for
    // MAX_NEEDED_IMAGES + 1 entries.
    EXPECT_EQ(needed_images[MAX_NEEDED_IMAGES], -1);
}
