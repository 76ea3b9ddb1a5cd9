// The object table, the texture lookup and the texture cache on the headless
// hardware device, with the demo stage's object definitions and art.
#include "engine/obj_mstx.h"
#include "libraries/dx3d/d3dlib.h"
#include "libraries/dx3d/mesh.h"
#include "libraries/dx3d/text.h"
#include "libraries/dxdraw/initlib.h"
#include "platform/core/app.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

class ObjectTable : public testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        const fs::path dir = fs::temp_directory_path() / ("rara_mstx_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (const char* f : {"DEMORING.INI", "SIGN.MSH", "GANTRY.MSH", "SIGN_A.pcx", "SIGN_B.pcx",
                              "GANTRY.pcx", "RW_ROAD.pcx", "pallow.pcx", "palhigh.pcx"})
            fs::copy_file(fs::path(RARA_DEMO_DIR) / f, dir / f);
        fs::current_path(dir);
        plat::start_headless();
        set_xvga_variable(XVGA_VAR_SCREEN_MODE, 9, 0);
        ASSERT_EQ(init_xvga_lib(nullptr, 1, "test", "test"), 1);
        d3dlib_init(FOCUS_BACK_SCREEN, 10, 10, 4096);
        text_set_source_type(TEXT_SOURCE_PCX);
        text_init(20);
        mesh_init(20);
    }

    // The omp path as the stage load hands it; a new entry rewrites it to
    // the definitions beside it.
    static int entry(const char* name, int& mesh, int& texture, std::string* path_after = nullptr)
    {
        char path[64];
        std::snprintf(path, sizeof path, "%s", "DEMORING.omp");
        const int r = get_mstx_entry(name, path, mesh, texture, 1, 1);
        if (path_after) *path_after = path;
        return r;
    }
};

TEST_F(ObjectTable, ObjectsOfOneNameShareAnEntryAMeshAndATexture)
{
    int m1 = -1, t1 = -1, m2 = -1, t2 = -1, m3 = -1, t3 = -1;
    std::string path;
    EXPECT_EQ(entry("SIGN_A", m1, t1, &path), 1);
    EXPECT_EQ(path, "DEMORING.INI");
    entry("sign_a", m2, t2); // any case
    EXPECT_GE(m1, 0);
    EXPECT_GE(t1, 0);
    EXPECT_EQ(m2, m1);
    EXPECT_EQ(t2, t1);
    // Another object of the same mesh file shares the mesh, not the texture.
    entry("SIGN_B", m3, t3);
    EXPECT_EQ(m3, m1);
    EXPECT_NE(t3, t1);
    EXPECT_EQ(std::string(g_mstx_table[0].m_name), "SIGN_A");
}

TEST_F(ObjectTable, TextureNamesMatchTheWholeBaseName)
{
    const int road = get_texture("RW_ROAD.pcx", 1, 1);
    EXPECT_EQ(find_texture_by_name("rw_road.tga"), road);
    EXPECT_EQ(find_texture_by_name("RW_ROAD"), road);
    EXPECT_EQ(get_texture("RW_ROAD.PCX", 1, 1), road); // loaded once
    // A longer or a shorter name is another texture.
    EXPECT_EQ(find_texture_by_name("RW_ROAD2.PCX"), -1);
    EXPECT_EQ(find_texture_by_name("RW_RO.PCX"), -1);
}

TEST_F(ObjectTable, BadDefinitionsAreFatal)
{
    int m = -1, t = -1;
    // No definition carries the name: the mesh loader is asked for an empty name.
    EXPECT_EXIT(entry("NOSUCH", m, t), testing::ExitedWithCode(1),
                "Unable to load object, can't open file \n");
    std::ofstream("BAD.INI") << "[objects]\ncount=2\n0=SIGN.MSH,SIGN_A.PCX,0,0,OK,0\n"
                                "1=SIGN.MSH,SIGN_A.PCX,0,0,SHORT\n";
    char path[16] = "BAD.omp";
    EXPECT_EXIT(get_mstx_entry("OTHER", path, m, t, 1, 1), testing::ExitedWithCode(1),
                "Illegal entry in BAD.INI:1 file");
}

std::uint16_t first_pixel(plat::Surface* s)
{
    plat::SurfaceDesc d;
    EXPECT_EQ(s->lock(nullptr, d, 0), 0);
    std::uint16_t p = 0;
    std::memcpy(&p, d.surface, sizeof p);
    s->unlock(d.surface);
    return p;
}

TEST_F(ObjectTable, TheCacheReloadsTheDrawnTextureIntoTheSharedSurface)
{
    c_txtcache cache;
    const int a = text_add_texture("SIGN_A.pcx");
    const int b = text_add_texture_sysmem("SIGN_B.pcx");
    const int wide = text_add_texture_sysmem("GANTRY.pcx"); // 64 x 32
    EXPECT_FALSE(cache.add_to_pipeline(0, b));              // not filled yet
    cache.fill_pipeline(0, a);
    EXPECT_EQ(cache.is_filled(0), 1);
    EXPECT_EQ(_d3d_texture_ptr[a].m_load_mode, TXTCACHE_LOAD_MODE);
    EXPECT_TRUE(cache.add_to_pipeline(0, b));
    EXPECT_FALSE(cache.add_to_pipeline(0, wide));
    EXPECT_TRUE(cache.add_to_pipeline(0, a)); // the owner keeps its own surface
    plat::Surface* shared = _d3d_texture_ptr[a].m_device_surface;
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(_d3d_texture_ptr[b].m_device_surface, shared);
    EXPECT_EQ(_d3d_texture_ptr[b].m_handle, _d3d_texture_ptr[a].m_handle);
    const std::uint16_t pixel_a = first_pixel(_d3d_texture_ptr[a].m_system_surface);
    const std::uint16_t pixel_b = first_pixel(_d3d_texture_ptr[b].m_system_surface);
    ASSERT_NE(pixel_a, pixel_b);
    cache.use_texture(b);
    EXPECT_EQ(first_pixel(shared), pixel_b);
    EXPECT_EQ(cache.m_pipelines[0].m_current, b);
    cache.use_texture(a);
    EXPECT_EQ(first_pixel(shared), pixel_a);
    // After a restore every texture reloads on its next use.
    cache.reset();
    EXPECT_EQ(cache.m_pipelines[0].m_current, -1);
    cache.use_texture(a);
    EXPECT_EQ(cache.m_pipelines[0].m_current, a);
}

// A texture that other objects already use as a whole (not loaded for the
// cache) is never reloaded into the shared surface: handed to the cache it
// is refused and keeps its own surface and picture.
TEST_F(ObjectTable, AWholeTextureHandedToTheCacheKeepsItsOwnPicture)
{
    c_txtcache cache;
    const int owner = text_add_texture("SIGN_A.pcx");
    const int whole = text_add_texture("SIGN_B.pcx"); // the same size
    cache.fill_pipeline(0, owner);
    plat::Surface* own = _d3d_texture_ptr[whole].m_device_surface;
    const std::uint16_t picture = first_pixel(own);
    EXPECT_FALSE(cache.add_to_pipeline(0, whole));
    EXPECT_EQ(_d3d_texture_ptr[whole].m_device_surface, own);
    cache.use_texture(owner);
    cache.use_texture(whole);
    EXPECT_EQ(first_pixel(_d3d_texture_ptr[whole].m_device_surface), picture);
}
} // namespace
