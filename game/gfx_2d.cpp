/*
 * Draws the texts and sprites of the head-up display at numbered places. A caller names an item,
 * layout_item turns it into an animation and a screen position from g_display_layout, and the
 * result goes to the font or sprite library on the chosen focus surface. The table has one set of
 * rows for each kind of screen, picked from the current mode at every call. init_2d_graphics has
 * to load the sprites before draw_2d_item can use them. Bad items, focuses and frames are fatal
 * errors. Wait screens bypass the table and load a whole picture onto a surface.
 */
#include "game/gfx_2d.h"
#include "game/gfx_dash.h"
#include "game/gm_settings.h"
#include "game/menuanim.h"
#include "libraries/dx3d/tga.h"
#include "libraries/dxdraw/ascii.h"
#include "libraries/dxdraw/clipblit.h"
#include "libraries/dxdraw/initlib.h"
#include "libraries/dxdraw/msg.h"
#include "libraries/dxdraw/rcpcx.h"
#include "libraries/dxdraw/sprite.h"
#include "libraries/dxdraw/surface.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

// Set 1's items 34 to 37 and 74 to 77 sit at half the default 640 x 480
// screen: they are placed before the screen mode is known. In set 0 the
// labels and values of the time and speed panels stand where the longest
// word of a language still ends on a 320-column screen, the laps and the
// position side by side to keep the panel short, and the damage number
// (item 83) beside its gauge instead of at the screen's corner.
// clang-format off
t_layout_item g_display_layout[LAYOUT_SET_COUNT][LAYOUT_ITEM_COUNT] = {
    {
        {-1, 190, 180}, {-1, 206, 164}, {-1, 112, 3},   {22, 266, 144}, {20, 204, 189},
        {-1, 6, 5},     {-1, 260, 4},   {-1, 264, 133}, {-1, 30, 30},   {-1, 46, 4},
        {-1, 278, 176}, {-1, 4, 130},   {-1, 0, 0},     {-1, 175, 162}, {18, 246, 177},
        {43, 0, 0},     {-1, 10, 400},  {-1, 100, 100}, {-1, 49, 60},   {-1, 49, 85},
        {-1, 49, 110},  {-1, 210, 60},  {-1, 199, 85},  {-1, 199, 110}, {-1, 49, 140},
        {-1, 210, 140}, {-1, 280, 25},  {-1, 160, 100}, {-1, 40, 135},  {16, 160, 50},
        {-1, 8, 56},    {-1, 8, 69},    {-1, 65, 90},   {-1, 65, 90},   {15, 160, 100},
        {-1, 160, 67},  {-1, 160, 86},  {-1, 160, 100}, {-1, 261, 1},   {-1, 258, 11},
        {-1, 240, 23},  {-1, 236, 33},  {-1, 278, 33},  {-1, 236, 42},  {-1, 278, 42},
        {-1, 236, 51},  {-1, 278, 51},  {-1, 240, 63},  {-1, 242, 73},  {-1, 276, 63},
        {-1, 284, 73},  {8, 233, 6},    {10, 235, 139}, {-1, 284, 152}, {20, 266, 163},
        {-1, 266, 171}, {-1, 254, 180}, {13, 229, 6},   {-1, 254, 25},  {-1, 258, 35},
        {-1, 272, 49},  {-1, 288, 59},  {7, 23, 20},    {-1, 160, 100}, {2, 246, 35},
        {-1, 116, 62},  {-1, 116, 74},  {-1, 116, 97},  {-1, 184, 116}, {-1, 184, 130},
        {-1, 184, 144}, {-1, 184, 168}, {5, 23, 20},    {1, 117, 6},    {-1, 160, 6},
        {-1, 160, 12},  {-1, 160, 40},  {-1, 160, 10},  {-1, 184, 93},  {-1, 184, 107},
        {-1, 184, 121}, {-1, 184, 145}, {-1, 144, 64},  {-1, 284, 144},
    },
    {
        {-1, 380, 431}, {-1, 487, 381}, {-1, 221, 6},   {23, 541, 349}, {21, 406, 456},
        {-1, 11, 9},    {-1, 520, 9},   {-1, 571, 329}, {-1, 60, 72},   {-1, 90, 9},
        {-1, 557, 421}, {-1, 8, 345},   {-1, 0, 0},     {-1, 350, 389}, {19, 489, 425},
        {44, 0, 0},     {-1, 30, 350},  {-1, 64, 109},  {-1, 74, 120},  {-1, 74, 170},
        {-1, 74, 220},  {-1, 408, 120}, {-1, 385, 170}, {-1, 385, 220}, {-1, 74, 300},
        {-1, 408, 300}, {-1, 560, 100}, {-1, 320, 240}, {-1, 80, 277},  {17, 320, 120},
        {-1, 8, 112},   {-1, 8, 138},   {-1, 120, 200}, {-1, 120, 200}, {14, 320, 240},
        {-1, 320, 170}, {-1, 320, 220}, {-1, 320, 246}, {-1, 546, 4},   {-1, 502, 24},
        {-1, 532, 54},  {-1, 484, 75},  {-1, 553, 75},  {-1, 484, 92},  {-1, 553, 92},
        {-1, 484, 109}, {-1, 553, 109}, {-1, 567, 139}, {-1, 571, 159}, {-1, 580, 189},
        {-1, 571, 209}, {9, 474, 15},   {11, 484, 340}, {-1, 582, 368}, {21, 540, 388},
        {-1, 559, 409}, {-1, 505, 428}, {12, 485, 15},  {-1, 522, 56},  {-1, 514, 76},
        {-1, 564, 107}, {-1, 567, 127}, {6, 49, 46},    {-1, 320, 240}, {3, 494, 83},
        {-1, 256, 159}, {-1, 256, 186}, {-1, 256, 237}, {-1, 388, 281}, {-1, 388, 309},
        {-1, 388, 337}, {-1, 388, 390}, {4, 49, 46},    {0, 235, 15},   {-1, 320, 12},
        {-1, 320, 24},  {-1, 320, 80},  {-1, 320, 20},  {-1, 388, 207}, {-1, 388, 235},
        {-1, 388, 263}, {-1, 388, 316}, {-1, 294, 157}, {-1, 580, 349},
    },
};
// clang-format on

