/*
 * Prepares a race from the chosen screen mode up to the last car and camera. init_game runs the
 * steps in a fixed order: the display mode sets g_hardware_3d, the settings and the 3D library
 * follow, and then three helpers build the presentation, the race engine with its stage, and the
 * effects, cars and timers. Later steps read globals that earlier ones fill, so moving a step can
 * leave it with old values. Errors that make a race impossible go to fatal_error, while missing
 * alpha blending only switches effects off.
 */
#include "game/gm_init.h"
#include "game/ev_arrest.h"
#include "libraries/dxdraw/surface.h"
#include "libraries/dxdraw/initlib.h"
#include "libraries/dxdraw/pformat.h"
#include "libraries/dx3d/math3d.h"
#include "libraries/dx3d/text.h"
#include "libraries/dx3d/object3d.h"
#include "libraries/dx3d/mesh.h"
#include "libraries/dx3d/d3dev.h"
#include "engine/obj_dmg.h"
#include "engine/obj_main.h"
#include "engine/obj_mstx.h"
#include "engine/rd_main.h"
#include "game/ai_main.h"
#include "game/anm_main.h"
#include "game/car_data.h"
#include "game/car_list.h"
#include "game/car_snd.h"
#include "game/cm_main.h"
#include "game/ev_main.h"
#include "game/gfx_2d.h"
#include "game/gfx_progress.h"
#include "game/gfx_radar.h"
#include "game/gfx_skid.h"
#include "game/gfx_sky.h"
#include "game/gfx_flag.h"
#include "game/gfx_shdw.h"
#include "game/gfx_sprk.h"
#include "game/gfx_wolk.h"
#include "game/gm_settings.h"
#include "game/gm_timer.h"
#include "game/input.h"
#include "game/par_main.h"
#include "game/prt_main.h"
#include "game/pth_main.h"
#include "game/skelet2d.h"
#include "game/snd_main.h"
#include "game/tob_main.h"
#include "game/tr_main.h"
#include "libraries/dx3d/d3dlib.h"
#include "libraries/dxdraw/inifile.h"
#include "libraries/dxdraw/msg.h"
#include "platform/core/profile.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

// Filled by check_alpha_blending only when it succeeds; otherwise they stay 0.
unsigned g_alpha_src_blend_caps = 0, g_alpha_dst_blend_caps = 0;
int g_max_traffic_right = 5, g_max_traffic_left = 7;

