#include "libraries/dx3d/d3dev.h"
#include "libraries/dx3d/d3dlib.h"
#include "libraries/dx3d/material.h"
#include "libraries/dx3d/math3d.h"
#include "libraries/dxdraw/surface.h"
#include "libraries/dx3d/viewport.h"
#include "libraries/dxdraw/initlib.h"
#include "libraries/dxdraw/msg.h"
#include "platform/core/app.h"
#include "tests/common/log_order.h"
#include "tests/dx3d/dx3d_env.h"
#include "tests/dx3d/recording_device.h"

#include <gtest/gtest.h>

#include <bit>
#include <fstream>
#include <sstream>

using dx3d_test::Call;
using dx3d_test::RecordingDirect3D;

namespace
{
class DeviceTest : public testing::Test
{
  protected:
    RecordingDirect3D* d3d = nullptr;

    void start(int screen_mode)
    {
        dx3d_test::stop_library();
        // The global keeps its cache from earlier tests: start from the defaults.
        d3d_device.m_fog_enable = 0;
        d3d_device.m_zenable = 1;
        d3d_device.m_texture_blend = 1;
        d3d_device.m_texture = d3d_device.m_material = -1;
        d3d_device.m_filtering = d3d_device.m_alpha_blending = 0;
        d3d_device.m_fill_mode = 3;
        d3d_device.m_shade_mode = 2;
        d3dlib_force_software_device(0);
        dx3d_test::enter_scratch_dir();
        plat::start_headless();
        set_xvga_variable(XVGA_VAR_SCREEN_MODE, screen_mode, 0);
        ASSERT_EQ(init_xvga_lib(nullptr, 1, "dx3d_test", "test"), 1);
        auto recorder = std::make_unique<RecordingDirect3D>();
        d3d = recorder.get();
        d3du_set_direct3d(std::move(recorder));
    }
    // The tables that the fog switch and the clears use.
    void add_tables()
    {
        material_init(4);
        viewport_init(2);
        viewport_set_current(viewport_add());
        d3d->calls.clear();
    }
    void TearDown() override
    {
        viewport_exit();
        if (material_ptr.m_state) material_exit();
        d3d_device.release();
        d3du_set_direct3d(nullptr);
        d3dlib_zbuffer_present = 0;
        if (xvga_dd) exit_xvga_lib();
        // The window's quit message would end the next start-up in this process.
        plat::Msg m;
        while (plat::peek_message(m, true))
        {
        }
    }
    int count(char kind, std::uint32_t what) const
    {
        int n = 0;
        for (const Call& c : d3d->calls)
            n += c.kind == kind && c.what == what;
        return n;
    }
};

constexpr int k_mode_640x480x8 = 3;
constexpr int k_mode_640x480x16 = 9;

std::string read_log()
{
    std::ifstream f("debug.txt");
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}
} // namespace