namespace
{
// Longer texts are cut to 399 characters by vsnprintf, which keeps the last byte for the
// terminator.
constexpr int TEXT_BUFFER = 400;
constexpr int WAIT_TGA_NAME = 14;

// The item (its animation) and its screen position: 8-bit pictures at
// 640 x 480 sit in the right half of the screen.
const t_layout_item& layout_item(int item, int dx, int dy, int& x, int& y)
{
    // The position and the animation are looked up through separate functions, so either choice
    // can change without the other. The caller's dx and dy are added before the shift for 8-bit
    // screens.
    const t_layout_item& at = g_display_layout[layout_position_set()][item];
    x = dx + at.x;
    y = dy + at.y;
    // Item 0 of set 0 stands at 190, 180, so in 8-bit mode at 640 x 480 it is drawn at 510, 180; y
    // is not shifted.
    if (g_8bit_mode && g_screen_res == 1) x += 320;
    return g_display_layout[layout_picture_set()][item];
}

// Loads the picture into a temporary system-memory surface and copies it to the top left corner of
// the focus surface at its own size, without scaling.
void load_wait_tga(int focus, const char* name)
{
    // Room for 14 characters of the name, the four of ".tga" and the terminator; the precision in
    // the format below enforces the 14.
    char tga[WAIT_TGA_NAME + 5];
    std::snprintf(tga, sizeof tga, "%.*s", WAIT_TGA_NAME, name);
    // Everything from the first dot on is dropped, so one name table serves both kinds of picture:
    // a name like "abc.pcx" becomes "abc.tga".
    if (char* dot = std::strchr(tga, '.')) *dot = '\0';
    std::strcat(tga, ".tga");
    plat::Surface* dst = get_focus_surface(focus);
    plat::PixelFormat format;
    // The picture is loaded in the destination's own pixel format, so that the copy can move
    // pixels as they are.
    dst->get_pixel_format(format);
    int w = 0, h = 0;
    plat::Surface* picture = load_tga(tga, &w, &h, plat::DDSCAPS_SYSTEMMEMORY, format);
    // A picture that cannot be loaded is no error here: the surface keeps what it showed before.
    if (!picture) return;
    blt_surf_2_surf(picture, dst, 0, 0, w, h, 0, 0, w, h, 0);
    // The temporary surface belongs to this function and has to be released after the copy, or
    // each wait screen would leave one behind.
    picture->release();
}
} // namespace

int init_2d_graphics()
{
    log_printf(g_8bit_mode ? "\tLoading anims for 8 bit mode\n"
                           : "\tLoading anims for 16 bit mode\n");
    // The animation table is set up before the loader fills it. The loader's result is passed on,
    // so the caller must check it for a failure.
    init_anims(2);
    return layout_picture_set() == 0 ? menuanim_load_hud_set_8bit() : menuanim_load_hud_set_16bit();
}

void exit_2d_graphics()
{
    log_printf(g_8bit_mode ? "Freeing anims for 8 bit mode\n" : "Freeing anims for 16 bit mode\n");
    // Chooses the set from the mode at this moment, so g_8bit_mode and g_screen_res must still be
    // what they were in init_2d_graphics, or the wrong set would be freed.
    if (layout_picture_set() == 0)
        menuanim_free_hud_set_8bit();
    else
        menuanim_free_hud_set_16bit();
}

void draw_2d_display()
{
    draw_dashboard();
}

