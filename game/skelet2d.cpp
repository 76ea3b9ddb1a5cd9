/*
 * Keeps the start-up settings in one global structure and uses them to bring the system library up
 * and down. skelet2d_load_settings fills the structure from the ini files, mostly through setters
 * that check their values. skelet2d_init then passes the screen mode to the library, starts it,
 * opens the resource files, prepares the mouse and finally sets the lock. From then on the setters
 * that check the lock stop the game, while the sound switch and the volumes can still change.
 */
#include "game/skelet2d.h"
#include "libraries/dx3d/d3dlib.h"
#include "game/gm_settings.h"
#include "libraries/dxdraw/fileio.h"
#include "libraries/dxdraw/hwinfo.h"
#include "libraries/dxdraw/inifile.h"
#include "libraries/dxdraw/initlib.h"
#include "libraries/dxdraw/keyboard.h"
#include "libraries/dxdraw/mouse.h"
#include "libraries/dxdraw/msg.h"
#include "libraries/dxdraw/pal.h"
#include "libraries/dxdraw/pformat.h"
#include "libraries/dxdraw/rcpcx.h"
#include "libraries/dxdraw/surface.h"

#include <cstdio>
#include <cstring>

// These values hold until skelet2d_load_settings replaces them. The lock must start at 0, or the
// first setter called would stop the game.
t_skelet2d_settings g_skelet2d_settings = {
    .screen_mode = 0,
    .program_name = "Torvane Game",
    .index_filename = "Resource.ind",
    .image_filename = "Resource.img",
    .mouse_type = 1,
    .sound_on = 1,
    .sound_buffers = 60,
    .palette_low = "Pallow.pcx",
    .palette_high = "Palhigh.pcx",
    .show_palette = 0,
    .locked = 0,
    .render_focus = FOCUS_BUFFER_SCREEN,
    .music_volume = 0,
    .sfx_volume = 0,
    .police_volume = 0,
    .debug = 0,
    .d3d_driver_index = 0,
    .driver_guid = {},
    .driver_name = "",
};

namespace
{
constexpr const char* k_class_name = "Torvane Entertainment";
constexpr int k_last_screen_mode = 5;
// The sound library allocates its slot table from this count before any
// sample is loaded; a few hundred slots are more than a race ever plays at
// once, and a mistyped value would otherwise ask for gigabytes.
constexpr int k_max_sound_buffers = 1024;

void check_unlocked(const char* function)
{
    if (g_skelet2d_settings.locked)
        fatal_error("%s(%d) - Function: %s - Unable to adjust settings, 'skelet2d_init' already "
                    "called.\n",
                    SRC_FILE, __LINE__, function);
}

// Length counts characters without the terminator, so out needs length + 1 bytes. Longer text is
// cut, and a null text gives an empty string.
void copy_text(char* out, const char* text, int length)
{
    std::snprintf(out, static_cast<size_t>(length) + 1, "%.*s", length, text ? text : "");
}

void load_palette_info(int etappe)
{
    char key[32];
    char line[200];
    std::snprintf(key, sizeof key, "etappe%d", etappe);
    read_ini_string_setting("PALET", key, line, sizeof line);
    // The entry must hold exactly two names, low first and then high, as in "a.pcx,b.pcx".
    if (get_ini_arguments_online(line, ",") != 2)
        fatal_error("(load_palette_info) %s(%d) : Invalid number of arguments for palets", SRC_FILE,
                    __LINE__);
    // Room for 12 characters and the terminator, the same limit that skelet2d_set_palette_filename
    // applies.
    char low[13], high[13];
    get_ini_argument_string(0, low, sizeof low);
    get_ini_argument_string(1, high, sizeof high);
    skelet2d_set_palette_filename(low, high);
    log_printf("etappe nummer for palet = %d (%s) (%s)\n", etappe, low, high);
}

void load_driver_guid()
{
    char line[200];
    read_ini_string_setting("DIRECTX", "GUID", line, sizeof line);
    // An empty entry leaves driver_guid as it was.
    if (!line[0]) return;
    get_ini_arguments_online(line, ",");
    plat::Guid& g = g_skelet2d_settings.driver_guid;
    g.data1 = static_cast<std::uint32_t>(get_ini_argument_value(0));
    g.data2 = static_cast<std::uint16_t>(get_ini_argument_value(1));
    g.data3 = static_cast<std::uint16_t>(get_ini_argument_value(2));
    for (int i = 0; i < 8; ++i)
        g.data4[i] = static_cast<std::uint8_t>(get_ini_argument_value(3 + i));
}
} // namespace

