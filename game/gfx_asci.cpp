/*
 * Loads the game's bitmap fonts for the current screen and sets their letter spacing.
 * init_ascii_fonts first chooses the set, then fills in the file names of both sets, but loads
 * only the chosen one. Callers then reach a font by number through get_font, which follows
 * g_font_set at each call. A font file that cannot be loaded stops the program.
 */
#include "game/gfx_asci.h"
#include "game/gm_settings.h"
#include "libraries/dxdraw/ascii.h"
#include "libraries/dxdraw/msg.h"

#include <cstring>

namespace
{
// clang-format off
const char* const k_font_files[FONT_SET_COUNT][FONT_COUNT] = {
    {"lo_fnt3.fnt", "lomid.fnt", "logeel.fnt", "lo_geld.fnt", "lo_vlag.fnt", "lo_bts.fnt",
     "lo_fnt1.fnt", "marc10.fnt", "slider13.fnt", "slider15.fnt", "lo_fnt1.fnt", "lo_fnt2.fnt",
     "lo_fnt4.fnt", "lo_fnt1.fnt", "lo_fnt8.fnt", "lo_fnt9.fnt", "lo_fnt1.fnt"},
    {"olfnt03.fnt", "himid.fnt", "higeel.fnt", "hi_geld.fnt", "hi_vlag.fnt", "hi_bts.fnt",
     "olfnt07.fnt", "marc10.fnt", "slider13.fnt", "slider15.fnt", "olfnt01.fnt", "olfnt02.fnt",
     "olfnt04.fnt", "olfnt06.fnt", "olfnt08.fnt", "olfnt09.fnt", "lo_fnt1.fnt"},
};
// clang-format on

// Character spacing per font, in the order it is set; fonts 1, 4, 7, 8 and 9
// keep the spacing of their files. Font 16 is set last and stays current.
struct t_font_spacing
{
    int font;
    // One value per font set: font 0 gets -2 in set 0 and -8 in set 1.
    int spacing[FONT_SET_COUNT];
};
const t_font_spacing k_spacings[] = {
    {2, {-4, -4}}, {6, {0, -2}},  {3, {-3, -4}}, {5, {-2, -4}},   {10, {0, -2}},  {11, {-1, -4}},
    {12, {0, -3}}, {13, {0, -2}}, {0, {-2, -8}}, {14, {-5, -14}}, {15, {-1, -2}}, {16, {0, 0}},
};

void fill_file_names()
{
    for (int s = 0; s < FONT_SET_COUNT; ++s)
        for (int n = 0; n < FONT_COUNT; ++n)
        {
            // At most one byte less than the field is copied. The table starts out zeroed, so the
            // last byte stays 0 and ends even a name that fills the field.
            std::strncpy(g_font_table[s][n].file_name, k_font_files[s][n],
                         sizeof g_font_table[s][n].file_name - 1);
        }
}
} // namespace

t_ascii_set g_font_table[FONT_SET_COUNT][FONT_COUNT] = {};
int g_font_set = 1;

// Returns its argument, so the check can be written inside the subscript, as in get_font.
int check_font_index(int n)
{
    if (n < 0 || n >= FONT_COUNT)
        fatal_error("%s (%d) Incorrect font index: %d", SRC_FILE, __LINE__, n);
    return n;
}

int check_font_set_index(int s)
{
    if (s < 0 || s >= FONT_SET_COUNT)
        fatal_error("%s (%d) Incorrect resolution index: %d", SRC_FILE, __LINE__, s);
    return s;
}

t_ascii_set* get_font(int n)
{
    // The set is checked at every call as well, because g_font_set is a global that other code can
    // write.
    return &g_font_table[check_font_set_index(g_font_set)][check_font_index(n)];
}

void init_ascii_fonts()
{
    // Must be settled before the loop below, since get_font takes its records from this set.
    g_font_set = g_8bit_mode || g_screen_res == 0 ? 0 : 1;
    fill_file_names();
    for (int n = 0; n < FONT_COUNT; ++n)
    {
        const int result = Load_new_ascii_set(get_font(n));
        if (result == 1000)
            fatal_error("%s (%d): Cannot open font file! Index = %d", SRC_FILE, __LINE__, n);
        // A font that cannot be read would end the race at its first text:
        // refused here, where the file is known.
        if (result != 0)
            fatal_error("%s (%d): Cannot read font file %s! Index = %d", SRC_FILE, __LINE__,
                        get_font(n)->file_name, n);
    }
    for (const t_font_spacing& f : k_spacings)
    {
        // Spacing is applied to the selected font, so each font has to be selected before its
        // value is set.
        select_ascii_set(get_font(f.font));
        set_ascii_spacing(f.spacing[g_font_set], 0);
    }
    // Depends on the screen size alone, not on the font set: 8-bit mode at g_screen_res 1 uses set
    // 0 but skips this call.
    if (g_screen_res == 0) set_ascii_even_x(0);
}
