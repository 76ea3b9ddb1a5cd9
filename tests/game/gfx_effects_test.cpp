// Skid marks, smoke puffs, the moving sky, the finish flag, the car shadow
// and the radar on the headless device.
#include "game/gfx_flag.h"
#include "game/gfx_radar.h"
#include "game/gfx_shdw.h"
#include "game/gfx_skid.h"
#include "game/gfx_sky.h"
#include "game/gfx_wolk.h"
#include "tests/common/death.h"
#include "tests/game/effects_fixture.h"
#include "libraries/dxdraw/surface.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace
{
using SkidMarks = Effects;

// The sum equals the number of marks in use as long as m_active holds 0 or 1, the values the tests
// in this file see and set.
int active_marks()
{
    int n = 0;
    for (const t_skidmark& m : g_skidmarks)
        n += m.m_active;
    return n;
}

// A level of 4 or more starts or extends a mark, and a lower one ends the skid. The 100 calls at
// level 5 would take the count far past 98 if each added its pair of vertices, so the cap is
// reached well before the loop ends.
TEST_F(SkidMarks, ALongSkidStopsGrowingAtNinetyEightAndASecondSkidStartsANewMark)
{
    g_gfx_skidmarks = 1;
    init_skidmarks();
    for (int i = 0; i < 3; ++i)
        handle_skidmarks(g_player_object, 2); // below 4: no mark
    EXPECT_EQ(active_marks(), 0);
    handle_skidmarks(g_player_object, 6);
    ASSERT_EQ(g_skid_current_mark, 0);
    EXPECT_EQ(g_skidmarks[0].m_count, 2);
    // The expected value repeats the float division and the truncation to int, so a quotient that
    // rounds to just under 1200 frames cannot fail the test.
    EXPECT_EQ(g_skidmarks[0].m_lifetime, static_cast<int>(20.0f / (1.0f / 60.0f)));
    // alpha 200 - 16 x (6 - 4), over a 0x404040 grey; the wheel's pair 2 units either side.
    EXPECT_EQ(g_skidmarks[0].m_strip_a[0].color, 168u << 24 | 0x404040u);
    // The wheels' centre lines lie at x -8 and +8. With 2 units to either side, strip a gets -8 +
    // 2 = -6 and -8 - 2 = -10, and strip b starts at 8 + 2 = 10.
    EXPECT_FLOAT_EQ(g_skidmarks[0].m_strip_a[0].x, -6.0f);
    EXPECT_FLOAT_EQ(g_skidmarks[0].m_strip_a[1].x, -10.0f);
    EXPECT_FLOAT_EQ(g_skidmarks[0].m_strip_b[0].x, 10.0f);
    EXPECT_FLOAT_EQ(g_skidmarks[0].m_strip_a[0].y, 1.0f);
    for (int i = 0; i < 100; ++i)
        handle_skidmarks(g_player_object, 5);
    EXPECT_EQ(g_skidmarks[0].m_count, 98);
    // Level 3 ends the first skid, so level 4 counts as a new one and takes the next mark,
    // although the first is still active. At level 4 the alpha is 200 - 16 x 0 = 200.
    handle_skidmarks(g_player_object, 3);
    handle_skidmarks(g_player_object, 4);
    EXPECT_EQ(g_skid_current_mark, 1);
    EXPECT_EQ(active_marks(), 2);
    EXPECT_EQ(g_skidmarks[1].m_strip_a[0].color >> 24, 200u);
}

// A mark stays active after its skid ends, which is how the alternating 5 and 0 use up the whole
// pool, one mark per round.
TEST_F(SkidMarks, WithEveryMarkInUseANewSkidWaitsAndTriesAgain)
{
    g_gfx_skidmarks = 1;
    init_skidmarks();
    for (int i = 0; i < SKID_MARKS; ++i)
    {
        handle_skidmarks(g_player_object, 5);
        handle_skidmarks(g_player_object, 0);
    }
    ASSERT_EQ(active_marks(), SKID_MARKS);
    // With no free mark the previous level is left at 3, below the threshold of 4. The next call
    // at 5 therefore looks like the start of a skid again and searches for a mark, instead of
    // extending one that does not exist.
    handle_skidmarks(g_player_object, 5);
    EXPECT_EQ(g_skid_previous_level, 3); // the next frame tries again
    g_skidmarks[7].m_active = 0;
    handle_skidmarks(g_player_object, 5);
    EXPECT_EQ(g_skid_current_mark, 7);
}

// The lifetime of 10 counts calls of draw_skidmarks, including the first one, which has too few
// vertices to draw. The calls are 1 + 1 + 7 = 9 with the mark still active, and the tenth frees
// it.
TEST_F(SkidMarks, MarksFadeOnlyWithTheOptionAreDrawnFromTheirSecondPairAndExpire)
{
    g_gfx_skidmarks = 1;
    move_car(150.0f); // in the camera's view
    for (int fade : {0, 1})
    {
        g_gfx_fade_skmarks = fade;
        init_skidmarks();
        handle_skidmarks(g_player_object, 4);
        g_skidmarks[0].m_lifetime = 10;
        EXPECT_EQ(triangles_of(draw_skidmarks), 0u) << "only its first pair";
        // The car has to move on to lay the second pair away from the first. It then goes back, so
        // that the marks are drawn from the same place as before.
        move_car(160.0f);
        handle_skidmarks(g_player_object, 4);
        move_car(150.0f);
        const std::uint32_t before = g_skidmarks[0].m_strip_b[3].color >> 24;
        EXPECT_EQ(triangles_of(draw_skidmarks), 4u); // two strips of two triangles
        EXPECT_GT(d3d_device.device()->stats().pixels, 0u) << "seen from above";
        const std::uint32_t after = g_skidmarks[0].m_strip_b[3].color >> 24;
        // Alpha works in reverse here: a harder skid gives a lower value, and fading raises it by
        // an eighth of what is left to 255. From 200, the integer division gives 55 / 8 = 6, so
        // 206.
        if (fade)
            EXPECT_EQ(after, before + (255 - before) / 8);
        else
            EXPECT_EQ(after, before);
        for (int i = 0; i < 7; ++i)
            draw_skidmarks();
        EXPECT_EQ(g_skidmarks[0].m_active, 1);
        draw_skidmarks(); // age 10
        EXPECT_EQ(g_skidmarks[0].m_active, 0);
        EXPECT_EQ(g_skidmarks[0].m_count, 0);
    }
}

TEST_F(SkidMarks, NoCurrentMarkWhileSkiddingIsFatal)
{
    g_gfx_skidmarks = 1;
    init_skidmarks();
    // A previous level of 5 makes the call look like the middle of a skid, while init_skidmarks
    // has left no current mark. EXPECT_EXIT runs the call in a child process, so the exit does not
    // end the test run.
    g_skid_previous_level = 5;
    EXPECT_EXIT(handle_skidmarks(g_player_object, 5), testing::ExitedWithCode(1),
                "No current skidmark!");
}

using Clouds = Effects;

int active_puffs()
{
    int n = 0;
    for (const t_cloud& c : g_clouds)
        n += c.m_active;
    return n;
}

TEST_F(Clouds, EachCallAddsTwoPuffsWhileThereIsRoomAndTheFrameRateAllows)
{
    g_gfx_clouds = 1;
    init_clouds();
    add_cloud(0, 5, 0, 1, 0, 1);
    EXPECT_EQ(active_puffs(), 2);
    const t_cloud& c = g_clouds[0];
    // At 60 frames a second this is about 240 frames. The lifetime is fixed in frames when the
    // puff is added, so it depends on the frame time at that moment.
    EXPECT_EQ(c.m_lifetime, static_cast<int>(4.0f / g_timer.get_elapsed())); // 4 s of frames
    // The last three arguments are the velocity and the first three the position. The x velocity
    // of 1 is scaled to between 0.75 and 1, and the height of 5 ends up in the matrix's y
    // translation.
    EXPECT_GE(c.m_velocity.x, 0.75f);
    EXPECT_LE(c.m_velocity.x, 1.0f);
    EXPECT_FLOAT_EQ(c.m_matrix._42, 5.0f);
    // Slots 0 and 1 are already taken by the first call, so filling 2 to CLOUD_PUFFS - 2 leaves
    // the last one free. The pair must then shrink to one puff and not run past the array.
    for (int i = 2; i < CLOUD_PUFFS - 1; ++i)
        g_clouds[i].m_active = 1;
    add_cloud(0, 5, 0, 1, 0, 1); // one slot left
    EXPECT_EQ(active_puffs(), CLOUD_PUFFS);
    // Emptying the pool first makes the frame rate the one possible cause of the count of 0 below.
    init_clouds();
    g_timer.m_elapsed = 1.0f / 11.0f; // below 12 frames a second: no puffs
    add_cloud(0, 5, 0, 1, 0, 1);
    EXPECT_EQ(active_puffs(), 0);
}

TEST_F(Clouds, PuffsGrowFadeAndAllVanishBelowTenFramesASecond)
{
    g_gfx_clouds = 1;
    init_clouds();
    add_cloud(0, 5, 0, 1, 0, 1);
    EXPECT_GT(triangles_of(draw_clouds), 0u);
    EXPECT_GT(g_clouds[0].m_size[0], 7.0f);
    EXPECT_LT(g_clouds[0].m_vertices[0].color >> 24, 0x50u);
    // Drawing has its own limit, lower than that for adding: below 12 frames a second no puffs are
    // added, and below 10 draw_clouds drops those still alive, whatever their age.
    g_timer.m_elapsed = 1.0f / 9.0f;
    draw_clouds();
    EXPECT_EQ(active_puffs(), 0);
}

TEST_F(Clouds, HardwareWithoutTheAdditiveBlendSwitchesThemOff)
{
    g_gfx_clouds = 1;
    g_gfx_alpha_blending = 0;
    // init_clouds writes to the option itself, so a caller has to set g_gfx_clouds before the call
    // and read it again afterwards.
    init_clouds();
    EXPECT_EQ(g_gfx_clouds, 0);
}

// Unblended, a puff is an opaque patch over the car: the software renderer
// draws none, while the puffs come, grow and go as they do with the
// hardware renderer (so that the race itself is the same).
TEST_F(Clouds, TheSoftwareRendererDrawsNoneButTheyStillLive)
{
    g_hardware_3d = 0;
    g_gfx_clouds = 1;
    init_clouds();
    add_cloud(0, 5, 0, 1, 0, 1);
    EXPECT_EQ(active_puffs(), 2);
    EXPECT_EQ(triangles_of(draw_clouds), 0u);
    EXPECT_GT(g_clouds[0].m_size[0], 7.0f);
    // The draw above has already aged the puffs once, so this loop brings the total to one more
    // than the lifetime, enough for both to expire.
    for (int frame = 0; frame < g_clouds[0].m_lifetime; ++frame)
        draw_clouds();
    EXPECT_EQ(active_puffs(), 0);
}

using MovingSky = Effects;

TEST_F(MovingSky, AFullTurnScrollsOnceAndAScreenWidePictureSplitsOnlyWhenScrolled)
{
    t_moving_sky& s = g_moving_sky;
    // The state is filled in by hand, so the scroll arithmetic is tested without loading a
    // picture.
    s = t_moving_sky{};
    s.m_width = 640;
    s.m_view_width = 640;
    s.m_band_height = 320;
    s.m_initialised = 1;
    set_moving_sky_heading(1.0f);
    const int full = s.m_scroll;
    // Here the formula gives -320 x 0 + 640 = 640, a whole picture width, which has to wrap to 0.
    // Heading 1.0 gives -320 x 2 + 640 = 0 directly, so both ends of the turn meet without a jump.
    set_moving_sky_heading(-1.0f);
    EXPECT_EQ(s.m_scroll, full);
    EXPECT_EQ(s.m_scroll, 0);
    EXPECT_EQ(s.m_two_parts, 0);
    set_moving_sky_heading(0.5f); // c = -320 x 1.5 + 640
    EXPECT_EQ(s.m_scroll, 160);
    ASSERT_EQ(s.m_two_parts, 1);
    // Columns 160 to 639 of the picture fill the screen from 0 to 480, and the 160 columns cut off
    // at the left fill the rest, from 480 to 640.
    EXPECT_EQ(s.m_source[0].left, 160);
    EXPECT_EQ(s.m_destination[0].right, 480);
    EXPECT_EQ(s.m_source[1].right, 160);
    EXPECT_EQ(s.m_destination[1].left, 480);
    // A picture 1024 wide has 384 columns to spare beyond the view, so at this heading the 640
    // columns shown do not reach its right edge and one part is enough.
    s.m_width = 1024;
    set_moving_sky_heading(0.5f);
    EXPECT_EQ(s.m_two_parts, 0);
    // The sky is a global: left marked as initialised, it would carry these made-up sizes into
    // later tests.
    s = t_moving_sky{};
}

TEST_F(MovingSky, APictureNarrowerThanTheScreenIsRefused)
{
    g_hardware_3d = 0;
    g_background = 0;
    g_screen_res = 1;
    g_etappe = 0;
    std::snprintf(g_track_info[0].m_pcx[TRACK_PCX_SKY_HI], TRACK_NAME_SIZE, "%s", "pallow");
    EXPECT_EXIT(init_moving_sky(), testing::ExitedWithCode(1),
                "sky picture <pallow.pcx> is .* it must be at least 640 x 320");
}

using FinishFlag = Effects;

TEST_F(FinishFlag, TheClothWavesInFrontOfTheCameraAndRestartsItsPhase)
{
    init_finish_flag();
    const int period = g_finish_flag.m_period; // frames of 2 s
    EXPECT_NEAR(period, 120, 1);
    EXPECT_EQ(g_finish_flag.m_visible, 0);
    const D3DLVERTEX& corner = g_finish_flag.m_bands[9][33];
    EXPECT_FLOAT_EQ(corner.x, 100.0f);
    EXPECT_FLOAT_EQ(corner.y, 75.0f);
    EXPECT_NEAR(corner.tv, 0.0f, 1e-6f);
    // 150 steps exceed the period, so the phase has to wrap: with a period of 120 it ends at 30.
    // That also leaves it above the shorter period of 20 set up below.
    for (int i = 0; i < 150; ++i)
        wave_finish_flag();
    EXPECT_EQ(g_finish_flag.m_phase, 150 % period);
    for (const auto& band : g_finish_flag.m_bands)
        for (const D3DLVERTEX& v : band)
        {
            ASSERT_GE(v.z, 90.0f);
            ASSERT_LE(v.z, 110.0f);
            ASSERT_EQ(v.color >> 24, 100u);
            const std::uint32_t grey = v.color & 0xFF;
            ASSERT_GE(grey, 128u);
            // Multiplying by 0x010101 copies the grey into red, green and blue, so the check fails
            // if the shading tints the cloth.
            ASSERT_EQ(v.color & 0xFFFFFF, grey * 0x010101u);
        }
    EXPECT_FLOAT_EQ(g_finish_flag.m_matrix._42, 25.0f); // hung from the camera
    // With the frame time capped at 0.1 s, the 2 s period becomes 2 / 0.1 = 20 frames; 0.25 s
    // uncapped would give 8. The old phase of about 30 lies outside it, so showing the flag must
    // reset the phase to 0.
    g_timer.m_elapsed = 0.25f; // 0.1 s at most: a period shorter than the phase
    set_finish_flag_visible(1);
    EXPECT_EQ(g_finish_flag.m_period, 20);
    EXPECT_EQ(g_finish_flag.m_phase, 0);
    g_gfx_finish_flag = 1;
    EXPECT_GT(triangles_of(draw_finish_flag), 0u);
    EXPECT_GT(d3d_device.device()->stats().pixels, 10000u);
    g_gfx_finish_flag = 0;
    EXPECT_EQ(triangles_of(draw_finish_flag), 0u);
}

using CarShadow = Effects;

TEST_F(CarShadow, TheShadowFollowsTheRoadColourAndOnlyNearThePlayer)
{
    init_car_shadow_object();
    c_obj_main& car = main_objects[g_player_object];
    car.m_custom_draw = g_car_shadow_object;
    c_mesh& shadow = _d3d_mesh_ptr[obj3d_mesh(g_car_shadow_object)];
    struct Case
    {
        std::uint32_t road;
        std::uint32_t colour;
    };
    // One brightness goes into all four bytes, alpha included. For 0x306090 it is 0x60, the mean
    // of 0x30, 0x60 and 0x90.
    for (const Case& c : {Case{0xFFFFFF, 0xFFFFFFFFu}, Case{0, 0u}, Case{0x306090, 0x60606060u}})
    {
        car.m_colour = c.road;
        draw_car_shadow(g_player_object);
        EXPECT_EQ(shadow.get_lvertex(2).color, c.colour) << std::hex << c.road;
    }
    // Vertices 0..3 take the car box's corners 5, 4, 0, 1 (here the car's
    // own mesh is the shadow quad: x +-10, z +-24).
    EXPECT_FLOAT_EQ(shadow.get_lvertex(0).x, 10.0f);
    EXPECT_FLOAT_EQ(shadow.get_lvertex(0).z, 24.0f);
    EXPECT_FLOAT_EQ(shadow.get_lvertex(2).x, -10.0f);
    EXPECT_FLOAT_EQ(shadow.get_lvertex(2).z, -24.0f);
    EXPECT_FLOAT_EQ(_d3d_objects[g_car_shadow_object].m_world._43, 1.0f);
    // A second car six chunks away casts none.
    const int other = main_objects.get_new();
    main_objects[other] = car;
    main_objects[other].m_chunk = 6;
    // The literal 1 in the draws below has to be the index held in other, since between them
    // nothing but that object's chunk changes. Five chunks from the player still gives a shadow,
    // six does not.
    car.m_colour = 0;
    EXPECT_EQ(triangles_of([] { draw_car_shadow(1); }), 0u);
    main_objects[other].m_chunk = 5;
    EXPECT_GT(triangles_of([] { draw_car_shadow(1); }), 0u);
    EXPECT_GT(d3d_device.device()->stats().pixels, 0u) << "seen from above";
    exit_car_shadow();
    EXPECT_EQ(g_car_shadow_object, -1);
}

using Radar = Effects;

TEST_F(Radar, TheRoadOnOneLineGetsASquareBoxAndMarkersMoveInWholeChunks)
{
    CRadar radar;
    d3d_device.device()->reset_stats();
    radar.draw_radar(); // before set-up: nothing
    EXPECT_EQ(d3d_device.device()->stats().triangles, 0u);
    radar.init_radar(1, 0);
    // The chunks lie in a line along z, so the box has no width of its own in x. It is widened to
    // the length of the road, which keeps the scale the same in both directions and its divisor
    // above zero.
    const float side = (k_chunks - 1) * k_chunk_length;
    EXPECT_FLOAT_EQ(radar.m_box.m_max_z - radar.m_box.m_min_z, side);
    EXPECT_FLOAT_EQ(radar.m_box.m_max_x - radar.m_box.m_min_x, side);
    ASSERT_EQ(radar.m_markers.count(), 1); // the player's only
    int x0 = 0, y0 = 0;
    // The lambda returns a copy of the vertex as it is at the time of the call, because draw_radar
    // moves the marker. x0 and y0 keep the first position for comparison.
    const auto corner = [&] { return radar.m_markers[0].m_vertices[0]; };
    radar.draw_radar();
    x0 = static_cast<int>(corner().sx), y0 = static_cast<int>(corner().sy);
    move_car(0.4f * k_chunk_length); // still chunk 0: the marker stays
    radar.draw_radar();
    EXPECT_EQ(static_cast<int>(corner().sy), y0);
    move_car(20.0f * k_chunk_length);
    radar.draw_radar();
    EXPECT_EQ(static_cast<int>(corner().sx), x0); // up the texture, world z
    EXPECT_LT(static_cast<int>(corner().sy), y0 - 20);
    EXPECT_EQ(corner().sx + 8, radar.m_markers[0].m_vertices[1].sx); // 8 x 8
    // The road's dots: the texture's centre column is painted, its corner is not.
    plat::Surface* s = _d3d_texture_ptr[radar.m_paint_texture].m_system_surface;
    const auto pixel = [&](int x, int y)
    { return reinterpret_cast<const std::uint16_t*>(s->bits() + y * s->pitch())[x]; };
    EXPECT_NE(pixel(64, 64), pixel(2, 2));
}

TEST_F(Radar, ARoadOfOnePointHasAScaleAndTheRacersComeFirst)
{
    // Moving the other chunks to the origin leaves the road with no extent in x or z, so a scale
    // taken from its length alone would divide by zero.
    for (int i = 1; i < k_chunks; ++i)
        g_chunks[g_road.m_chunks[i]].m_position = {};
    CRadar radar;
    radar.init_radar(1, 1);
    ASSERT_EQ(radar.m_markers.count(), 7);
    radar.draw_radar();
    const float x = radar.m_markers[6].m_vertices[0].sx; // the player's marker is the last
    EXPECT_TRUE(std::isfinite(x));
    // The radar begins at x 30, its middle is 40 further on, and the corner of the 8-pixel marker
    // lies 4 to the left of that: 66.
    EXPECT_FLOAT_EQ(x, 30.0f + 40.0f - 4.0f); // the middle of the 80-pixel radar
    // A racer's marker shows the second picture of "RadarItems", the
    // player's the first, so the player tells the car apart from the pack.
    const int anim = g_anim_system.find_anim_name_index("RadarItems");
    const int racer = frame3d_ptr[anim_frame_slot(anim, 1)].texture,
              player = frame3d_ptr[anim_frame_slot(anim, 0)].texture;
    // Were both pictures the same texture, the checks below could not tell a racer's marker from
    // the player's.
    ASSERT_NE(racer, player);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(radar.m_markers[i].m_texture, racer) << "marker " << i;
    EXPECT_EQ(radar.m_markers[6].m_texture, player);
}
} // namespace

