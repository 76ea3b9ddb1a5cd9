// The demo meshes, textures and animation files read back through the real
// 3D library, and a frame of them rendered on the headless display.
#include "libraries/dx3d/animsys.h"
#include "libraries/dx3d/d3dev.h"
#include "libraries/dx3d/d3dlib.h"
#include "libraries/dx3d/math3d.h"
#include "libraries/dx3d/mesh.h"
#include "libraries/dx3d/object3d.h"
#include "libraries/dx3d/text.h"
#include "libraries/dxdraw/bmp.h"
#include "libraries/dxdraw/initlib.h"
#include "libraries/dxdraw/pformat.h"
#include "libraries/dxdraw/surface.h"
#include "platform/core/app.h"
#include "platform/core/msg.h"
#include "tools/mkdemo/mkdemo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

namespace
{
struct AnimFrame
{
    std::string mesh, texture;
};
using AnimFile = std::vector<std::pair<std::string, std::vector<AnimFrame>>>;

// The 3D-animation ini file: [CONFIG] COUNT and names, then a section per
// animation with COUNT and "mesh,texture" frames.
AnimFile read_anim_file(const std::string& path)
{
    std::ifstream f(path);
    std::map<std::string, std::map<std::string, std::string>> sections;
    std::string line, section;
    while (std::getline(f, line))
    {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > 2 && line[0] == '[')
            section = line.substr(1, line.size() - 2);
        else if (auto eq = line.find('='); eq != std::string::npos)
            sections[section][line.substr(0, eq)] = line.substr(eq + 1);
    }
    AnimFile out;
    const int count = std::stoi(sections["CONFIG"]["COUNT"]);
    for (int i = 0; i < count; ++i)
    {
        const std::string name = sections["CONFIG"][std::to_string(i)];
        std::vector<AnimFrame> frames;
        const int n = std::stoi(sections[name]["COUNT"]);
        for (int k = 0; k < n; ++k)
        {
            const std::string v = sections[name][std::to_string(k)];
            const auto comma = v.find(',');
            frames.push_back({v.substr(0, comma), v.substr(comma + 1)});
        }
        out.emplace_back(name, frames);
    }
    return out;
}

class Demo3D : public testing::Test
{
  protected:
    c_animsys anims;
    std::string dir;

    void start(bool software)
    {
        // Written once per run: the writers take seconds (the sounds).
        static std::string written;
        if (written.empty())
        {
            const auto path =
                std::filesystem::temp_directory_path() / ("mk3d_" + std::to_string(getpid()));
            std::filesystem::remove_all(path);
            ASSERT_TRUE(mkdemo::write_all(path.string()));
            written = path.string();
        }
        dir = written;
        std::filesystem::current_path(dir);
        plat::start_headless();
        set_xvga_variable(XVGA_VAR_SCREEN_MODE, 9, 0); // 640 x 480 x 16
        ASSERT_EQ(init_xvga_lib(nullptr, 1, "mk3d", "mk3d"), 1);
        set_pixel_conversion(PIXCONV_8_TO_16);
        // What the game's 3D start does for each renderer.
        d3dlib_force_software_device(software ? 1 : 0);
        d3dlib_init(FOCUS_BACK_SCREEN, 10, 10, 4096);
        obj3d_set_rotation_order(0);
        mesh_init(300);
        if (software)
        {
            text_set_partition(6.0f);
            anims.animsys_set_software_textures(1);
        }
        text_init(100);
        text_set_source_type(software ? TEXT_SOURCE_PCX : TEXT_SOURCE_TGA);
        if (software)
            text_add_main_texture("init.pcx");
        else
            set_transparent_color(0x7F00FF);
        obj3d_init(100);
        anims.animsys_init(300, 100, 200, 200);
        for (const auto& [name, frames] : read_anim_file("anim_gen.ini"))
        {
            const int a = anims.animsys_add_anim(name.c_str(), static_cast<int>(frames.size()));
            for (const AnimFrame& f : frames)
                anims.animsys_add_frame(a, f.mesh.c_str(), f.texture.c_str());
        }
    }

    void TearDown() override
    {
        anims.animsys_exit();
        d3dlib_exit();
        if (xvga_dd) exit_xvga_lib();
        plat::Msg m;
        while (plat::peek_message(m, true))
        {
        }
    }

    int add(const char* anim, int frame, float x, float y, float z)
    {
        return obj3d_add_anim_object(x, y, z, 0, 0, 0, anims.find_anim_name_index(anim), frame,
                                     nullptr);
    }
};

