/*
 * Tests how the game turns its settings into working state, and the order in which init_game does
 * so. The smaller tests write single INI values or set a global, call one set-up function and
 * compare the globals, timers or device states it leaves. Values out of range either fall back to
 * a default, are clamped, or end the program with a message, and the tests pin which of these
 * applies. The last test builds a whole data folder from the demo, starts the libraries and then
 * init_game, and checks the log it writes.
 */
#include "tests/common/own_process.h"
#include "game/gm_init.h"
#include "game/gm_settings.h"
#include "game/gm_timer.h"
#include "game/input.h"
#include "game/skelet2d.h"
#include "libraries/dx3d/d3dev.h"
#include "libraries/dx3d/d3dlib.h"
#include "libraries/dxdraw/initlib.h"
#include "libraries/dxdraw/msg.h"
#include "platform/core/app.h"
#include "platform/raster/raster.h"
#include "settings_fixture.h"
#include "tests/common/log_order.h"
#include "tests/game/game3d_fixture.h"
#include "tests/common/death.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
TEST_F(SettingsTest, DisplayFlagsFromTheScreenMode)
{
    // One mode number decides three flags: the resolution, 8-bit colour and the hardware renderer.
    // Modes 2 and 3 give the same flags, and mode 5 is the low resolution without 8-bit colour.
    struct Case
    {
        const char* mode;
        int res, eight_bit, hardware;
    } cases[] = {{"0", 0, 1, 0}, {"1", 1, 1, 0}, {"2", 1, 0, 1}, {"3", 1, 0, 1}, {"5", 0, 0, 0}};
    for (const Case& c : cases)
    {
        g_skelet2d_settings.screen_mode = std::atoi(c.mode);
        set_game_display();
        EXPECT_EQ(g_screen_res, c.res) << c.mode;
        EXPECT_EQ(g_8bit_mode, c.eight_bit) << c.mode;
        EXPECT_EQ(g_hardware_3d, c.hardware) << c.mode;
    }
    // Mode 4 lies between valid modes and is still refused, so a plain range check from 0 to 5
    // would not do.
    for (const char* bad : {"4", "6", "-1"})
    {
        g_skelet2d_settings.screen_mode = std::atoi(bad);
        EXPECT_FATAL(set_game_display(), "Invalid resolution GAME supports only 320x200 OR 640x480")
            << bad;
    }
}

TEST_F(SettingsTest, CheckpointCountDown)
{
    plat::start_headless();
    // The duration is speed times value: 20 * 30 = 600. A speed of zero or less becomes 50, and 50
    // * 100 gives 5000. A value of zero or less keeps the speed but makes the duration 5000. So
    // does 1000 * 99999999, whose product does not fit an int.
    struct Case
    {
        const char *speed, *value;
        int expected_speed, expected_duration;
    } cases[] = {
        {"0", "100", 50, 5000}, {"-4", "100", 50, 5000}, {"20", "0", 20, 5000},
        {"20", "-3", 20, 5000}, {"20", "30", 20, 600},   {"1000", "99999999", 1000, 5000},
    };
    g_etappe = 0;
    g_track_info[0].m_track_time = 300;
    for (const Case& c : cases)
    {
        set("game.ini", "PLAYER", "checkpoint_speed", c.speed);
        set("game.ini", "PLAYER", "checkpoint_value", c.value);
        init_etappe_timer();
        EXPECT_EQ(g_checkpoint_speed, c.expected_speed) << c.speed << " " << c.value;
        EXPECT_EQ(g_checkpoint_duration, c.expected_duration) << c.speed << " " << c.value;
        // Timer 11 still shows its full duration because nothing has started it.
        EXPECT_EQ(gm_get_timer(11), c.expected_duration); // counts down, not started
    }
    // The track time is in seconds and the timer in milliseconds, so 300 becomes 300000. Unlike
    // the checkpoint timer, this one does not count down.
    EXPECT_EQ(g_game_timers[0].m_duration, 300000);
    EXPECT_EQ(g_game_timers[0].m_count_down, 0);
    // 3000000 s is 3000000000 ms, above 2147483647, so the duration is held at the largest int
    // instead of wrapping to a negative one.
    g_track_info[0].m_track_time = 3000000; // more ms than an int holds
    init_etappe_timer();
    EXPECT_EQ(g_game_timers[0].m_duration, 0x7FFFFFFF);
    g_track_info[0].m_track_time = -1;
    EXPECT_FATAL(init_etappe_timer(), "Illegal value for timer:-1000 msecs!");
    // The track table is global and outlives this test, so the bad time must not stay in it.
    g_track_info[0].m_track_time = 300;
}

TEST(FormatStringTest, FormatsAndCutsLongTexts)
{
    EXPECT_EQ(format_string("%s_%d %.2f", "RACER", 5, 0.5), "RACER_5 0.50");
    // Longer than the limit on purpose: of 1500 characters the first 1023 come back, and the cut
    // is no error.
    std::string long_text(1500, 'x');
    EXPECT_EQ(format_string("%s", long_text.c_str()), std::string(1023, 'x'));
}