void skelet2d_load_settings(const char* ini_file)
{
    // The ini reader works on one current file. The etappe number must be read from game.ini
    // before switching, because all the later reads, including those in load_palette_info, use
    // ini_file.
    set_ini_filename("game.ini");
    const int etappe = read_ini_value_setting("ETAPPE", "ETAPPE");
    set_ini_filename(ini_file);
    char text[200];
    skelet2d_set_resolution(read_ini_value_setting("PROGRAM", "RESOLUTION"));
    read_ini_string_setting("PROGRAM", "NAME", text, 32);
    skelet2d_set_program_name(text);
    skelet2d_set_renderfocus(read_ini_value_setting("PROGRAM", "FOCUS"));
    skelet2d_set_mouse_type(read_ini_value_setting("MOUSE", "TYPE"));
    skelet2d_set_sound_buffers(read_ini_value_setting("SOUND", "BUFFERS"));
    skelet2d_set_sound(read_ini_value_setting("SOUND", "ON"));
    skelet2d_set_music_volume(read_ini_value_setting("SOUND", "MUSICVOLUME"));
    skelet2d_set_sfx_volume(read_ini_value_setting("SOUND", "SFXVOLUME"));
    skelet2d_set_police_volume(read_ini_value_setting("SOUND", "POLICEVOLUME"));
    read_ini_string_setting("IMG", "RCSFILE", text, 32);
    skelet2d_set_image_filename(text);
    load_palette_info(etappe);
    skelet2d_set_show_palette(read_ini_value_setting("PALET", "SHOW"));
    skelet2d_set_debug(read_ini_value_setting("HELPDESK", "DEBUGON"));
    // The driver index, name and GUID are written directly, without a setter. Loading after
    // skelet2d_init still stops earlier, at skelet2d_set_resolution.
    g_skelet2d_settings.d3d_driver_index = read_ini_value_setting("DIRECTX", "INDEX");
    read_ini_string_setting("DIRECTX", "NAME", g_skelet2d_settings.driver_name, 200);
    load_driver_guid();
}

// The mode is stored without a range check; skelet_set_resolutie stops the game later if it is
// outside 0 to 5.
void skelet2d_set_resolution(int mode)
{
    check_unlocked("skelet2d_set_resolution()");
    g_skelet2d_settings.screen_mode = mode;
}

void skelet2d_set_program_name(const char* name)
{
    check_unlocked("skelet2d_set_program_name()");
    copy_text(g_skelet2d_settings.program_name, name, 31);
}

// One base name gives both resource files, so it must come without an extension: "Resource"
// becomes "Resource.img" and "Resource.ind". Only the first 8 characters are kept, so "Resource1"
// would name the same pair.
void skelet2d_set_image_filename(const char* name)
{
    check_unlocked("skelet2d_set_image_filename()");
    char base[9];
    copy_text(base, name, 8);
    std::snprintf(g_skelet2d_settings.image_filename, sizeof g_skelet2d_settings.image_filename,
                  "%s.img", base);
    std::snprintf(g_skelet2d_settings.index_filename, sizeof g_skelet2d_settings.index_filename,
                  "%s.ind", base);
}

void skelet2d_set_mouse_type(int type)
{
    check_unlocked("skelet2d_set_mouse_type()");
    if (type < 1 || type > 2)
        fatal_error("%s(%d) - Function: %s - Illegal mouse type %d. Legal values are in the range "
                    "[%d..%d].\n",
                    SRC_FILE, __LINE__, "skelet2d_set_mouse_type()", type, 1, 2);
    g_skelet2d_settings.mouse_type = type;
}

// Does not check the lock, so sound can be switched on or off while the game runs.
void skelet2d_set_sound(int on)
{
    if (on < 0 || on > 1)
        fatal_error(
            "%s(%d) - Function: %s - Illegal sound setting %d. Legal values are %d and %d.\n",
            SRC_FILE, __LINE__, "skelet2d_set_sound()", on, 0, 1);
    g_skelet2d_settings.sound_on = on;
}

void skelet2d_set_sound_buffers(int count)
{
    check_unlocked("skelet2d_set_sound_buffers()");
    // A count of 1024 is still accepted; 1025 stops the game.
    if (count > k_max_sound_buffers)
        fatal_error("%s(%d) - Function: %s - Illegal number of sound buffers %d. Legal values are "
                    "at most %d.\n",
                    SRC_FILE, __LINE__, "skelet2d_set_sound_buffers()", count, k_max_sound_buffers);
    g_skelet2d_settings.sound_buffers = count;
}

void skelet2d_set_palette_filename(const char* low, const char* high)
{
    check_unlocked("skelet2d_set_palette_filename()");
    copy_text(g_skelet2d_settings.palette_low, low, 12);
    copy_text(g_skelet2d_settings.palette_high, high, 12);
}