struct Rgb
{
    int r, g, b;
};

// The BMP the game writes: 54 header bytes, then rows bottom-up, blue first.
std::vector<Rgb> read_bmp(const std::string& path, int width, int height)
{
    std::ifstream f(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(f)), {});
    std::vector<Rgb> out(static_cast<size_t>(width) * height);
    if (bytes.size() != 54u + 3u * width * height) return {};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const unsigned char* p = &bytes[54 + 3 * ((height - 1 - y) * width + x)];
            out[static_cast<size_t>(y) * width + x] = {p[2], p[1], p[0]};
        }
    return out;
}

// Screen position of a world point under the device's view and projection.
void project(const D3DVECTOR& p, int& sx, int& sy)
{
    D3DMATRIX vp;
    matrix_multiply(vp, d3d_device.m_projection, d3d_device.m_view);
    const float v[4] = {p.x, p.y, p.z, 1.0f};
    float out[4] = {};
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 4; ++k)
            out[c] += v[k] * vp.m[k][c];
    const float aspect = 480.0f / 640.0f;
    sx = static_cast<int>((out[0] / out[3] + 1.0f) * 320.0f);
    sy = static_cast<int>((aspect - out[1] / out[3]) / (2 * aspect) * 480.0f);
}
} // namespace

TEST_F(Demo3D, EveryAnimationLoadsOnTheSoftwareDevice)
{
    start(true);
    for (const char* four : {"S_SHADOW", "RadarItems"})
    {
        const int a = anims.find_anim_name_index(four);
        for (int f = 0; f < anims3d_ptr[a].frame_count; ++f)
            EXPECT_EQ(_d3d_mesh_ptr[frame3d_ptr[anims3d_ptr[a].frames[f]].mesh].vertex_count(), 4)
                << four;
    }
    const int car = anims.find_anim_name_index("CAR_0");
    EXPECT_EQ(anims3d_ptr[car].frame_count, 5);
    EXPECT_EQ(_d3d_texture_ptr[anims.find_texture_index("S_SFX.PCX")].m_software, 1);
    // The body stands on the road: its lowest point is just above 0.
    const c_mesh& body = _d3d_mesh_ptr[frame3d_ptr[anims3d_ptr[car].frames[0]].mesh];
    EXPECT_GE(body.m_bbox.m_corners[0].y, 0.0f);
    EXPECT_LT(body.m_bbox.m_corners[0].y, 5.0f);
}

TEST_F(Demo3D, AFrameOfTheDemoObjectsShowsThem)
{
    start(false);
    ASSERT_EQ(d3d_device.m_desc.is_hardware(), 1);
    D3DMATRIX view;
    const D3DVECTOR eye{-60, 20, -60};
    d3d_device.set_view_transform(d3du_view_matrix(view, eye, {0, 6, 0}, {0, 1, 0}, 0.0f));
    const int sky = add("SKY", 0, eye.x, 0, eye.z);
    for (int i = 0; i < 3; ++i)
        _d3d_objects[sky].m_scale[i] = i == 1 ? 4.0f : 10.0f;
    const int car = add("CAR_0", 0, 0, 0, 0);
    std::vector<int> wheels;
    for (float x : {-8.5f, 8.5f})
        for (float z : {-14.0f, 14.0f})
            wheels.push_back(add("CAR_0", 1, x, 3.3f, z));
    const int crate = add("BLOCK", 0, 28, 0, 0);

    d3dlib_set_game_projection(1.5f, 12500.0f, 0.45f * 3.14159265f);
    d3dlib_clear_flags(0);
    d3dlib_begin_scene();
    plat::RasterDevice* device = d3d_device.device();
    for (int o : {sky, car, wheels[0], wheels[1], wheels[2], wheels[3], crate})
    {
        device->reset_stats();
        obj3d_draw(o);
        EXPECT_GT(device->stats().triangles, 0u) << o;
    }
    d3dlib_end_scene();
    update_screen();
    save_bmp(0, "frame.bmp");
    const std::vector<Rgb> shot = read_bmp("frame.bmp", 640, 480);
    ASSERT_FALSE(shot.empty());
    auto at = [&](const D3DVECTOR& p)
    {
        int x, y;
        project(p, x, y);
        EXPECT_TRUE(x >= 0 && x < 640 && y >= 0 && y < 480) << x << "," << y;
        return shot[static_cast<size_t>(std::clamp(y, 0, 479)) * 640 + std::clamp(x, 0, 639)];
    };
    const Rgb body = at({0, 4, -22.6f}); // the red car's back, low on its body
    EXPECT_GT(body.r, 100);
    EXPECT_LT(body.g, 60);
    const Rgb grey = at({28, 5, -5.1f}); // the block's front
    EXPECT_GT(grey.r, 80);
    EXPECT_LT(std::abs(grey.r - grey.b), 30);
    const Rgb high = shot[40 * 640 + 320]; // sky above the horizon
    EXPECT_GE(high.b, high.r);
    EXPECT_GT(high.b, 150);
    int distinct = 0, keyed = 0;
    std::map<int, int> colours;
    for (const Rgb& p : shot)
    {
        colours[p.r << 16 | p.g << 8 | p.b]++;
        keyed += p.r > 240 && p.g < 16 && p.b > 100 && p.b < 140;
    }
    distinct = static_cast<int>(colours.size());
    EXPECT_GT(distinct, 4);
    EXPECT_EQ(keyed, 0);
}