// The driving keys come from GAME.INI [INPUT] in the order of the action bits.
// The software renderer's textures carry their own shading: it copies the
// texels, while the hardware renderer modulates them with the vertex colours
// and shades smoothly. Bilinear filtering is for the hardware renderer only;
// asked of the software one it leaves the filter as it was.
using RenderStates = Game3d;
TEST_F(RenderStates, TheRendererChoosesBlendFilterAndShading)
{
    struct Case
    {
        int hardware, filter;
        std::uint32_t blend, magnification, shading;
    };
    // The order of the rows matters. The third asks the software renderer for filter 2 and expects
    // linear only because the second row left it so. The fourth sets nearest again, which the last
    // row then finds.
    const Case cases[] = {
        {0, 0, plat::TBLEND_COPY, plat::FILTER_NEAREST, plat::SHADE_GOURAUD}, // shading as set up
        {1, 2, plat::TBLEND_MODULATE, plat::FILTER_LINEAR, plat::SHADE_GOURAUD},
        {0, 2, plat::TBLEND_COPY, plat::FILTER_LINEAR, plat::SHADE_GOURAUD},
        {1, 1, plat::TBLEND_MODULATE, plat::FILTER_NEAREST, plat::SHADE_GOURAUD},
        {0, 0, plat::TBLEND_COPY, plat::FILTER_NEAREST, plat::SHADE_GOURAUD},
    };
    plat::RasterDevice* device = d3d_device.device();
    ASSERT_NE(device, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "hardware " << c.hardware << " FILTER " << c.filter);
        // The filter is read from the file on each call, so every row writes its own game.ini
        // before set_game_render_states runs.
        write_file("game.ini", "[OPTIONS]\nFILTER=" + std::to_string(c.filter) + "\n");
        g_hardware_3d = c.hardware;
        set_game_render_states();
        EXPECT_EQ(device->render_state(plat::RS_TEXTUREMAPBLEND), c.blend);
        EXPECT_EQ(device->render_state(plat::RS_TEXTUREMAG), c.magnification);
        // One FILTER value drives both magnification and minification, so a row has a single
        // expected filter for the two.
        EXPECT_EQ(device->render_state(plat::RS_TEXTUREMIN), c.magnification);
        EXPECT_EQ(device->render_state(plat::RS_SHADEMODE), c.shading);
    }
}

TEST_F(SettingsTest, InputKeysAreReadInTheirOrder)
{
    const char* names[] = {"LEFT", "RIGHT", "UP", "DOWN", "EXTRA1", "EXTRA2", "EXTRA3"};
    // All seven values differ, so two actions swapped in g_input_keys would be noticed. The
    // position in both lists is the index of the key.
    const int keys[] = {65, 68, 87, 83, 32, 16, 17};
    for (int i = 0; i < 7; ++i)
        set("GAME.INI", "INPUT", names[i], std::to_string(keys[i]).c_str());
    set("GAME.INI", "INPUT", "DEVICE", "1");
    set_game_input();
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(g_input_keys[i], keys[i]) << names[i];
    // A percentage: beyond it the steering curve's power and divisor lost their range.
    set("GAME.INI", "INPUT", "SENSITIVITY", "2147483647");
    // The allowed range includes 0 and 100. The largest int tests the upper side, and -1 below is
    // the first value under the lower side.
    EXPECT_FATAL(set_game_input(),
                 "Invalid SENSITIVITY 2147483647 in GAME.INI [INPUT] (allowed 0 to 100)");
    set("GAME.INI", "INPUT", "SENSITIVITY", "-1");
    EXPECT_FATAL(set_game_input(), "Invalid SENSITIVITY -1 in GAME.INI [INPUT] (allowed 0 to 100)");
}