void skelet2d_set_show_palette(int on)
{
    check_unlocked("skelet2d_set_show_palette()");
    if (on < 0 || on > 1)
        fatal_error(
            "%s(%d) - Function: %s - Illegal show setting %d. Legal values are %d and %d.\n",
            SRC_FILE, __LINE__, "skelet2d_set_show_palette()", on, 0, 1);
    g_skelet2d_settings.show_palette = on;
}

void skelet2d_set_debug(int on)
{
    check_unlocked("skelet2d_set_debug()");
    if (on != 0 && on != 1)
        fatal_error(
            "%s(%d) - Function: %s - Illegal debug setting %d. Legal values are %d and %d.\n",
            SRC_FILE, __LINE__, "skelet2d_set_debug()", on, 0, 1);
    g_skelet2d_settings.debug = on;
}

// Translates the ini's 0 or 1 into the library's focus constant. For screen modes 3 and 4 the
// choice does not last, because use_3d_board sets the back screen.
void skelet2d_set_renderfocus(int focus)
{
    check_unlocked("skelet2d_set_renderfocus()");
    if (focus == 0)
        g_skelet2d_settings.render_focus = FOCUS_BACK_SCREEN;
    else if (focus == 1)
        g_skelet2d_settings.render_focus = FOCUS_BUFFER_SCREEN;
    else
        fatal_error("%s(%d) - Function: %s - Illegal parameter %d.\n", SRC_FILE, __LINE__,
                    "skelet2d_set_renderfocus()", focus);
}

// The three volume setters check neither the lock nor a range, so volumes can change during play
// and are stored as given.
void skelet2d_set_music_volume(int volume)
{
    g_skelet2d_settings.music_volume = volume;
}
void skelet2d_set_sfx_volume(int volume)
{
    g_skelet2d_settings.sfx_volume = volume;
}
void skelet2d_set_police_volume(int volume)
{
    g_skelet2d_settings.police_volume = volume;
}

int skelet2d_get_resolution()
{
    return g_skelet2d_settings.screen_mode;
}
int skelet2d_get_mouse_type()
{
    return g_skelet2d_settings.mouse_type;
}
int skelet2d_get_sound()
{
    return g_skelet2d_settings.sound_on;
}
int skelet2d_get_sound_buffers()
{
    return g_skelet2d_settings.sound_buffers;
}
int skelet2d_get_music_volume()
{
    return g_skelet2d_settings.music_volume;
}
int skelet2d_get_sfx_volume()
{
    return g_skelet2d_settings.sfx_volume;
}
int skelet2d_get_police_volume()
{
    return g_skelet2d_settings.police_volume;
}
int skelet2d_get_show_palette()
{
    return g_skelet2d_settings.show_palette;
}
int skelet2d_get_debug()
{
    return g_skelet2d_settings.debug;
}
// Returns the library's focus constant, not the 0 or 1 from the ini file.
int skelet2d_get_renderfocus()
{
    return g_skelet2d_settings.render_focus;
}

namespace
{
// Screen modes 3 and 4: a 3D board, or the driver the settings name.
void use_3d_board(int library_mode)
{
    set_xvga_variable(XVGA_VAR_DRIVER_CHOICE, 1, 0);
    set_xvga_variable(XVGA_VAR_SCREEN_MODE, library_mode, 0);
    g_skelet2d_settings.render_focus = FOCUS_BACK_SCREEN;
    // Index 0 keeps driver choice 1 set above. Any other index replaces it with 4 and registers
    // the driver described by the settings, for which the list must be allocated first.
    if (g_skelet2d_settings.d3d_driver_index != 0)
    {
        set_xvga_variable(XVGA_VAR_DRIVER_CHOICE, 4, 0);
        alloc_dd_driver_list(100);
        add_dd_driver(&g_skelet2d_settings.driver_guid, g_skelet2d_settings.driver_name,
                      g_skelet2d_settings.driver_name);
    }
}
} // namespace