namespace
{
constexpr int k_max_objects = 2500;
constexpr int k_max_textures = 100;
// Counts the closing zero, so format_string returns at most 1023 characters.
constexpr int k_format_size = 1024;

// In the order of Direct3D's blend numbers, which start at 1: name i belongs to bit i and to blend
// number i + 1, so SRCALPHA, number 5, is entry 4. log_blend_caps depends on this order.
constexpr const char* k_blend_names[13] = {
    "ZERO",        "ONE",          "SRCCOLOR",       "INVSRCCOLOR", "SRCALPHA",
    "INVSRCALPHA", "DESTALPHA",    "INVDESTALPHA",   "DESTCOLOR",   "INVDESTCOLOR",
    "SRCALPHASAT", "BOTHSRCALPHA", "BOTHINVSRCALPHA"};

// The skeleton's screen mode index.
int skeleton_screen_mode()
{
    return skelet2d_get_resolution();
}

// The hardware description's triangle blend capabilities; false when the
// device has given no description.
bool query_blend_caps(unsigned& src, unsigned& dst)
{
    // Cleared first, so the caller gets zeros and no leftovers when there is no description.
    src = dst = 0;
    if (d3d_device.m_desc.m_valid != 1) return false;
    src = d3d_device.m_desc.m_hardware.src_blend_caps;
    dst = d3d_device.m_desc.m_hardware.dest_blend_caps;
    return true;
}

void set_traffic_limits()
{
    // Any difficulty other than 0 doubles the limits.
    if (g_difficulty)
    {
        g_max_traffic_right = 10;
        g_max_traffic_left = 14;
    }
    else
    {
        g_max_traffic_right = 5;
        g_max_traffic_left = 7;
    }
}

// The engine sounds of the player's model ("RACER_%d") by its car type.
void load_player_engine_sound()
{
    char name[32];
    // Car 3 looks up the model "RACER_3", whose car type selects the sounds.
    std::snprintf(name, sizeof name, "RACER_%d", g_player_car);
    g_car_sound.Load(vehicle_data_get(g_vehicle_data, name).CarType, "CAR_SND.INI");
}

// Steps 9 to 16: the 2D layer, the sky, the game actions and the sounds.
void init_presentation()
{
    log_printf("init_2d_graphics ( )\n");
    // Any result other than 0 is a failure and is passed on in the message.
    if (int r = init_2d_graphics(); r != 0)
        fatal_error("%s(%d) : could not load the head-up display images (%d)", SRC_FILE, __LINE__,
                    r);
    handle_progress_bar();
    log_printf("init_color_key_bufferscreen()\n");
    init_color_key_bufferscreen();
    log_printf("init_ascii_fonts()\n");
    init_ascii_fonts();
    log_printf("init_moving_sky( )\n");
    // Needs g_screen_res and g_hardware_3d from set_game_display to choose its picture, or to do
    // nothing.
    init_moving_sky();
    log_printf("init_game_actions()\n");
    init_game_actions();
    log_printf("InitSndFxEngine()\n");
    // The sound engine is started before the engine sound and the speech samples are loaded into
    // it.
    InitSndFxEngine();
    load_player_engine_sound();
    register_speech_samples();
    handle_progress_bar();
}

// VISIBLECHUNKS counts the chunks drawn after the first. More than the
// road's other chunks (a player may well ask for 1000 to see everything)
// would draw chunks twice and reach past the road's end: the whole road
// once is the most there is to see.
void bound_visible_chunks()
{
    // On a road of 120 chunks the limit is 119, as the first chunk is not counted. A road with one
    // chunk or none gives no usable limit and leaves the setting alone.
    const int most = g_road.m_chunks.m_size - 1;
    if (most > 0 && g_visible_chunks > most) g_visible_chunks = most;
}

// Steps 17 to 26: animations, the race engine, its handler tables and the stage.
void init_race()
{
    log_printf("init_3d_anim_config ( )\n");
    load_anim_config();
    g_anim_type_manager.anm_load_anim_types("anmtypes.ini");
    log_printf("check_texture_copy ( )\n");
    log_printf("rceng_init_engine ( )\n");
    const t_track_info& track = g_track_info[g_etappe];
    // The four track textures are fetched first because the engine takes their numbers when it
    // starts.
    const int road = get_texture(track.m_pcx[TRACK_PCX_ROAD], g_hardware_3d, 1);
    const int land = get_texture(track.m_pcx[TRACK_PCX_LAND], g_hardware_3d, 1);
    const int rail = get_texture(track.m_pcx[TRACK_PCX_RAIL], g_hardware_3d, 1);
    const int extra = get_texture(track.m_pcx[TRACK_PCX_EXTRA], g_hardware_3d, 1);
    rceng_init_engine(2500, road, land, rail, extra);
    handle_progress_bar();
    log_printf("init_track_object_types()\n");
    init_track_object_types();
    log_printf("init_all_triggers()\n");
    init_all_triggers();
    log_printf("clear_car_list ( )\n");
    clear_car_list();
    log_printf("init_car_shadow_object ( )\n");
    init_car_shadow_object();
    set_car_shadow_callback();
    log_printf("init_ai_states(  )\n");
    init_ai_states(50);
    log_printf("init_cop_ai_states( )\n");
    log_printf("rceng_load_etappe ( )\n");
    // The progress callback and the object creator must be in place before rceng_load_etappe,
    // which works with them while the stage loads.
    rceng_set_loading_step_callback(handle_progress_bar);
    rceng_set_track_object_creator(tob_create_track_object);
    rceng_load_etappe(g_track_info[g_etappe].m_name);
    tr_check_time_check_places();
    // A start chunk of 0 means none was chosen, so one is searched for, which needs the loaded
    // stage.
    if (g_start_chunk == 0) g_start_chunk = find_start_chunk();
    // Has to wait for the stage too, since it reads the road's length.
    bound_visible_chunks();
    // The setting says "off" while the engine expects "on", so the value is turned round.
    rceng_set_collision_detection(g_collision_off ? 0 : 1);
}

// Steps 27 to 38: effects, cars, paths, timers, cameras and the last settings.
void init_field()
{
    log_printf("init_particle_emitters()\n");
    init_particle_emitters();
    if (g_gfx_radar)
    {
        log_printf("init_radar()\n");
        g_radar.init_radar(g_hardware_3d, g_opponents);
    }
    log_printf("init_sparks()\n");
    init_sparks();
    log_printf("init_clouds()\n");
    // Reads g_gfx_alpha_blending, so init_alpha_blending must have run; without the blend modes it
    // needs it clears g_gfx_clouds.
    init_clouds();
    log_printf("init_finish_flag()\n");
    init_finish_flag();
    log_printf("init_skidmarks()\n");
    init_skidmarks();
    handle_progress_bar();
    log_printf("init_bkg ()\n");
    // Follows set_game_render_states because fog may replace the texture blend and filtering
    // chosen there.
    init_bkg();
    log_printf("init_game_cars ( )\n");
    init_game_cars();
    log_printf("init_3d_paths()\n");
    init_3d_paths();
    log_printf("init_etappe_timer()\n");
    init_etappe_timer();
    handle_progress_bar();
    log_printf("init_game_cameras ( )\n");
    init_game_cameras();
    const t_track_info& track = g_track_info[g_etappe];
    rceng_set_ambient_colour(track.m_ambient[0], track.m_ambient[1], track.m_ambient[2]);
    snd_set_sfx_volume();
}
} // namespace

