#include "image_support.h"
#include "libraries/dxdraw/ascii.h"
#include "libraries/dxdraw/clipblit.h"
#include "libraries/dxdraw/font.h"
#include "libraries/dxdraw/surface.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sys/resource.h>
#include <unistd.h>

using namespace image_support;

namespace
{
struct Glyph
{
    int w, h;
    unsigned char index; // every pixel
};

// A ".fnt" file of the given characters; `cut` bytes are taken off its end.
std::string write_font(const std::string& name, const std::map<int, Glyph>& glyphs, size_t cut = 0)
{
    Bytes file(2048, 0);
    for (int v : {11, 22, -3, 44})
        put16(file, v);
    for (const auto& [code, g] : glyphs)
    {
        Bytes entry;
        put16(entry, g.w);
        put16(entry, g.h);
        put32(entry, static_cast<int>(file.size()));
        std::copy(entry.begin(), entry.end(), file.begin() + 8 * code);
        file.insert(file.end(), static_cast<size_t>(g.w * g.h), g.index);
    }
    file.resize(file.size() - cut);
    return write_file(name, file);
}

// One character whose directory entry claims 32767 x 32767 pixels, with 16 behind it.
std::string write_huge_glyph_font(const std::string& name)
{
    Bytes file(2048, 0), entry;
    for (int v : {11, 22, -3, 44})
        put16(file, v);
    put16(entry, 32767);
    put16(entry, 32767);
    put32(entry, static_cast<int>(file.size()));
    std::copy(entry.begin(), entry.end(), file.begin() + 8 * 'a');
    file.insert(file.end(), 16, 1);
    return write_file(name, file);
}

const std::map<int, Glyph> k_glyphs = {
    {9, {12, 16, 255}},  {10, {1, 16, 255}}, {'a', {8, 16, 20}}, {'b', {6, 10, 21}},
    {0xE4, {7, 16, 22}}, {'%', {5, 16, 23}}, {'s', {4, 16, 24}},
};

class Fonts : public ImageTest
{
  protected:
    void SetUp() override
    {
        set = &font_record(write_font("t.fnt", k_glyphs));
        ASSERT_EQ(Load_new_ascii_set(set), 0);
        select_ascii_set(set);
        set_ascii_even_x(0);
        set_clip_limits(0, 0, xvga_xres, xvga_yres);
        clear_focus(FOCUS_BUFFER_SCREEN, 0);
    }
    void TearDown() override
    {
        select_ascii_set(nullptr);
        set_ascii_even_x(1);
    }
    // The buffer screen's pixel at x, y.
    static std::uint16_t at(int x, int y)
    {
        int pitch = 0;
        void* rows = lock_surface(xvga_buffer_screen, &pitch);
        const std::uint16_t p = pixel16(rows, pitch, x, y);
        unlock_surface(xvga_buffer_screen, rows);
        return p;
    }
    t_ascii_set* set = nullptr;
};

int open_descriptors()
{
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}
} // namespace

TEST_F(Fonts, LoadingFillsTheSetAndClosesTheFile)
{
    EXPECT_EQ(set->loaded, ASCII_SET_LOADED);
    EXPECT_EQ(set->char_count, 256);
    EXPECT_EQ(set->kind, ASCII_SET_KIND);
    EXPECT_EQ(set->header[2], -3);
    EXPECT_EQ(set->largest_width, 12); // the tab, 12 x 16, is the largest
    EXPECT_EQ(set->largest_height, 16);
    EXPECT_EQ(set->chars['b'].kind, ASCII_CHAR_SURFACE);
    EXPECT_EQ(set->chars['c'].kind, ASCII_CHAR_UNAVAILABLE);
    EXPECT_EQ(set->chars['c'].glyph->width, 0);
    EXPECT_EQ(set->chars['b'].glyph->surface->color_key().low, get_xvga_key_pixel());

    const int before = open_descriptors();
    ASSERT_EQ(Load_new_ascii_set(&font_record(set->file_name)), 0);
    EXPECT_EQ(open_descriptors(), before);
    EXPECT_EQ(get_current_ascii_set(), set); // loading leaves the current set current
}

TEST_F(Fonts, FailedLoadsKeepThePreviousSet)
{
    struct Case
    {
        std::string path;
        int result;
    };
    const Case cases[] = {
        {temp_path("missing.fnt"), 1000},
        {write_font("empty.fnt", {{'a', {0, 5, 1}}, {'b', {4, 0, 1}}}), 1000},
        {write_font("short.fnt", k_glyphs, 3), 1001},
    };
    for (const Case& c : cases)
    {
        t_ascii_set& other = font_record(c.path);
        EXPECT_EQ(Load_new_ascii_set(&other), c.result) << c.path;
        EXPECT_NE(other.loaded, ASCII_SET_LOADED);
        EXPECT_EQ(get_current_ascii_set(), set);
        // Selected anyway, it is refused instead of drawn from.
        select_ascii_set(&other);
        EXPECT_EXIT(ascii_draw_text(FOCUS_BUFFER_SCREEN, 0, 0, "a"), testing::ExitedWithCode(1),
                    "is not loaded");
        select_ascii_set(set);
    }
}