TEST_F(DeviceTest, ChoosesTheDeviceByScreenDepthAndForce)
{
    struct Case
    {
        const char* what;
        int mode;
        bool refuse_hardware;
        bool force_rgb;
        int type;
        const char* log_line;
    };
    const Case cases[] = {
        {"hardware at 16 bits", k_mode_640x480x16, false, false, D3D_DEVICE_HARDWARE,
         "Type             : HARDWARE RGB driver\n"},
        {"RGB when there is no hardware", k_mode_640x480x16, true, false, D3D_DEVICE_RGB,
         "Type             : SOFTWARE RGB driver\n"},
        {"RGB when forced", k_mode_640x480x16, false, true, D3D_DEVICE_RGB,
         "Type             : SOFTWARE RGB driver\n"},
        {"ramp at 8 bits", k_mode_640x480x8, false, false, D3D_DEVICE_RAMP,
         "Type             : SOFTWARE RAMP driver\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        start(c.mode);
        d3d->refuse_hardware = c.refuse_hardware;
        set_log_output(0, 1);
        const int created = c.force_rgb ? d3d_device.create_type(FOCUS_BACK_SCREEN, D3D_DEVICE_RGB)
                                        : d3d_device.create_best(FOCUS_BACK_SCREEN);
        set_log_output(0, 0);
        EXPECT_EQ(created, 1);
        EXPECT_EQ(d3d_device.m_initialised, 1);
        EXPECT_EQ(d3d_device.m_type, c.type);
        ASSERT_NE(d3d_device.device(), nullptr);
        EXPECT_EQ(static_cast<int>(d3d_device.device()->type()), c.type);
        EXPECT_EQ(d3d_device.m_desc.is_hardware(), c.type == D3D_DEVICE_HARDWARE ? 1 : 0);
        const std::string log = read_log();
        EXPECT_NE(log.find(c.log_line), std::string::npos) << log;
        // The new device got the cached defaults: z on, decal, fog off.
        const std::vector<Call> wanted = {{'r', plat::RS_ZENABLE, 1},
                                          {'r', plat::RS_TEXTUREMAPBLEND, 1},
                                          {'r', plat::RS_FOGENABLE, 0}};
        for (const Call& w : wanted)
            EXPECT_NE(std::find(d3d->calls.begin(), d3d->calls.end(), w), d3d->calls.end())
                << w.what;
        TearDown();
    }
    EXPECT_EXIT(d3d_device.create_type(FOCUS_BACK_SCREEN, 2), testing::ExitedWithCode(1),
                "requested unknown device type");
}

TEST_F(DeviceTest, CachedSettersSendChangesOnly)
{
    start(k_mode_640x480x16);
    ASSERT_EQ(d3d_device.create_best(FOCUS_BACK_SCREEN), 1);
    add_tables();
    d3d_device.set_zenable(1); // the default: nothing to send
    d3d_device.set_zenable(0);
    d3d_device.set_zenable(0);
    d3d_device.set_texture_blend(2);
    d3d_device.set_texture_blend(2);
    d3d_device.set_filtering(1);
    d3d_device.set_filtering(1);
    d3d_device.set_alpha_blending(1);
    d3d_device.set_alpha_blending(1);
    d3d_device.set_shade_mode(2);
    d3d_device.set_material(fog_material);
    d3d_device.set_material(fog_material);
    EXPECT_EQ(count('r', plat::RS_ZENABLE), 1);
    EXPECT_EQ(count('r', plat::RS_TEXTUREMAPBLEND), 1);
    EXPECT_EQ(count('r', plat::RS_TEXTUREMAG), 1);
    EXPECT_EQ(count('r', plat::RS_TEXTUREMIN), 1);
    EXPECT_EQ(count('r', plat::RS_ALPHABLENDENABLE), 1);
    EXPECT_EQ(count('r', plat::RS_SHADEMODE), 0);
    EXPECT_EQ(count('l', plat::LS_MATERIAL), 1);
    EXPECT_EQ(d3d->calls.size(), 6u);
    // Transforms are always sent.
    d3d_device.set_world_transform(identity_matrix);
    d3d_device.set_world_transform(identity_matrix);
    EXPECT_EQ(count('t', plat::TS_WORLD), 2);
}

TEST_F(DeviceTest, FogSwitchSendsWhatWasSetWhileOff)
{
    start(k_mode_640x480x16);
    ASSERT_EQ(d3d_device.create_best(FOCUS_BACK_SCREEN), 1);
    add_tables();
    d3d_device.set_fog_end(123.0f);
    d3d_device.set_fog_start(7.0f);
    d3d_device.set_fog_color(0x00102030);
    EXPECT_TRUE(d3d->calls.empty());
    d3d_device.set_fog(1);
    const std::vector<Call> block = {
        {'r', plat::RS_FOGENABLE, 1},
        {'r', plat::RS_FOGCOLOR, 0x00102030},
        {'l', plat::LS_FOGDENSITY, std::bit_cast<std::uint32_t>(0.8f)},
        {'l', plat::LS_FOGSTART, std::bit_cast<std::uint32_t>(7.0f)},
        {'l', plat::LS_FOGEND, std::bit_cast<std::uint32_t>(123.0f)},
        {'l', plat::LS_FOGMODE, plat::FOG_LINEAR},
    };
    ASSERT_GE(d3d->calls.size(), block.size());
    EXPECT_EQ(std::vector<Call>(d3d->calls.begin(), d3d->calls.begin() + 6), block);
    // The fog material, in the fog colour, became the background.
    EXPECT_EQ(d3d->calls.back(), (Call{'b', 0, 0x00102030}));
    d3d->calls.clear();
    d3d_device.set_fog_color(0x00FF8000);
    EXPECT_EQ(d3d->calls.front(), (Call{'r', plat::RS_FOGCOLOR, 0x00FF8000}));
    EXPECT_EQ(d3d->calls.back(), (Call{'b', 0, 0x00FF8000}));
}

TEST_F(DeviceTest, ClearsTakeTheZBufferOnlyWhenThereIsOneAndZIsOn)
{
    start(k_mode_640x480x16);
    ASSERT_EQ(d3d_device.create_best(FOCUS_BACK_SCREEN), 1);
    add_tables();
    struct Case
    {
        int zbuffer;
        int zenable;
        std::uint32_t clear, clear_flags_0;
    };
    const Case cases[] = {{0, 1, D3DCLEAR_TARGET, 0},
                          {1, 1, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCLEAR_ZBUFFER},
                          {1, 0, D3DCLEAR_TARGET, 0}};
    for (const Case& c : cases)
    {
        d3dlib_zbuffer_present = c.zbuffer;
        d3d_device.set_zenable(c.zenable);
        d3d->calls.clear();
        d3dlib_clear();
        d3dlib_clear_flags(0);
        ASSERT_EQ(d3d->calls.size(), 2u);
        EXPECT_EQ(d3d->calls[0], (Call{'c', 0, c.clear}));
        EXPECT_EQ(d3d->calls[1], (Call{'c', 0, c.clear_flags_0}));
    }
}

// A flip swaps the pixels of the screen and the back screen; a clear made
// before the next scene begins must work on the back screen as it is after
// the flip.
TEST_F(DeviceTest, AClearAfterAFlipReachesTheBackScreenOfNow)
{
    start(k_mode_640x480x16);
    ASSERT_EQ(d3d_device.create_best(FOCUS_BACK_SCREEN), 1);
    add_tables();
    ASSERT_NE(xvga_flip, 0);
    const void* before = xvga_back_screen->bits();
    update_screen();
    ASSERT_NE(xvga_back_screen->bits(), before);
    d3dlib_clear();
    EXPECT_EQ(d3d_device.device()->target().pixels, xvga_back_screen->bits());
}

TEST_F(DeviceTest, TablesAndSettersNeedTheirSetUp)
{
    dx3d_test::stop_library();
    c_d3d_device fresh;
    EXPECT_EXIT(fresh.set_texture(0), testing::ExitedWithCode(1), "device was not initialised");
    EXPECT_EXIT(viewport_set_current(0), testing::ExitedWithCode(1),
                "viewport array not initialised");
    start(k_mode_640x480x16);
    ASSERT_EQ(d3d_device.create_best(FOCUS_BACK_SCREEN), 1);
    add_tables();
    EXPECT_EQ(default_material, 0);
    EXPECT_EQ(fog_material, 1);
    for (int m : {default_material, fog_material})
    {
        EXPECT_EQ(material_ptr[m]->m_data.diffuse.r, 1.0f);
        EXPECT_EQ(material_ptr[m]->m_data.ambient.b, 1.0f);
    }
    T_ARRAY<viewport_t*>* first = _d3d_viewport_ptr;
    viewport_init(5);
    EXPECT_EQ(_d3d_viewport_ptr, first);
    const viewport_t* vp = viewport_get(current_viewport);
    EXPECT_FLOAT_EQ(vp->m_data.clip_y, 0.75f);
    EXPECT_FLOAT_EQ(vp->m_data.clip_height, 1.5f);
    EXPECT_EQ(vp->m_data.width, 640);
}

TEST(DeviceErrorText, KnownCodesAndTheDisplayFallBack)
{
    EXPECT_STREQ(d3d_error_text(static_cast<HRESULT>(0x887602E9u)),
                 "D3DERR_ZBUFF_NEEDS_SYSTEMMEMORY");
    EXPECT_STREQ(d3d_error_text(static_cast<HRESULT>(0x887602BCu)), "Bad major version");
    EXPECT_STREQ(d3d_error_text(static_cast<HRESULT>(0x88760306u)), "D3DERR_VIEWPORTHASNODEVICE");
    EXPECT_STREQ(d3d_error_text(static_cast<HRESULT>(0x88760300u)),
                 dd_error_name(static_cast<HRESULT>(0x88760300u)));
    EXPECT_STREQ(d3d_error_text(plat::DDERR_SURFACELOST),
                 "access to surface denied because memory is gone");
}

TEST(DeviceDescription, QueriesReadTheDescriptionInUse)
{
    dx3d_test::enter_scratch_dir();
    c_d3d_device_desc desc;
    EXPECT_EXIT(desc.max_lights(), testing::ExitedWithCode(1),
                "error description is not available");
    const plat::RasterDeviceInfo rgb = RecordingDirect3D::describe(plat::RasterDeviceType::Rgb);
    desc.store(rgb.hardware, rgb.emulation);
    EXPECT_EQ(desc.is_hardware(), 0);
    EXPECT_NE(desc.texture_in_system_memory(), 0);
    EXPECT_EQ(desc.texture_in_video_memory(), 0);
    EXPECT_EQ(desc.render_depth(16), static_cast<int>(plat::BD_16));
    EXPECT_EQ(desc.render_depth(static_cast<int>(plat::BD_24)), 0);
    EXPECT_EXIT(desc.render_depth(15), testing::ExitedWithCode(1),
                "unknown render bitdepth value 15 bpp");
    D3DDEVICEDESC no_lights = rgb.emulation;
    no_lights.flags &= ~plat::DD_LIGHTINGCAPS;
    desc.store(rgb.hardware, no_lights);
    EXPECT_EQ(desc.max_lights(), -1);
    set_log_output(0, 1);
    desc.log();
    set_log_output(0, 0);
    const std::string log = read_log();
    for (const char* line :
         {"Type             : SOFTWARE RGB driver\n", "Render bitdepths : , 16 bpp , 32 bpp\n",
          "Allowed types    : spot, point, parallel, directional lights\n",
          "Texture memory   : SYSTEM\n", "Max texture size : (1024,1024)\n",
          "Clipping         : yes\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << log;
    EXPECT_EQ(log.find("Texture memory   : VIDEO"), std::string::npos);
}

TEST_F(DeviceTest, ZBufferGoesOnTheRenderFocus)
{
    start(k_mode_640x480x16);
    struct Case
    {
        int focus;
        bool system_memory;
    };
    for (const Case c : {Case{FOCUS_BUFFER_SCREEN, true}, Case{FOCUS_BACK_SCREEN, false}})
    {
        ASSERT_EQ(d3dlib_create_zbuffer(c.focus, 16, 640, 480), 1);
        EXPECT_EQ(d3dlib_zbuffer_present, 1);
        EXPECT_EQ(focus_surface(c.focus)->attached_zbuffer(), d3dlib_zbuffer);
        EXPECT_EQ((d3dlib_zbuffer->caps() & plat::DDSCAPS_SYSTEMMEMORY) != 0, c.system_memory);
        EXPECT_NE(d3dlib_zbuffer->caps() & plat::DDSCAPS_ZBUFFER, 0u);
        d3dlib_release_zbuffer();
        EXPECT_EQ(d3dlib_zbuffer_present, 0);
        EXPECT_EQ(focus_surface(c.focus)->attached_zbuffer(), nullptr);
    }
    EXPECT_EXIT(d3dlib_create_zbuffer(3, 16, 640, 480), testing::ExitedWithCode(1),
                "Illegal focus for z-buffer");
}

TEST_F(DeviceTest, StartUpRunsItsStepsInOrderAndNeedsADevice)
{
    start(k_mode_640x480x16);
    d3d->formats = {{plat::PF_RGB, 16, 0xF800, 0x07E0, 0x001F, 0, plat::PixelLayout::RGB565}};
    d3d->refuse_all = true;
    EXPECT_EXIT(d3dlib_init(FOCUS_BACK_SCREEN, 10, 10, 4096), testing::ExitedWithCode(1),
                "D3DError creating the 3D device : D3DERR_INVALID_DEVICE");
    d3d->refuse_all = false;
    set_log_output(0, 1);
    EXPECT_EQ(d3dlib_init(FOCUS_BACK_SCREEN, 10, 10, 4096), 1);
    // The first clear took the target and the z-buffer.
    EXPECT_NE(std::find(d3d->calls.begin(), d3d->calls.end(),
                        Call{'c', 0, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER}),
              d3d->calls.end());
    d3dlib_exit(); // this also lets the recorder go
    set_log_output(0, 0);
    const std::string log = read_log();
    expect_in_order(log, {"init 3d library: version ",
                          "init z-buffer\n",
                          "z-buffer initialized : 1\n",
                          "init d3d device\n",
                          "Creating d3d_device with GUID:1\n",
                          "setting palette\n",
                          "enum texture formats\n",
                          "TXF_16BPP_RGB selected = 0\n",
                          "init lights\n",
                          "init materials\n",
                          "init viewport\n",
                          "add a viewport\n",
                          "init viewport ok\n",
                          "clear z-buffer\n",
                          "clear z-buffer ok\n",
                          "releasing lights\n",
                          "exit lights\n",
                          "releasing materials\n",
                          "releasing viewport\n",
                          "releasing zbuffer\n",
                          "releasing d3d device\n",
                          "releasing d3dlib done\n"});
}