// Runs the whole preparation once, in an order that matters: set_game_display decides the renderer
// that nearly every later step asks for, and init_3d_library makes room for textures and objects
// before anything loads them.
void init_game()
{
    log_printf("==== Entry init_game ====\n");
    log_printf("set_game_display ( )\n");
    set_game_display();
    log_printf("ini_load_all ( )\n");
    ini_load_all();
    log_printf("init_3d_library ( )\n");
    init_3d_library();
    set_traffic_limits();
    log_printf("set_game_render_states ( )\n");
    set_game_render_states();
    log_printf("set_game_input ( )\n");
    set_game_input();
    // An opening angle of 0.45 pi is 81 degrees.
    d3dlib_set_game_projection(1.5f, 12500.0f, 0.45f * k_math_pi);
    log_printf("init_game_info()\n");
    init_game_info();
    init_presentation();
    init_race();
    init_field();
}

void set_game_display()
{
    // Turns the skeleton's mode into three globals. Modes 0 and 1 are 8-bit software modes at low
    // and high resolution, 2 and 3 are both hardware at high resolution, and 5 is software at low
    // resolution without the 8-bit flag. Any other mode, 4 included, is refused.
    switch (int mode = skeleton_screen_mode())
    {
    case 0:
    case 1:
        g_screen_res = mode;
        g_8bit_mode = 1;
        g_hardware_3d = 0;
        break;
    case 2:
    case 3:
        g_screen_res = 1;
        g_8bit_mode = 0;
        g_hardware_3d = 1;
        break;
    case 5:
        g_screen_res = 0;
        g_8bit_mode = 0;
        g_hardware_3d = 0;
        break;
    default:
        fatal_error("(set_game_display) %s(%d) : Invalid resolution GAME supports only 320x200 "
                    "OR 640x480",
                    SRC_FILE, __LINE__);
    }
    // The engine keeps its own draw mode, so it has to be told whenever g_hardware_3d changes.
    rceng_set_draw_mode(g_hardware_3d);
}