// 32767 x 32767 claimed with 16 pixels present: refused before a 2 GB
// surface is made for it. The child may grow by no more than 256 MB.
TEST_F(Fonts, AGlyphBiggerThanItsFileIsAReadErrorWithoutItsSurface)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#else
    t_ascii_set& huge = font_record(write_huge_glyph_font("huge.fnt"));
    auto load_in_limit = [&huge]
    {
        long pages = 0;
        std::FILE* statm = std::fopen("/proc/self/statm", "r");
        if (!statm || std::fscanf(statm, "%ld", &pages) != 1) std::exit(4);
        std::fclose(statm);
        const rlim_t limit = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (256u << 20);
        const rlimit r{limit, limit};
        setrlimit(RLIMIT_AS, &r);
        std::exit(Load_new_ascii_set(&huge) == 1001 ? 0 : 3);
    };
    EXPECT_EXIT(load_in_limit(), testing::ExitedWithCode(0), "");
    EXPECT_EQ(Load_new_ascii_set(&huge), 1001);
    EXPECT_EQ(get_current_ascii_set(), set);
#endif
}

TEST_F(Fonts, TextWidthCountsGlyphsAndSpacing)
{
    set_ascii_spacing(1, 0);
    EXPECT_EQ(ascii_text_width("ab"), 15);
    EXPECT_EQ(ascii_text_width(""), 0);
    EXPECT_EQ(ascii_text_width("a\xE4"), 16); // a byte above 0x7F is a glyph like any other
    EXPECT_EQ(ascii_text_width("ac"), 9);     // an unavailable character counts 0
}

TEST_F(Fonts, NewlineAdvancesByItsGlyphAndTheLineSpacing)
{
    set_ascii_spacing(0, 2);
    ascii_draw_text(FOCUS_BUFFER_SCREEN, 50, 10, "a\na");
    EXPECT_EQ(ascii_pen_y, 28);
    EXPECT_EQ(ascii_pen_x, 8); // the new line starts at the left edge
    EXPECT_EQ(at(0, 28), convert_color(20, 8));

    // Without glyph 10 a line advances by the line spacing alone.
    std::map<int, Glyph> no_newline = k_glyphs;
    no_newline.erase(10);
    t_ascii_set& other = font_record(write_font("nonl.fnt", no_newline));
    ASSERT_EQ(Load_new_ascii_set(&other), 0);
    select_ascii_set(&other);
    set_ascii_spacing(0, 2);
    ascii_draw_text(FOCUS_BUFFER_SCREEN, 50, 10, "a\n");
    EXPECT_EQ(ascii_pen_y, 12);
    select_ascii_set(set);
}

TEST_F(Fonts, TextStopsOnceThePenPassesTheRightEdge)
{
    ascii_draw_text(FOCUS_BUFFER_SCREEN, 630, 0, "aaaa");
    EXPECT_EQ(ascii_pen_x, 646); // drawn at 630 and 638, then the pen is past 640
    EXPECT_EQ(at(639, 0), convert_color(20, 8));

    // A text whose last line would start at the bottom edge ends there.
    ascii_draw_text(FOCUS_BUFFER_SCREEN, 0, xvga_yres - 16, "a\na");
    EXPECT_EQ(ascii_pen_y, xvga_yres - 16);
    EXPECT_EQ(ascii_pen_x, 8);
}

TEST_F(Fonts, TabsAndKeyPixelsDrawNothingAndHighBytesDraw)
{
    ascii_draw_text(FOCUS_BUFFER_SCREEN, 100, 100, "\t\xE4");
    EXPECT_EQ(at(105, 105), 0u);                   // the tab's key pixels
    EXPECT_EQ(at(112, 105), convert_color(22, 8)); // 0xE4 drawn after the tab's 12 pixels
    EXPECT_EQ(ascii_pen_x, 119);
}

TEST_F(Fonts, EvenXMovesAClippedCharacterLeft)
{
    // 'b' is 6 wide: from x = 4 the clip at 7 leaves 3 columns, drawn from 6.
    set_ascii_even_x(1);
    set_clip_limits(7, 0, xvga_xres, xvga_yres);
    ascii_draw_char(FOCUS_BUFFER_SCREEN, 'b', 4, 50);
    EXPECT_EQ(at(5, 50), 0u);
    EXPECT_EQ(at(6, 50), convert_color(21, 8));
    EXPECT_EQ(at(8, 50), convert_color(21, 8));
    EXPECT_EQ(at(9, 50), 0u);
}

TEST_F(Fonts, FormattedTextIsDrawnAsItStands)
{
    // The formatted text holds "%s"; drawing must not format it again.
    ascii_printf(FOCUS_BUFFER_SCREEN, 0, 0, "%s", "a%s");
    EXPECT_EQ(ascii_pen_x, 8 + 5 + 4);
    EXPECT_EQ(at(10, 0), convert_color(23, 8));
}

TEST_F(Fonts, DeveloperTextNeedsItsFocus)
{
    EXPECT_EQ(focus_printf(FOCUS_BUFFER_SCREEN, 0, 0, "fps %d", 60), 0);
    EXPECT_NE(at(1, 1), 0u); // the opaque background
    plat::Surface* buffer = xvga_buffer_screen;
    xvga_buffer_screen = nullptr;
    EXPECT_EQ(focus_printf(FOCUS_BUFFER_SCREEN, 0, 0, "x"), 10001);
    xvga_buffer_screen = buffer;
    EXPECT_EXIT(focus_printf(3, 0, 0, "x"), testing::ExitedWithCode(1), "unidentified focus error");
}

TEST_F(Fonts, LockingNeedsASetAndAnAvailableCharacter)
{
    int pitch = 0;
    EXPECT_EXIT(lock_ascii_char('c', &pitch), testing::ExitedWithCode(1),
                "locking ascii char that is unavailable 99");
    select_ascii_set(nullptr);
    EXPECT_EXIT(lock_ascii_char('a', &pitch), testing::ExitedWithCode(1),
                "current ascii set not defined");
}