TEST_F(SettingsTest, InitGameLogsItsStepsInOrder)
{
    // init_game and the library start-up fill many globals. A process of its own keeps them away
    // from the other tests, and leftovers of those away from the log.
    race_run::in_own_process(
        [&]
        {
            plat::start_headless();
            set("game.ini", "GFX OPTIONS", "radar", "0");
            // The start-up loads the stage of track 1 ("sprint"): the demo stage under that name.
            const std::filesystem::path demo = std::filesystem::path(RARA_DEMO_DIR);
            // These copies come before the general copy below, which skips names that already
            // exist.
            for (const char* ext : {"cmp", "dmp", "pmp", "rmp", "omp", "INI"})
                std::filesystem::copy_file(demo / (std::string("DEMORING.") + ext),
                                           std::string("SPRINT.") + ext);
            // The track's road textures, under the names its [MAPS] entry gives.
            const std::pair<const char*, const char*> textures[] = {
                {"RW_ROAD", "R2"}, {"RW_LAND", "L2"}, {"RW_EXTRA", "E2"}, {"RW_RAIL", "A2"}};
            // Four textures with two extensions each make eight files. The demo's own names are
            // not the ones the track entry asks for.
            for (const auto& [from, to] : textures)
                for (const char* ext : {".pcx", ".tga"})
                    std::filesystem::copy_file(demo / (std::string(from) + ext),
                                               std::string(to) + ext);
            // Every other data file of the demo (pictures, fonts, archives, the 3D
            // animations with their meshes and textures, the vehicles and the sounds);
            // the settings files are the fixture's.
            for (const auto& entry : std::filesystem::directory_iterator(demo))
            {
                const std::string name = entry.path().filename().string();
                const std::string ext = entry.path().extension().string();
                const bool settings = ext == ".ini" || ext == ".INI";
                // Some INI files are game data and not settings. They are listed by name, so a new
                // data INI in the demo must be added here or the start-up will not find it.
                const bool data_ini = name.rfind("anim_", 0) == 0 || name == "anmtypes.ini" ||
                                      name == "car_cfg.ini" || name == "CAR_SND.INI" ||
                                      name == "SOUND.INI";
                // Without the exists check, copy_file would throw on a file that is already there.
                if ((!settings || data_ini) && !std::filesystem::exists(name))
                    std::filesystem::copy_file(entry.path(), name);
            }
            // The police, racers and traffic of the demo track.
            std::filesystem::copy_file(demo / "ETAPPE0.INI", "TRACK1.INI",
                                       std::filesystem::copy_options::overwrite_existing);
            set("varno.ini", "3D Anims", "general", "anim_gen.ini");
            set("varno.ini", "3D Anims", "1", "anim_trk.ini");
            set("varno.ini", "3D Anims", "League1", "anim_lg.ini");
            // The skeleton sections the start of the system library reads.
            set("varno.ini", "PROGRAM", "FOCUS", "0");
            set("varno.ini", "MOUSE", "TYPE", "1");
            set("varno.ini", "SOUND", "ON", "0");
            set("varno.ini", "SOUND", "BUFFERS", "60");
            set("varno.ini", "IMG", "RCSFILE", "Resource");
            set("varno.ini", "PALET", "etappe1", "Pallow.pcx,Palhigh.pcx");
            set("game.ini", "INPUT", "DEVICE",
                "1"); // the input module takes keyboard, joystick or wheel
            // The order counts: the settings are loaded first, the 2D skeleton starts next, and
            // the 3D library follows before init_game runs on top of them.
            skelet2d_load_settings("varno.ini");
            skelet2d_init(nullptr, 1);
            d3dlib_init(FOCUS_BACK_SCREEN, 10, 10, 4096); // as init_main does next
            set_log_output(0, 1);
            init_game();
            // Logging is switched off again before debug.txt is read, so the text compared is that
            // of init_game.
            set_log_output(0, 0);
            const std::string log = read_file("debug.txt");
            // The texts are matched as logged, odd spaces included, so a changed log line needs
            // its entry changed here. Moving a step fails the test even if the game still starts:
            // the render states, for example, are set on the device and so come after the 3D
            // library.
            expect_in_order(log, {"==== Entry init_game ====\n",
                                  "set_game_display ( )\n",
                                  "ini_load_all ( )\n",
                                  "init_3d_library ( )\n",
                                  "set_game_render_states ( )\n",
                                  "set_game_input ( )\n",
                                  "init_game_info()\n",
                                  "init_2d_graphics ( )\n",
                                  "init_color_key_bufferscreen()\n",
                                  "init_ascii_fonts()\n",
                                  "init_moving_sky( )\n",
                                  "init_game_actions()\n",
                                  "InitSndFxEngine()\n",
                                  "init_3d_anim_config ( )\n",
                                  "check_texture_copy ( )\n",
                                  "rceng_init_engine ( )\n",
                                  "init_track_object_types()\n",
                                  "init_all_triggers()\n",
                                  "clear_car_list ( )\n",
                                  "init_car_shadow_object ( )\n",
                                  "init_ai_states(  )\n",
                                  "init_cop_ai_states( )\n",
                                  "rceng_load_etappe ( )\n",
                                  " loading etappe: SPRINT\n",
                                  "m_chunks alloc 150\n",
                                  "init_particle_emitters()\n",
                                  "init_sparks()\n",
                                  "init_clouds()\n",
                                  "init_finish_flag()\n",
                                  "init_skidmarks()\n",
                                  "init_bkg ()\n",
                                  "init_game_cars ( )\n",
                                  "init_3d_paths()\n",
                                  "init_etappe_timer()\n",
                                  "init_game_cameras ( )\n"});
            EXPECT_EQ(log.find("init_radar()\n"), std::string::npos); // radar 0: not set up
            EXPECT_EQ(g_max_traffic_right, 5);                        // easy
            EXPECT_EQ(g_max_traffic_left, 7);
        });
}
} // namespace