void init_3d_library()
{
    obj3d_set_rotation_order(0);
    mesh_init(1000);
    init_damages(1000);
    log_printf("Initing textures %d\n", k_max_textures);
    if (!g_hardware_3d)
    {
        // The cell layout is set before text_init and before the main texture is added below.
        text_set_partition(6.0f); // six cells per side of the main texture
        g_anim_system.animsys_set_software_textures(1);
    }
    text_init(k_max_textures);
    log_printf("loading background pic\n");
    if (!g_hardware_3d)
        text_add_main_texture("init.pcx"); // texture 0
    else
    {
        if (g_gfx_gamma)
        {
            set_color_curve(0);
            set_color_curve(1);
        }
        text_set_source_type(1);         // TGA files
        // The value holds blue, green and red from the high byte to the low one.
        set_transparent_color(0x7F00FF); // red 255, green 0, blue 127
    }
    load_skeleton_palette();
    if (g_resize_texture) text_set_square_textures(1);
    log_printf("Initing objects %d\n", k_max_objects);
    obj3d_init(k_max_objects);
    // Comes last here and only reads the device description; it may turn g_gfx_alpha_blending off
    // for the effects set up later.
    init_alpha_blending();
}

// Returns 1 when the device reports at least one source or destination blend mode, and stores both
// masks then. This is a rough test: an effect that needs certain modes must check their bits
// itself, as init_clouds does.
int check_alpha_blending()
{
    if (!g_hardware_3d) return 0;
    log_printf("Checking alpha blending capabalities...\n");
    unsigned src = 0, dst = 0;
    if (!query_blend_caps(src, dst))
    {
        log_printf("Can't get alpha caps: alpha blending disabled.\n");
        return 0;
    }
    if (src == 0 && dst == 0)
    {
        log_printf("No source or destination alpha blending supported.\n");
        return 0;
    }
    g_alpha_src_blend_caps = src;
    g_alpha_dst_blend_caps = dst;
    log_printf("Alpha blending supported.\n");
    return 1;
}

void log_blend_caps()
{
    // Twenty-six lines of log are written only in debug mode.
    if (!skelet2d_get_debug()) return;
    for (int i = 0; i < 13; ++i)
    {
        const unsigned bit = 1u << i;
        // Bit i is set when the mode is supported; bit 4, for example, stands for SRCALPHA.
        log_printf(g_alpha_src_blend_caps & bit ? "%s source blend mode supported.\n"
                                                : "%s source blend mode not supported.\n",
                   k_blend_names[i]);
        log_printf(g_alpha_dst_blend_caps & bit ? "%s destination blend mode supported.\n"
                                                : "%s destination blend mode not supported.\n",
                   k_blend_names[i]);
    }
}

void init_alpha_blending()
{
    // The software renderer leaves the player's setting as it is, so code that reads it must also
    // test g_hardware_3d.
    if (!g_hardware_3d) return;
    if (check_alpha_blending())
        log_blend_caps();
    else
        g_gfx_alpha_blending = 0;
}

void load_anim_config()
{
    log_printf("load_anim_config\n");
    // The configuration is read before the animations are loaded.
    anm_configure();
    anm_load_all();
}

void set_game_input()
{
    log_printf("set_game_input\n");
    // Selects the file for the read_ini_value_setting calls that follow, so it must come before
    // them.
    set_ini_filename("GAME.INI");
    // The order of these names is the order in which init_input_module takes the values, so the
    // two must be changed together.
    const char* keys[] = {"LEFT", "RIGHT", "UP", "DOWN", "EXTRA1", "EXTRA2", "EXTRA3"};
    int values[7];
    for (int i = 0; i < 7; ++i)
        values[i] = read_ini_value_setting("INPUT", keys[i]);
    const int device = read_ini_value_setting("INPUT", "DEVICE");
    const int sensitivity = read_ini_value_setting("INPUT", "SENSITIVITY");
    // A percentage: the steering response takes 100 minus it as the power of
    // its curve and as its divisor, which lose their sense (and their
    // arithmetic its range) outside 0 to 100.
    if (sensitivity < 0 || sensitivity > 100)
        fatal_error("(set_game_input) %s(%d) : Invalid SENSITIVITY %d in GAME.INI [INPUT] (allowed "
                    "0 to 100)",
                    SRC_FILE, __LINE__, sensitivity);
    init_input_module(values[0], values[1], values[2], values[3], values[4], values[5], values[6],
                      0, sensitivity);
    // The devices are chosen after the module has its keys and sensitivity.
    set_input_devices(device);
}