namespace
{
// The back screen's pixel at (x, y), 5-6-5 as read by the test.
std::uint16_t back_pixel(int x, int y)
{
    // The pitch is in bytes, so the row offset is added before the cast to 16-bit pixels. The
    // coordinates are not checked and must lie on the screen.
    plat::Surface* s = focus_surface(FOCUS_BACK_SCREEN);
    return reinterpret_cast<const std::uint16_t*>(s->bits() + y * s->pitch())[x];
}

int green6(std::uint16_t p)
{
    // Green has six bits in 5-6-5, one more than red or blue, so it shows the finest change in
    // brightness. The grey 0x4208 gives 16.
    return (p >> 5) & 63;
}

TEST_F(Clouds, APuffBrightensWhatLiesBehindItMostAtItsCentre)
{
    g_gfx_clouds = 1;
    init_clouds();
    // From z -40, looking at the origin, the puff's centre falls on the middle of the screen,
    // (320, 240). Its velocity of 0 keeps it there.
    c_camera& c = cameras[g_camera_slots[0]];
    c.m_position = {0.0f, 0.0f, -40.0f};
    D3DMATRIX view;
    d3du_view_matrix(view, c.m_position, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 0.0f);
    d3d_device.set_view_transform(view);
    fill_surface(focus_surface(FOCUS_BACK_SCREEN), 0x4208); // a dark grey
    d3dlib_clear_flags(0);
    add_cloud(0, 0, 0, 0, 0, 0);
    for (t_cloud& p : g_clouds)
        p.m_age = 0;
    d3dlib_begin_scene();
    draw_clouds();
    d3dlib_end_scene();
    const int centre = green6(back_pixel(320, 240)), far = green6(back_pixel(5, 5));
    // The scan goes right from the centre in steps of 4 pixels and stops at the first one that
    // matches the untouched corner. A ring of 0 means that no edge was found before 200 pixels.
    int ring = 0;
    for (int dx = 20; dx < 200 && ring == 0; dx += 4)
        if (green6(back_pixel(320 + dx, 240)) == far) ring = dx;
    EXPECT_GT(centre, far);
    EXPECT_GT(ring, 0) << "the puff ends inside the screen";
    EXPECT_GE(centre, green6(back_pixel(320 + ring / 2, 240))) << "brightest at its centre";
}

// The back screen after the puffs of one draw_clouds over a dark grey, seen
// from 40 behind the origin; each puff given as (x, z, size, centre alpha).
std::vector<std::uint16_t> puffs_picture(std::initializer_list<std::array<float, 4>> puffs)
{
    init_clouds();
    c_camera& c = cameras[g_camera_slots[0]];
    c.m_position = {0.0f, 0.0f, -40.0f};
    D3DMATRIX view;
    d3du_view_matrix(view, c.m_position, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 0.0f);
    d3d_device.set_view_transform(view);
    fill_surface(focus_surface(FOCUS_BACK_SCREEN), 0x4208);
    d3dlib_clear_flags(0);
    for (const auto& [x, z, size, alpha] : puffs)
    {
        // This relies on add_cloud filling the first free slots in order: the search finds the
        // slot the call will use, and the second puff of the pair lands in the next one. For two
        // puffs the slots are 0, with 1 dropped, then 1, with 2 dropped.
        int i = 0;
        while (g_clouds[i].m_active)
            ++i;
        add_cloud(x, 0, z, 0, 0, 0);
        t_cloud& p = g_clouds[i];
        g_clouds[i + 1].m_active = 0; // one puff each
        p.m_velocity = {0, 0, 0};
        p.m_size[0] = p.m_size[1] = size;
        // Vertex 0 is the centre of the puff. Its colour is kept and its alpha replaced, so 80
        // becomes 0x50 in the top byte.
        p.m_vertices[0].color =
            (p.m_vertices[0].color & 0xFFFFFFu) | static_cast<std::uint32_t>(alpha) << 24;
        p.m_age = 0;
    }
    d3dlib_begin_scene();
    draw_clouds();
    d3dlib_end_scene();
    std::vector<std::uint16_t> picture;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            picture.push_back(back_pixel(x, y));
    return picture;
}

TEST_F(Clouds, AFadedOutPuffDrawsNothingHidesNothingAndStillExpires)
{
    g_gfx_clouds = 1;
    // The faded puff lies farther from the camera's place than the visible
    // one, so it is drawn first, yet nearer along the view, in front of it.
    const std::array<float, 4> faded = {25, -15, 20, 0}, visible = {12, -10, 20, 80};
    // Seen from z -40, the faded puff is 25 across and 25 ahead, about 35.4 away, and the visible
    // one 12 across and 30 ahead, about 32.3 away. The order by distance puts the faded one first,
    // but its depth of 25 is less than 30, so it would hide the other if it wrote depth.
    const std::vector<std::uint16_t> alone = puffs_picture({visible});
    const std::vector<std::uint16_t> both = puffs_picture({faded, visible});
    EXPECT_NE(alone[240 * 640 + 320 + 60], 0x4208) << "the visible puff lies where they overlap";
    EXPECT_TRUE(both == alone);
    EXPECT_EQ(triangles_of(draw_clouds), 4u) << "only the visible puff";
    const t_cloud* f = nullptr;
    for (const t_cloud& p : g_clouds)
        if (p.m_active && (p.m_vertices[0].color >> 24) == 0) f = &p;
    ASSERT_NE(f, nullptr);
    // init_clouds starts each picture afresh, so the two draws counted are the one for both and
    // the one by triangles_of. The puff ages in each although it is skipped, and so it still frees
    // its slot in the end.
    EXPECT_EQ(f->m_age, 2);
}
} // namespace