// Hands the chosen mode to the library as variables, which skelet2d_init does before the library
// starts. The result tells skelet2d_init whether to turn on the 8 to 16 bit pixel conversion: 0
// for modes 0 and 1, 1 for modes 2 to 5.
int skelet_set_resolutie()
{
    log_printf("set xvga vars allowmodex\n");
    set_xvga_variable(XVGA_VAR_COOP_FLAGS, static_cast<int>(plat::DDSCL_ALLOWMODEX), 1);
    log_printf("set xvga vars RESOLUTION\n");
    switch (g_skelet2d_settings.screen_mode)
    {
    case 0:
        set_xvga_variable(XVGA_VAR_DRIVER_CHOICE, 0, 0);
        set_xvga_variable(XVGA_VAR_SCREEN_MODE, 0, 0);
        return 0;
    case 1:
        set_xvga_variable(XVGA_VAR_DRIVER_CHOICE, 0, 0);
        set_xvga_variable(XVGA_VAR_SCREEN_MODE, 3, 0);
        return 0;
    case 2:
        set_xvga_variable(XVGA_VAR_DRIVER_CHOICE, 0, 0);
        set_xvga_variable(XVGA_VAR_SCREEN_MODE, 9, 0);
        return 1;
    // Uses the same library mode 9 as case 2, but with a 3D driver choice and the back screen as
    // render focus.
    case 3:
        use_3d_board(9);
        return 1;
    case 4:
        use_3d_board(10);
        return 1;
    case k_last_screen_mode:
        set_xvga_variable(XVGA_VAR_DRIVER_CHOICE, 0, 0);
        set_xvga_variable(XVGA_VAR_SCREEN_MODE, 6, 0);
        // Mode 5 also returns 1, but runs on the software device instead of a 3D board.
        d3dlib_force_software_device(1);
        return 1;
    default:
        // No return follows, so this branch relies on fatal_error not coming back.
        fatal_error("%s(%d) - Function: %s - Illegal resolution %d.\n", SRC_FILE, __LINE__,
                    "skelet_set_resolutie()", g_skelet2d_settings.screen_mode);
    }
}

// The colour curve is chosen before the library starts. A failed start ends the game here, so the
// later steps of skelet2d_init can count on a running library.
void skelet2d_init_2d_lib(void* instance, int show_command)
{
    if (g_gfx_gamma) set_color_curve(1);
    log_printf("init xvga lib\n");
    if (!init_xvga_lib(instance, show_command, k_class_name, g_skelet2d_settings.program_name))
    {
        log_printf("error : couldn't initialize program\n");
        fatal_error("%s(%d) : Function: %s - 'init_xvga_lib' failed.\n", SRC_FILE, __LINE__,
                    "skelet2d_init_2d_lib()");
    }
}

void skelet2d_init(void* instance, int show_command)
{
    // The result is kept because the mode must be set before the library starts, while the pixel
    // conversion is only switched on afterwards.
    const int deep = skelet_set_resolutie();
    skelet2d_init_2d_lib(instance, show_command);
    if (deep) set_pixel_conversion(PIXCONV_8_TO_16);
    // Both names come from the same base name, so the index and the image belong together.
    init_fileio(g_skelet2d_settings.index_filename, g_skelet2d_settings.image_filename);
    log_printf("Calibrating joysticks\n");
    calibrate_joysticks();
    log_printf("set mouse type\n");
    set_mouse_type(g_skelet2d_settings.mouse_type);
    log_printf("init mouse\n");
    init_mouse();
    log_printf("mouse off\n");
    mouse_off();
    log_printf("handle win msg\n");
    handle_win_msg();
    if (g_skelet2d_settings.show_palette)
    {
        log_printf("Flipping pages\n");
        update_screen();
    }
    // Set last, once the settings have been used: a later change to the screen mode or file names
    // would no longer match the running library.
    g_skelet2d_settings.locked = 1;
}

void skelet2d_exit()
{
    if (g_skelet2d_settings.sound_on) log_printf("Stopping all sounds\n");
    log_printf("Clear screen on exit\n");
    // A missing or lost screen cannot be cleared, so this is skipped and the shutdown goes on. The
    // null test must come first.
    if (xvga_screen && xvga_screen->is_lost() == plat::DD_OK)
        for (int i = 0; i < 2; ++i)
        {
            clear_focus(g_skelet2d_settings.render_focus, 0);
            update_screen();
        }
    log_printf("Exit fileio\n");
    // Closes in the reverse order of skelet2d_init, with the files before the library.
    exit_fileio();
    log_printf("Exit xvga lib\n");
    exit_xvga_lib();
}

void load_skeleton_palette()
{
    const int mode = g_skelet2d_settings.screen_mode;
    // Only the 3D board modes take the high palette. Modes 2 and 5 use the low one, although they
    // also run with 16-bit conversion.
    const bool high = mode == 3 || mode == 4;
    const char* file = high ? g_skelet2d_settings.palette_high : g_skelet2d_settings.palette_low;
    // Without its palette every picture would convert through black: stop here.
    if (load_pcx_palette(file, 1) != 0)
        fatal_error("%s(%d) - Function: %s - Unable to load palette file %s.\n", SRC_FILE, __LINE__,
                    "load_skeleton_palette()", file);
    log_printf(high ? "loading hires pallet %s\n" : "loading lowres pallet %s\n", file);
    log_printf("Locking Pallette\n");
    // All 256 entries are set before they are marked read-only.
    set_palette_entries(xvga_palette_entries, 0, 256);
    set_palette_flags(xvga_palette_entries, 0, 256, D3DPAL_READONLY, 1);
}