void set_game_render_states()
{
    log_printf("set_game_render_states\n");
    set_ini_filename("game.ini");
    // Kept in a global because choose_fog looks at it again when it picks the fog's texture mode.
    g_filter = read_ini_value_setting("OPTIONS", "FILTER");
    d3d_device.set_texture_blend(g_hardware_3d ? plat::TBLEND_MODULATE : plat::TBLEND_COPY);
    if (g_filter == 2)
    {
        // FILTER 2 switches filtering on for hardware only; with the software renderer the
        // device's state is left untouched.
        if (g_hardware_3d) d3d_device.set_filtering(1);
    }
    else
        d3d_device.set_filtering(0); // the cache skips it when already nearest
    if (g_hardware_3d) d3d_device.set_shade_mode(plat::SHADE_GOURAUD);
}

void init_etappe_timer()
{
    // In 64 bits: a track time beyond what the timer holds means no limit, not
    // a wrapped (negative, fatal) duration.
    const long long lap_limit = static_cast<long long>(g_track_info[g_etappe].m_track_time) * 1000;
    // A track time of 180 seconds gives 180000. One of 3000000 seconds gives 3000000000, more than
    // an int holds, and is cut to 2147483647.
    gm_init_timer(0, static_cast<int>(std::min<long long>(lap_limit, 0x7FFFFFFF)), 0);
    set_ini_filename("GAME.INI");
    g_checkpoint_speed = read_ini_value_setting("PLAYER", "checkpoint_speed");
    // A speed of 0 or less would make the duration useless, so 50 takes its place before the
    // multiplication below.
    if (g_checkpoint_speed <= 0) g_checkpoint_speed = 50;
    // In 64 bits: a large checkpoint_value must not wrap into a valid-looking duration.
    long long duration =
        static_cast<long long>(read_ini_value_setting("PLAYER", "checkpoint_value")) *
        g_checkpoint_speed;
    // A value of 600 at speed 50 gives 30000 and is kept. Results of 0 or less, or too large for
    // an int, fall back to 5000 and are not cut to the limit as the track time is.
    if (duration <= 0 || duration > 0x7FFFFFFF) duration = 5000;
    // Kept beside the timer, so the duration can be used again after the count-down has started.
    g_checkpoint_duration = static_cast<int>(duration);
    gm_init_timer(11, g_checkpoint_duration, 1);
}

void init_color_key_bufferscreen()
{
    // Both ends of the key range are 0, so exactly the pixels with value 0 are left out when the
    // buffer screen is the source of a keyed blit.
    const plat::ColorKey key{0, 0};
    const plat::HRESULT hr = xvga_buffer_screen->set_color_key(plat::DDCKEY_SRCBLT, &key);
    if (hr != plat::DD_OK) fatal_error("Error setting color key %s!", dd_error_name(hr));
}

void init_game_info()
{
    g_laps_done = 0;
}

// Formats like printf into a string of its own, so the result stays valid for as long as the
// caller keeps it. The arguments must match the format, as with printf.
std::string format_string(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    std::string text = plat::vformat_c(format, args);
    va_end(args);
    // Longer text is cut without a message: 1500 characters become 1023, while 1023 pass
    // unchanged.
    if (text.size() >= static_cast<std::size_t>(k_format_size)) text.resize(k_format_size - 1);
    return text;
}
