#include "tools/mkdemo/mk_fonts.h"
#include "tools/mkdemo/mk_palette.h"
#include "tools/mkdemo/writers.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <memory>

namespace mkdemo
{
namespace
{
constexpr const char* SANS = "DejaVuSans.ttf";
constexpr const char* BOLD = "DejaVuSans-Bold.ttf";
constexpr const char* COND = "DejaVuSansCondensed-Bold.ttf";
} // namespace

// Sizes: the "lo" fonts serve 320 x 200, the "hi" and "ol" fonts 640 x 480;
// the labels' fonts are narrow enough for the longest word of the three
// languages at its place.
// The pad of a font is minus its character spacing in its font set.
const FontStyle k_font_styles[] = {
    {"lo_fnt3.fnt", BOLD, 14, pal::WHITE, 2},  {"lomid.fnt", SANS, 10, pal::WHITE, 0},
    {"logeel.fnt", BOLD, 9, pal::YELLOW, 4},   {"lo_geld.fnt", BOLD, 9, pal::GOLD, 3},
    {"lo_vlag.fnt", BOLD, 9, pal::WHITE, 0},   {"lo_bts.fnt", SANS, 8, pal::CYAN, 2},
    {"lo_fnt1.fnt", SANS, 8, pal::WHITE, 0},   {"marc10.fnt", SANS, 10, pal::WHITE, 0},
    {"slider13.fnt", SANS, 13, pal::WHITE, 0}, {"slider15.fnt", SANS, 15, pal::WHITE, 0},
    {"lo_fnt2.fnt", BOLD, 9, pal::YELLOW, 1},  {"lo_fnt4.fnt", SANS, 8, pal::YELLOW, 0},
    {"lo_fnt8.fnt", BOLD, 18, pal::ORANGE, 5}, {"lo_fnt9.fnt", BOLD, 9, pal::CYAN, 1},
    {"olfnt03.fnt", COND, 30, pal::WHITE, 8},  {"himid.fnt", SANS, 18, pal::WHITE, 0},
    {"higeel.fnt", BOLD, 16, pal::YELLOW, 4},  {"hi_geld.fnt", BOLD, 16, pal::GOLD, 4},
    {"hi_vlag.fnt", BOLD, 16, pal::WHITE, 0},  {"hi_bts.fnt", SANS, 14, pal::CYAN, 4},
    {"olfnt07.fnt", SANS, 14, pal::WHITE, 2},  {"olfnt01.fnt", SANS, 12, pal::GREY_LIGHT, 2},
    {"olfnt02.fnt", BOLD, 16, pal::YELLOW, 4}, {"olfnt04.fnt", BOLD, 14, pal::YELLOW, 3},
    {"olfnt06.fnt", SANS, 12, pal::WHITE, 2},  {"olfnt08.fnt", BOLD, 36, pal::ORANGE, 14},
    {"olfnt09.fnt", BOLD, 16, pal::CYAN, 2},
};
const int k_font_style_count = static_cast<int>(sizeof k_font_styles / sizeof k_font_styles[0]);

const char* const k_font_sets[2][17] = {
    {"lo_fnt3.fnt", "lomid.fnt", "logeel.fnt", "lo_geld.fnt", "lo_vlag.fnt", "lo_bts.fnt",
     "lo_fnt1.fnt", "marc10.fnt", "slider13.fnt", "slider15.fnt", "lo_fnt1.fnt", "lo_fnt2.fnt",
     "lo_fnt4.fnt", "lo_fnt1.fnt", "lo_fnt8.fnt", "lo_fnt9.fnt", "lo_fnt1.fnt"},
    {"olfnt03.fnt", "himid.fnt", "higeel.fnt", "hi_geld.fnt", "hi_vlag.fnt", "hi_bts.fnt",
     "olfnt07.fnt", "marc10.fnt", "slider13.fnt", "slider15.fnt", "olfnt01.fnt", "olfnt02.fnt",
     "olfnt04.fnt", "olfnt06.fnt", "olfnt08.fnt", "olfnt09.fnt", "lo_fnt1.fnt"},
};

std::string ttf_path(const char* ttf)
{
    return std::string("/usr/share/fonts/truetype/dejavu/") + ttf;
}

namespace
{
struct FtLibrary
{
    FT_Library lib = nullptr;
    FtLibrary() { FT_Init_FreeType(&lib); }
    ~FtLibrary() { FT_Done_FreeType(lib); }
};
struct FtFace
{
    FT_Face face = nullptr;
    ~FtFace()
    {
        if (face) FT_Done_Face(face);
    }
};

bool open_face(FtLibrary& ft, FtFace& f, const char* ttf, int pixel_size)
{
    if (!ft.lib || FT_New_Face(ft.lib, ttf_path(ttf).c_str(), 0, &f.face) != 0)
    {
        std::fprintf(stderr, "mkdemo: cannot read the font %s\n", ttf_path(ttf).c_str());
        return false;
    }
    FT_Set_Pixel_Sizes(f.face, 0, pixel_size);
    return true;
}

// The Unicode character a text byte stands for (Windows Latin-1 texts);
// 0 where the byte is no printable character.
unsigned unicode_of(int code)
{
    static const unsigned cp1252[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    if (code == '@') // the game's texts write the percent sign as '@'
        return '%';
    if (code >= 0x20 && code < 0x7F) return static_cast<unsigned>(code);
    if (code >= 0x80 && code < 0xA0) return cp1252[code - 0x80];
    if (code >= 0xA0) return static_cast<unsigned>(code);
    return 0;
}

struct Glyph
{
    int w = 0, h = 0;
    std::vector<std::uint8_t> pixels;
};

void put16(std::vector<std::uint8_t>& v, size_t at, int value)
{
    v[at] = static_cast<std::uint8_t>(value & 0xFF);
    v[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}
void put32(std::vector<std::uint8_t>& v, size_t at, int value)
{
    for (int i = 0; i < 4; ++i)
        v[at + i] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF);
}

// Strokes where the coverage is at least half, a shadow one pixel to the
// lower right, the key colour elsewhere.
void stroke(Glyph& g, const FT_Bitmap& bm, int left, int top, int colour)
{
    auto set = [&](int x, int y, int c, bool only_key)
    {
        if (x < 0 || y < 0 || x >= g.w || y >= g.h) return;
        std::uint8_t& p = g.pixels[static_cast<size_t>(y) * g.w + x];
        if (!only_key || p == pal::KEY) p = static_cast<std::uint8_t>(c);
    };
    for (int pass = 0; pass < 2; ++pass)
        for (unsigned r = 0; r < bm.rows; ++r)
            for (unsigned c = 0; c < bm.width; ++c)
                if (bm.buffer[r * bm.pitch + c] >= 112)
                {
                    const int x = left + static_cast<int>(c), y = top + static_cast<int>(r);
                    if (pass == 0)
                        set(x + 1, y + 1, pal::SHADOW, true);
                    else
                        set(x, y, colour, false);
                }
}

// The ink of a glyph as `stroke` draws it: the strokes and their shadow.
struct Ink
{
    int left = 0, width = 0; // from the glyph's origin
};
Ink ink_of(const FT_GlyphSlot s)
{
    int first = -1, last = -1;
    for (unsigned c = 0; c < s->bitmap.width; ++c)
        for (unsigned r = 0; r < s->bitmap.rows; ++r)
            if (s->bitmap.buffer[r * s->bitmap.pitch + c] >= 112)
            {
                if (first < 0) first = static_cast<int>(c);
                last = static_cast<int>(c);
                break;
            }
    if (first < 0) return {};
    return {s->bitmap_left + first, last - first + 2}; // + the shadow column
}

// The pen moves by a glyph's width plus the font's spacing (minus its pad).
// That advance is the ink, the font's gap after it, and one column more when
// that makes it odd: screens of 640 x 480 draw each character at an even x,
// and a word whose advances are all even keeps every gap as the font made
// it. Digits share the widest digit's advance, so a running clock keeps its
// width; in the smallest fonts only their shadow column parts them, so that
// a time fits the small panels.
int cell_width(const Ink& ink, int digit_width, int gap, int pad, bool digit, bool small)
{
    const int body = digit ? digit_width : ink.width;
    const int advance = body + (digit && small ? 0 : gap);
    return advance + (advance & 1) + pad;
}

bool render_font(FtLibrary& ft, const FontStyle& style, std::vector<std::uint8_t>& file)
{
    FtFace f;
    if (!open_face(ft, f, style.ttf, style.pixel_size)) return false;
    const int ascender = static_cast<int>(f.face->size->metrics.ascender >> 6);
    const int descender = static_cast<int>(-(f.face->size->metrics.descender >> 6));
    const int line = ascender + descender + 1; // + the shadow row
    const int gap = std::max(1, style.pixel_size / 8);
    int digit_width = 0;
    for (char d = '0'; d <= '9'; ++d)
        if (FT_Load_Char(f.face, static_cast<unsigned>(d), FT_LOAD_RENDER) == 0)
            digit_width = std::max(digit_width, ink_of(f.face->glyph).width);
    FT_Load_Char(f.face, ' ', FT_LOAD_DEFAULT);
    const int space_advance = static_cast<int>((f.face->glyph->advance.x + 32) >> 6);
    const int space = space_advance + (space_advance & 1);
    Glyph glyphs[256];
    for (int code = 0; code < 256; ++code)
    {
        Glyph& g = glyphs[code];
        const unsigned u = unicode_of(code);
        int x0 = 0; // where the ink starts in the cell
        const bool digit = code >= '0' && code <= '9';
        if (code == 9) // a blank tab of four spaces
            g.w = 4 * space + style.pad;
        else if (code == 10) // a blank column of the line height: the line advance
            g.w = 1;
        else if (u == 0 || FT_Get_Char_Index(f.face, u) == 0)
            continue;
        else
        {
            if (FT_Load_Char(f.face, u, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) continue;
            const Ink ink = ink_of(f.face->glyph);
            if (ink.width == 0) // a blank: the font's own advance, kept even
                g.w = (code == ' ' ? space : space_advance + (space_advance & 1)) + style.pad;
            else
                g.w = cell_width(ink, digit_width, gap, style.pad, digit, style.pixel_size < 10);
            x0 = style.pad / 2 + (digit ? (digit_width - ink.width) / 2 : 0) - ink.left;
        }
        g.h = line;
        g.pixels.assign(static_cast<size_t>(g.w) * g.h, pal::KEY);
        if (code > 32 && u != 0xA0)
        {
            const FT_GlyphSlot s = f.face->glyph;
            stroke(g, s->bitmap, x0 + s->bitmap_left, ascender - s->bitmap_top, style.colour);
        }
    }
    // directory, four header values, then the pixel blocks
    file.assign(2048 + 8, 0);
    put16(file, 2048, line);
    put16(file, 2050, ascender);
    put16(file, 2052, style.pad);
    put16(file, 2054, 0);
    for (int code = 0; code < 256; ++code)
    {
        const Glyph& g = glyphs[code];
        if (g.w < 1) continue;
        put16(file, code * 8, g.w);
        put16(file, code * 8 + 2, g.h);
        put32(file, code * 8 + 4, static_cast<int>(file.size()));
        file.insert(file.end(), g.pixels.begin(), g.pixels.end());
    }
    return true;
}
} // namespace

bool render_text(const char* ttf, int pixel_size, const std::string& text, TextBitmap& out)
{
    FtLibrary ft;
    FtFace f;
    if (!open_face(ft, f, ttf, pixel_size)) return false;
    const int ascender = static_cast<int>(f.face->size->metrics.ascender >> 6);
    const int descender = static_cast<int>(-(f.face->size->metrics.descender >> 6));
    int width = 0;
    for (unsigned char c : text)
        if (FT_Load_Char(f.face, c, FT_LOAD_DEFAULT) == 0)
            width += static_cast<int>((f.face->glyph->advance.x + 32) >> 6);
    out.w = width + 1;
    out.h = ascender + descender;
    out.baseline = ascender;
    out.coverage.assign(static_cast<size_t>(out.w) * out.h, 0);
    int pen = 0;
    for (unsigned char c : text)
    {
        if (FT_Load_Char(f.face, c, FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot s = f.face->glyph;
        for (unsigned r = 0; r < s->bitmap.rows; ++r)
            for (unsigned col = 0; col < s->bitmap.width; ++col)
            {
                const int x = pen + s->bitmap_left + static_cast<int>(col);
                const int y = ascender - s->bitmap_top + static_cast<int>(r);
                if (x >= 0 && y >= 0 && x < out.w && y < out.h)
                {
                    std::uint8_t& p = out.coverage[static_cast<size_t>(y) * out.w + x];
                    p = std::max(p, s->bitmap.buffer[r * s->bitmap.pitch + col]);
                }
            }
        pen += static_cast<int>((s->advance.x + 32) >> 6);
    }
    return true;
}

bool write_fonts(const std::string& dir)
{
    FtLibrary ft;
    for (const FontStyle& style : k_font_styles)
    {
        std::vector<std::uint8_t> file;
        if (!render_font(ft, style, file)) return false;
        const std::string path = dir + "/" + style.file;
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (!out)
        {
            std::fprintf(stderr, "mkdemo: cannot create %s\n", path.c_str());
            return false;
        }
        const bool ok = std::fwrite(file.data(), 1, file.size(), out) == file.size();
        if (std::fclose(out) != 0 || !ok) return false;
    }
    return true;
}
} // namespace mkdemo
