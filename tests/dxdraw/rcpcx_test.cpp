/*
 * Checks the PCX row coder by itself and then the picture loaders on a 16-bit screen. The row
 * tests send bytes through temporary streams and compare the decoder and the writer with fixed
 * data before a round trip joins the two. The loader tests build whole files with write_pcx(),
 * which uses the library's own row writer, so they rest on the row tests. Loaded pixels are
 * compared with convert_color() of picture_index(), whose formula must stay the same as the one in
 * write_pcx().
 */
#include "libraries/dxdraw/rcpcx.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace
{
using Bytes = std::vector<unsigned char>;

// The stream is handed over at its start and the caller must close it, which also deletes the
// temporary file.
std::FILE* stream_of(const Bytes& bytes)
{
    std::FILE* f = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::rewind(f);
    return f;
}

// Encodes `count` rows that start `pitch` bytes apart. The stream position after writing is the
// encoded length, so it is taken before the rewind and sizes the result.
Bytes encode(const Bytes& rows, int width, int count, int pitch)
{
    std::FILE* f = std::tmpfile();
    write_pcx_lines(f, rows.data(), width, count, pitch);
    Bytes out(static_cast<size_t>(std::ftell(f)));
    std::rewind(f);
    EXPECT_EQ(std::fread(out.data(), 1, out.size(), f), out.size());
    std::fclose(f);
    return out;
}
} // namespace

TEST(PcxRow, DecodesRunsAndLiterals)
{
    struct Case
    {
        Bytes data;
        int bytes_per_line;
        // Bytes kept in the row. The decoder still reads all of bytes_per_line, so padding at the
        // end of a line is consumed without being stored.
        int store;
        Bytes row;
        int next; // the byte the stream holds after the row, -1 at its end
    };
    // A byte with both top bits set holds a count in its low six bits: 0xC3 0x10 gives three times
    // 0x10, while 0x05 stands for itself. In the last case 0xC1 0xD0 is a single 0xD0, and 0x08 is
    // read but not stored.
    const Case cases[] = {
        {{0xC3, 0x10, 0x05}, 4, 4, {0x10, 0x10, 0x10, 0x05}, -1},
        {{0xC0, 0x77, 0x05, 0x06}, 2, 2, {0x05, 0x06}, -1},   // a count of 0 gives nothing
        {{0xC5, 0xAA, 0x01}, 3, 3, {0xAA, 0xAA, 0xAA}, 0x01}, // a run past the row end is dropped
        {{0xC1, 0xD0, 0x07, 0x08}, 3, 2, {0xD0, 0x07, 0xEE}, -1}, // past `store` nothing is written
    };
    for (const Case& c : cases)
    {
        std::FILE* f = stream_of(c.data);
        // The filler 0xEE shows a write past `store`, since it must survive there.
        Bytes row(c.row.size(), 0xEE);
        EXPECT_EQ(decode_pcx_row(f, row.data(), c.bytes_per_line, c.store), 0);
        EXPECT_EQ(row, c.row);
        // The next row is read from here, so the position counts as much as the pixels. The run of
        // five 0xAA fills a row of three, and the other two are not carried over.
        EXPECT_EQ(std::fgetc(f), c.next);
        std::fclose(f);
    }
}

TEST(PcxRow, DataEndingEarlyIsAReadError)
{
    // The first data stops between two plain bytes, the second after a count whose value byte is
    // absent; both must give 1001.
    for (const Bytes& data : {Bytes{0x01, 0x02}, Bytes{0x01, 0xC4}})
    {
        std::FILE* f = stream_of(data);
        Bytes row(4, 0);
        EXPECT_EQ(decode_pcx_row(f, row.data(), 4, 4), 1001);
        std::fclose(f);
    }
}