// Convex meshes show their outside, the sky dome its inside, flat quads
// the side they are seen from (the device culls the other side); the dome
// stays inside the far plane once scaled.
TEST_F(Demo3D, MeshesFaceTheWayTheyAreSeen)
{
    start(false);
    struct Case
    {
        const char* file;
        float outward; // +1 seen from outside, -1 from inside, 0 from `facing`
        D3DVECTOR facing;
    };
    const Case cases[] = {{"BLOCK.MSH", 1, {}},           {"PILON.MSH", 1, {}},
                          {"CAR0WHEL.MSH", 1, {}},        {"SKYDOME.MSH", -1, {}},
                          {"S_SHADOW.MSH", 0, {0, 1, 0}}, {"RADAR0.MSH", 0, {0, 0, -1}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        const c_mesh& m = _d3d_mesh_ptr[mesh_load(MESH_TYPE_LVERTEX, c.file)];
        const D3DVECTOR lo = m.m_bbox.m_corners[0], hi = m.m_bbox.m_corners[6];
        const float centre[3] = {(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
        for (int t = 0; t < m.m_index_count; t += 3)
        {
            const D3DLVERTEX& a = m.m_lvertices[m.m_indices[t]];
            const D3DLVERTEX& b = m.m_lvertices[m.m_indices[t + 1]];
            const D3DLVERTEX& v = m.m_lvertices[m.m_indices[t + 2]];
            const float e1[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
            const float e2[3] = {v.x - a.x, v.y - a.y, v.z - a.z};
            const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                e1[0] * e2[1] - e1[1] * e2[0]};
            float d[3] = {c.facing.x, c.facing.y, c.facing.z};
            if (c.outward != 0)
            {
                d[0] = c.outward * ((a.x + b.x + v.x) / 3 - centre[0]);
                d[1] = c.outward * ((a.y + b.y + v.y) / 3 - (c.outward < 0 ? 0 : centre[1]));
                d[2] = c.outward * ((a.z + b.z + v.z) / 3 - centre[2]);
            }
            EXPECT_GT(n[0] * d[0] + n[1] * d[1] + n[2] * d[2], 0.0f) << "triangle " << t / 3;
        }
    }
    const c_mesh& dome = _d3d_mesh_ptr[mesh_load(MESH_TYPE_LVERTEX, "SKYDOME.MSH")];
    for (int i = 0; i < dome.m_lvertex_count; ++i)
    {
        const D3DLVERTEX& p = dome.m_lvertices[i];
        EXPECT_LT(std::hypot(10 * p.x, 4 * p.y, 10 * p.z), 12500.0f) << "vertex " << i;
    }
}

// The sky texture lies over the dome as a whole: its rows follow the height
// (its top row at the top of the dome, so the clouds stay up in the sky) and
// its columns go round the horizon a whole number of times, the same at
// every corner shared by two panels. A texture per panel turns the picture's
// rows sideways: stripes round the horizon and a seam at every panel edge.
TEST_F(Demo3D, TheSkyTextureLiesOverTheDomeAsAWhole)
{
    start(false);
    const c_mesh& dome = _d3d_mesh_ptr[mesh_load(MESH_TYPE_LVERTEX, "SKYDOME.MSH")];
    ASSERT_GT(dome.m_index_count, 0);
    std::map<int, float> tv_at_height; // height rounded to whole units
    std::map<int, std::vector<float>> tu_at_corner;
    float highest = -1e9f, top_tv = 0, lowest = 1e9f, bottom_tv = 0;
    for (int i = 0; i < dome.m_lvertex_count; ++i)
    {
        const D3DLVERTEX& v = dome.m_lvertices[i];
        const int height = static_cast<int>(std::lround(v.y));
        const auto [at, fresh] = tv_at_height.emplace(height, v.tv);
        EXPECT_NEAR(at->second, v.tv, 1e-4f) << "vertex " << i << " at height " << height;
        if (v.y > highest) highest = v.y, top_tv = v.tv;
        if (v.y < lowest) lowest = v.y, bottom_tv = v.tv;
        const int key =
            static_cast<int>(std::lround(v.x)) * 100000 + static_cast<int>(std::lround(v.z));
        tu_at_corner[key].push_back(v.tu);
    }
    EXPECT_NEAR(top_tv, 0.0f, 1e-4f) << "the texture's top row at the top of the dome";
    EXPECT_NEAR(bottom_tv, 1.0f, 1e-4f) << "its bottom row at the horizon";
    // Corners shared by panels take one column, but for the seam where the
    // texture wraps: a whole number of turns apart.
    for (const auto& [corner, tus] : tu_at_corner)
        for (float tu : tus)
        {
            const float turns = tu - tus.front();
            EXPECT_NEAR(turns, std::round(turns), 1e-4f) << "corner " << corner;
        }
    // Round the horizon the columns follow the azimuth evenly.
    for (int t = 0; t < dome.m_index_count; t += 3)
    {
        const D3DLVERTEX& a = dome.m_lvertices[dome.m_indices[t]];
        for (int k = 1; k < 3; ++k)
        {
            const D3DLVERTEX& b = dome.m_lvertices[dome.m_indices[t + k]];
            if (std::hypot(a.x, a.z) < 1 || std::hypot(b.x, b.z) < 1) continue;
            float turn = (std::atan2(b.z, b.x) - std::atan2(a.z, a.x)) / (2 * 3.14159265f);
            turn -= std::round(turn);
            const float columns = b.tu - a.tu;
            if (std::fabs(turn) > 1e-4f)
            {
                const float repeats = columns / turn;
                EXPECT_NEAR(repeats, std::round(repeats), 0.01f) << "triangle " << t / 3;
                EXPECT_GE(std::fabs(repeats), 1.0f) << "triangle " << t / 3;
            }
        }
    }
}

// Seen from inside, the dome's sky shows its clouds all round, evenly: no
// part of the picture up in the sky is without them.
TEST_F(Demo3D, TheSkyDomeHasNoStripesRoundTheHorizon)
{
    start(false);
    const D3DVECTOR eye{0, 20, 0};
    const int sky = add("SKY", 0, eye.x, eye.y, eye.z);
    for (int i = 0; i < 3; ++i)
        _d3d_objects[sky].m_scale[i] = i == 1 ? 4.0f : 10.0f;
    d3dlib_set_game_projection(1.5f, 12500.0f, 0.45f * 3.14159265f);
    for (int heading = 0; heading < 360; heading += 45)
    {
        SCOPED_TRACE(heading);
        const float a = heading * 3.14159265f / 180, up = 0.4f; // some 20 degrees up
        D3DMATRIX view;
        const D3DVECTOR at{eye.x + std::cos(a), eye.y + up, eye.z + std::sin(a)};
        d3d_device.set_view_transform(d3du_view_matrix(view, eye, at, {0, 1, 0}, 0.0f));
        d3dlib_clear_flags(0);
        d3dlib_begin_scene();
        obj3d_draw(sky);
        d3dlib_end_scene();
        update_screen();
        save_bmp(0, "sky.bmp");
        const std::vector<Rgb> shot = read_bmp("sky.bmp", 640, 480);
        ASSERT_FALSE(shot.empty());
        // The upper part of the picture in squares of 32 pixels: the sky's
        // blue with a fleck of white cloud in every square.
        int blue = 0, cloudless = 0;
        for (int top = 0; top < 224; top += 32)
            for (int left = 0; left < 640; left += 32)
            {
                bool cloud = false;
                for (int y = top; y < top + 32; ++y)
                    for (int x = left; x < left + 32; ++x)
                    {
                        const Rgb& p = shot[static_cast<size_t>(y) * 640 + x];
                        blue += p.b > p.r + 40;
                        cloud = cloud || (p.r > 160 && p.g > 160);
                    }
                cloudless += !cloud;
            }
        EXPECT_GT(blue, 640 * 224 / 2) << "the sky";
        EXPECT_EQ(cloudless, 0) << "squares of the sky without a cloud";
    }
}