plat::Surface* get_focus_surface(int focus)
{
    if (focus < 0 || focus >= FOCUS_COUNT)
        fatal_error("%s (%d) Unknown surface : focus=%d!\n", SRC_FILE, __LINE__, focus);
    return focus_surface(focus);
}

// Set 0 for every 8-bit mode and for the small screen at any depth: 8-bit with g_screen_res 1
// gives 0, and only a deeper mode with g_screen_res other than 0 gives 1.
int layout_picture_set()
{
    return g_8bit_mode || g_screen_res == 0 ? 0 : 1;
}

int layout_position_set()
{
    return g_8bit_mode || g_screen_res == 0 ? 0 : 1;
}

// The index is checked before it reads the name table. 8-bit mode loads the name as a PCX file,
// the other modes load a TGA file of the same base name.
void draw_wait_screen(int focus, int index)
{
    if (index < 0 || index >= WAIT_SCREEN_COUNT)
        fatal_error("%s (%d) Incorrect pcx index: %d", SRC_FILE, __LINE__, index);
    // Only the two known screen sizes are accepted, even though the value does not choose the
    // picture.
    if (g_screen_res != 0 && g_screen_res != 1)
        fatal_error("%s (%d) Illegal value for game_info_display:%d", SRC_FILE, __LINE__,
                    g_screen_res);
    const char* name = g_wait_screen_names[index];
    if (g_8bit_mode)
    {
        log_printf("Loading wait screen for 8-bit mode\n");
        load_pcx_to_focus(focus, name, 25);
        return;
    }
    log_printf("Loading wait screen for 16-bit mode\n");
    load_wait_tga(focus, name);
}

// Checks only the image number it finds. The anim and frame numbers are used as subscripts
// unchecked, so the caller must have tested them, as draw_2d_item does. File and line are the
// caller's, for the message.
int get_anim_frame_image(const char* file, int line, int anim, int frame)
{
    const int image = xvga_anims[anim].frames[frame].image;
    if (image < 0 || image >= maxmemimages)
        fatal_error("%s(%d), (Anim: %d, Frame:%d ) : Illegal index %d\n", file, line, anim, frame,
                    image);
    return image;
}

void draw_2d_text(int focus, int item, t_ascii_set* font, int centred, int dx, int dy,
                  const char* format, ...)
{
    if (item < 0 || item >= LAYOUT_ITEM_COUNT)
        fatal_error("%s (%d) (draw_2d_text) illegal info index", SRC_FILE, __LINE__);
    // Text may go only to the back screen or the buffer screen; any other focus is fatal, even one
    // that get_focus_surface would accept.
    if (focus != FOCUS_BACK_SCREEN && focus != FOCUS_BUFFER_SCREEN)
        fatal_error("%s (%d) (draw_2d_text) illegal focus", SRC_FILE, __LINE__);
    int x, y;
    layout_item(item, dx, dy, x, y);
    char text[TEXT_BUFFER];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // Has to come before the width is measured, because ascii_text_width works on the selected
    // font. The font stays selected after the call.
    select_ascii_set(font);
    if (centred)
    {
        // The item's position becomes the middle of the text: a text 60 pixels wide at x 160
        // starts at 130.
        x -= ascii_text_width(text) / 2;
        // The height of the letter A stands for the whole line: a height of 10 moves the text up
        // by 5. A font without characters or without that glyph leaves y as it is.
        const t_ascii_glyph* a = font->chars ? font->chars['A'].glyph : nullptr;
        y -= a ? a->height / 2 : 0;
    }
    // The finished text is passed as an argument, not as a format, so a percent sign in it is
    // printed and not interpreted again.
    ascii_printf(focus, x, y, "%s", text);
}

void draw_2d_item(int focus, int item, int frame, int keep_hot_spot, int dx, int dy)
{
    if (item < 0 || item >= LAYOUT_ITEM_COUNT) fatal_error("(draw_2d_item) illegal info index");
    if (focus != FOCUS_BACK_SCREEN && focus != FOCUS_BUFFER_SCREEN)
        fatal_error("(draw_2d_item) illegal focus");
    int x, y;
    const t_layout_item& it = layout_item(item, dx, dy, x, y);
    // The test for a negative anim comes first and keeps the frame count from being read at index
    // -1; so a text-only item is a fatal error here.
    if (it.anim < 0 || frame < 0 || frame >= xvga_anims[it.anim].frame_count)
        fatal_error("(draw_2d_item) Frame(%d) is not in the anim (%d)", frame, it.anim);
    const int image = get_anim_frame_image(SRC_FILE, __LINE__, it.anim, frame);
    // Clipping is on in both cases; keep_hot_spot only decides whether the flag that ignores the
    // image's hot spot is added.
    blit_mem_image(focus, image, x, y,
                   keep_hot_spot ? MEMIMG_CLIP : MEMIMG_CLIP | MEMIMG_NO_HOTSPOT);
}