TEST(PcxWriter, EncodesRunsOfHighBytesOnly)
{
    struct Case
    {
        Bytes row;
        Bytes encoded;
    };
    // A byte of 0xC0 or more would be read as a count, so even a single 0xD0 needs the prefix
    // 0xC1. The last byte of a run gets a pair of its own: three 0xC8 become two and one. Six bits
    // count to 63 at most, so seventy 0xFF become 63 + 6 + 1.
    const Case cases[] = {
        {{0x05, 0xC8, 0xC8, 0xC8, 0x07}, {0x05, 0xC2, 0xC8, 0xC1, 0xC8, 0x07}},
        {{0xD0}, {0xC1, 0xD0}},
        {{0x10, 0x10, 0x10}, {0x10, 0x10, 0x10}}, // bytes below 0xC0 are never run-encoded
        {Bytes(70, 0xFF), {0xFF, 0xFF, 0xC6, 0xFF, 0xC1, 0xFF}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(encode(c.row, static_cast<int>(c.row.size()), 1, static_cast<int>(c.row.size())),
                  c.encoded);
}

TEST(PcxWriter, RoundTripsThroughTheDecoder)
{
    // Rows of 76 bytes per line for a picture 75 wide, in memory 80 apart:
    // high bytes, a run of 70 and a pad byte past the width.
    const int width = 75, bpl = 76, pitch = 80, count = 3;
    // The filler 0x33 stays in the four bytes between the end of a line and the next row, which
    // the writer must skip.
    Bytes rows(pitch * count, 0x33);
    for (int x = 0; x < bpl; ++x)
    {
        // The values run from 0xB8 to 0xC7, on both sides of the limit 0xC0, so plain and prefixed
        // bytes take turns.
        rows[x] = static_cast<unsigned char>(0xB8 + x % 16); // literals and single high bytes
        rows[pitch + x] = x < 70 ? 0xC0 : static_cast<unsigned char>(x); // a run of 70
        rows[2 * pitch + x] = static_cast<unsigned char>(x * 7);
    }
    std::FILE* f = stream_of(encode(rows, bpl, count, pitch));
    for (int r = 0; r < count; ++r)
    {
        Bytes row(width, 0);
        // Storing 75 of the 76 bytes drops the pad byte but still reads it; otherwise the second
        // row would start one byte early.
        ASSERT_EQ(decode_pcx_row(f, row.data(), bpl, width), 0);
        EXPECT_EQ(row, Bytes(rows.begin() + r * pitch, rows.begin() + r * pitch + width))
            << "row " << r;
    }
    EXPECT_EQ(std::fgetc(f), EOF);
    std::fclose(f);
}

// The loaders, on the library's 640 x 480 x 16 screen.
#include "image_support.h"
#include "libraries/dxdraw/surface.h"

namespace
{
// A PCX of w x h with `bpl` bytes per line, pixels (x * 37 + y * 11) & 0xFF
// (so bytes of 0xC0 and more appear), and the test palette with `black`
// set to black.
std::string write_pcx(const std::string& name, int w, int h, int bpl, int version, int black = -1)
{
    using namespace image_support;
    Bytes file(128, 0);
    file[0] = 10;
    file[1] = static_cast<unsigned char>(version);
    file[2] = 1;
    file[3] = 8;
    Bytes fields;
    // The corners are inclusive, so a width of 75 is stored as 74. The four 16-bit values fill
    // bytes 4 to 11 of the header.
    for (int v : {0, 0, w - 1, h - 1})
        put16(fields, v);
    std::copy(fields.begin(), fields.end(), file.begin() + 4);
    file[65] = 1;
    file[66] = static_cast<unsigned char>(bpl);
    file[67] = static_cast<unsigned char>(bpl >> 8);
    // Bytes past the width hold 0x55, so a loader that ignores bytes per line would bring them
    // into the picture.
    Bytes rows(static_cast<size_t>(bpl) * h, 0x55);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            rows[static_cast<size_t>(y) * bpl + x] =
                static_cast<unsigned char>((x * 37 + y * 11) & 0xFF);
    std::FILE* f = std::tmpfile();
    write_pcx_lines(f, rows.data(), bpl, h, bpl);
    Bytes data(static_cast<size_t>(std::ftell(f)));
    std::rewind(f);
    EXPECT_EQ(std::fread(data.data(), 1, data.size(), f), data.size());
    std::fclose(f);
    file.insert(file.end(), data.begin(), data.end());
    // The byte 12 announces the palette, which follows as 256 * 3 = 768 bytes at the very end of
    // the file.
    file.push_back(12);
    for (int i = 0; i < 256; ++i)
    {
        // The default of -1 for `black` matches no index, so the test palette is then written
        // unchanged.
        const plat::PaletteEntry e = i == black ? plat::PaletteEntry{} : test_colour(i);
        file.insert(file.end(), {e.red, e.green, e.blue});
    }
    return write_file(name, file);
}

// Pixel (3, 1) has index 3 * 37 + 11 = 122; larger sums wrap at 256.
unsigned char picture_index(int x, int y)
{
    return static_cast<unsigned char>((x * 37 + y * 11) & 0xFF);
}

class PcxLoad : public image_support::ImageTest
{
  protected:
    // The palette is global and a focus load can replace it, so it is put back after each test.
    void TearDown() override { image_support::reset_palette(); }
};
} // namespace

TEST_F(PcxLoad, SurfaceHoldsTheConvertedPicture)
{
    const std::string name = write_pcx("pic.pcx", 75, 4, 76, 5);
    int w = 0, h = 0;
    ASSERT_EQ(get_pcx_size(name.c_str(), &w, &h), 0);
    EXPECT_EQ(w, 75);
    EXPECT_EQ(h, 4);
    plat::Surface* s = load_pcx_surface(name.c_str(), &w, &h);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->width(), 75);
    int pitch = 0;
    // Pixels are read only between lock and unlock, using the pitch the lock returns and not the
    // width.
    void* rows = lock_surface(s, &pitch);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 75; ++x)
        {
            ASSERT_EQ(image_support::pixel16(rows, pitch, x, y),
                      convert_color(picture_index(x, y), 8))
                << x << "," << y;
        }
    unlock_surface(s, rows);
    s->release();
    EXPECT_EQ(load_pcx_surface("missing.pcx", &w, &h), nullptr);
}

TEST_F(PcxLoad, FocusLoadReadsTheKeyedPaletteWhenAsked)
{
    const std::string name = write_pcx("pal.pcx", 16, 2, 16, 5, 7);
    // With 0 the palette is read as stored. The focus load further down changes it: the key index
    // becomes black, and other black entries become red 1 so that they do not look transparent.
    ASSERT_EQ(load_pcx_palette(name.c_str(), 0), 0);
    EXPECT_EQ(xvga_palette_entries[7].red, 0); // read as it stands
    EXPECT_EQ(xvga_palette_entries[254].red, 254);

    // White everywhere first, so that a pixel written to the right of the 16 columns of the
    // picture would show.
    clear_focus(FOCUS_BUFFER_SCREEN, 0xFFFF);
    ASSERT_EQ(load_pcx_to_focus(FOCUS_BUFFER_SCREEN, name.c_str(), PCX_DRAW | PCX_READ_PALETTE), 0);
    const plat::PaletteEntry& k = xvga_palette_entries[PCX_KEY_INDEX];
    EXPECT_EQ(k.red + k.green + k.blue, 0);
    EXPECT_EQ(xvga_palette_entries[7].red, 1); // a black entry is moved off black
    EXPECT_EQ(xvga_palette_entries[7].green, 0);
    int pitch = 0;
    void* rows = lock_surface(xvga_buffer_screen, &pitch);
    // The load has replaced the palette, so the expected pixel must be worked out after it.
    EXPECT_EQ(image_support::pixel16(rows, pitch, 3, 1), convert_color(picture_index(3, 1), 8));
    EXPECT_EQ(image_support::pixel16(rows, pitch, 16, 1),
              0xFFFF); // right of the picture: untouched
    unlock_surface(xvga_buffer_screen, rows);
    // A file that cannot be opened gives 1000, unlike the 1001 for data that ends early.
    EXPECT_EQ(load_pcx_to_focus(FOCUS_BUFFER_SCREEN, "missing.pcx", PCX_DRAW), 1000);
}

TEST_F(PcxLoad, TextureLoadPutsTheScreenFormatBack)
{
    const std::string name = write_pcx("tex.pcx", 8, 8, 8, 5);
    int w = 0, h = 0;
    plat::Surface* s =
        load_pcx_texture(name.c_str(), &w, &h, plat::DDSCAPS_TEXTURE, plat::format_argb4444());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->format().a_mask, plat::format_argb4444().a_mask);
    // Loading converts to the texture's format, but the global format must be the screen's again
    // afterwards, or later drawing would convert to ARGB 4444.
    EXPECT_EQ(static_cast<std::uint32_t>(xvga_pixel_format.masks[PF_RED]),
              xvga_screen->format().r_mask);
    s->release();
}

TEST_F(PcxLoad, OtherVersionsAreRefused)
{
    const std::string name = write_pcx("v3.pcx", 4, 4, 4, 3);
    int w = 0, h = 0;
    // A wrong version ends the program, whereas a missing file only returns null or 1000.
    EXPECT_EXIT(load_pcx_surface(name.c_str(), &w, &h), testing::ExitedWithCode(1),
                "v3.pcx is not a version 5 PCX picture \\(manufacturer 10, version 3\\)");
    EXPECT_EXIT(load_pcx_to_focus(FOCUS_BUFFER_SCREEN, name.c_str(), PCX_DRAW),
                testing::ExitedWithCode(1), "not a version 5 PCX picture");
}

TEST_F(PcxLoad, SizesTheFileCannotHoldAreRefusedBeforeASurfaceIsMade)
{
    struct Case
    {
        const char* what;
        // Offset 8 is the right edge and 10 the bottom edge. Both are inclusive, so 9 means 10
        // columns and 32766 means 32767 rows.
        int offset, value; // a 16-bit header field set to value
        const char* message;
    };
    // A 4 x 4 picture whose header is then changed: 32767 rows need at least
    // 65534 bytes of data; a row wider than its bytes per line is never filled.
    const Case cases[] = {
        {"32767 rows", 10, 32766,
         "tall.pcx cannot hold a PCX picture of 4 x 32767 with 4 bytes per line"},
        {"wider than its lines", 8, 9,
         "tall.pcx cannot hold a PCX picture of 10 x 4 with 4 bytes per line"},
    };
    // A line of 4 bytes takes at least one pair of count and value, so 32767 rows need 2 * 32767 =
    // 65534 bytes, far more than this small file has.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The file is written anew for each case, so only one header field is wrong at a time.
        const std::string name = write_pcx("tall.pcx", 4, 4, 4, 5);
        std::FILE* f = std::fopen(name.c_str(), "r+b");
        std::fseek(f, c.offset, SEEK_SET);
        // Low byte first: 32766 is 0x7FFE and goes out as 0xFE, 0x7F.
        std::fputc(c.value & 0xFF, f);
        std::fputc(c.value >> 8, f);
        std::fclose(f);
        int w = 0, h = 0;
        EXPECT_EXIT(load_pcx_surface(name.c_str(), &w, &h), testing::ExitedWithCode(1), c.message);
    }
}
