/*
 * Builds the files and the running library that the 3D tests work on. mesh_file and pcx_file
 * assemble byte images in memory, write_file stores such an image under a name relative to the
 * current directory, and enter_scratch_dir sets that directory, so it has to run first.
 * start_library and stop_library share the flags g_display and g_running and check them together
 * with xvga_dd, so a repeated call acts just on the parts that need it.
 */
#include "tests/dx3d/dx3d_env.h"
#include "tests/common/stale_dirs.h"
#include "libraries/dx3d/d3dev.h"
#include "libraries/dx3d/d3dlib.h"
#include "libraries/dx3d/mesh.h"
#include "libraries/dx3d/object3d.h"
#include "libraries/dx3d/text.h"
#include "libraries/dxdraw/initlib.h"
#include "libraries/dxdraw/msg.h"
#include "libraries/dxdraw/pformat.h"
#include "platform/core/app.h"
#include "platform/core/msg.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace dx3d_test
{
std::string enter_scratch_dir()
{
    static std::atomic<int> counter{0};
    remove_stale_test_dirs("dx3d_test_");
    // The process id keeps test programs running side by side apart, the counter keeps calls
    // within one process apart. Process ids get reused, so remove_all clears a leftover directory
    // of the same name.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("dx3d_test_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    return dir.string();
}

void write_file(const std::string& name, const Bytes& bytes)
{
    std::FILE* f = std::fopen(name.c_str(), "wb");
    std::fwrite(bytes.data.data(), 1, bytes.data.size(), f);
    std::fclose(f);
}

Bytes read_file(const std::string& path)
{
    Bytes b;
    if (std::FILE* f = std::fopen(path.c_str(), "rb"))
    {
        // c is an int so that the byte 0xFF stays distinct from EOF. A file that can't be opened
        // gives empty Bytes.
        for (int c; (c = std::fgetc(f)) != EOF;)
            b.data.push_back(static_cast<unsigned char>(c));
        std::fclose(f);
    }
    return b;
}

Bytes mesh_file(int version, const std::vector<MeshVertex>& vertices,
                const std::vector<int>& indices)
{
    Bytes b;
    // Version 0 has no version field: its first number is the vertex count and the header takes 8
    // bytes. A negative version goes in front and makes it 12.
    if (version < 0) b.i32(version);
    b.i32(static_cast<std::int32_t>(vertices.size()));
    b.i32(static_cast<std::int32_t>(indices.size() / 3));
    for (const MeshVertex& v : vertices)
    {
        // The eight floats are values 0 to 7 of a vertex: position, the fixed normal (0, 1, 0),
        // then tu as 6 and tv as 7.
        b.f32(v.x).f32(v.y).f32(v.z).f32(0).f32(1).f32(0).f32(v.tu).f32(v.tv);
        if (version == -1) b.f32(v.r).f32(v.g).f32(v.b).f32(v.a);
        b.u8(0);
    }
    // Indices that don't fill a triangle are dropped here and in the header count alike: 7 indices
    // give 2 triangles.
    for (size_t i = 0; i + 2 < indices.size(); i += 3)
        b.i16(static_cast<std::int16_t>(indices[i]))
            .i16(static_cast<std::int16_t>(indices[i + 1]))
            .i16(static_cast<std::int16_t>(indices[i + 2]))
            .zeros(3);
    return b;
}

Bytes pcx_file(int width, int height, const std::vector<unsigned char>& pixels,
               const std::vector<std::uint32_t>& palette)
{
    Bytes b;
    b.u8(10).u8(5).u8(1).u8(8);
    b.i16(0)
        .i16(0)
        .i16(static_cast<std::int16_t>(width - 1))
        .i16(static_cast<std::int16_t>(height - 1));
    b.zeros(4 + 48 + 1);
    b.u8(1).i16(static_cast<std::int16_t>(width));
    // The fields so far take 4 + 8 + 53 + 3 = 68 bytes; the pixels must start at byte 128.
    b.zeros(128 - 68);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const unsigned char p = pixels[static_cast<size_t>(y) * width + x];
            // A byte with both top bits set is a run count in PCX, so such a pixel needs a run of
            // one before it: 0xC5 becomes C1 C5, while 0x20 is stored as it is.
            if (p >= 0xC0) b.u8(0xC1);
            b.u8(p);
        }
    b.u8(12);
    for (int i = 0; i < 256; ++i)
    {
        const std::uint32_t c = i < static_cast<int>(palette.size()) ? palette[i] : 0;
        b.u8(c >> 16 & 0xFF).u8(c >> 8 & 0xFF).u8(c & 0xFF);
    }
    return b;
}

namespace
{
bool g_display = false;
int g_running = -1; // -1 none, else the software flag

// The library goes down before the static tables and the display's
// registries do.
class LibraryEnvironment : public testing::Environment
{
  public:
    void TearDown() override { stop_library(); }
};
// Registered during static initialisation, before the tests run. gtest takes ownership of the
// object and deletes it.
testing::Environment* const g_environment =
    testing::AddGlobalTestEnvironment(new LibraryEnvironment);
} // namespace

void stop_library()
{
    // The 3D library goes before the display it draws on.
    if (g_running != -1) d3dlib_exit();
    if (xvga_dd) exit_xvga_lib();
    // The window's quit message would end the next start-up in this process.
    plat::Msg m;
    while (plat::peek_message(m, true))
    {
    }
    g_display = false;
    g_running = -1;
}

void start_library(int bpp, bool software)
{
    bool& display = g_display;
    int& running = g_running;
    // Without xvga_dd the display is gone, whatever the flags say, and the 3D library has to be
    // started again too.
    if (!xvga_dd) display = false, running = -1;
    if (!display)
    {
        plat::start_headless();
        // bpp counts just on the call that brings the display up; another depth needs stop_library
        // first.
        set_xvga_variable(XVGA_VAR_SCREEN_MODE, bpp == 8 ? 3 : 9, 0);
        if (init_xvga_lib(nullptr, 0, "dx3d_test", "dx3d_test") != 1) std::abort();
        // As the start-up skeleton does: palette pictures become screen pixels.
        set_pixel_conversion(bpp == 8 ? PIXCONV_NONE : PIXCONV_8_TO_16);
        display = true;
    }
    // A change between hardware and software restarts the 3D library alone and keeps the display.
    if (running == (software ? 1 : 0)) return;
    if (running != -1) d3dlib_exit();
    d3dlib_force_software_device(software ? 1 : 0);
    // The device keeps its fog switch over a restart: on, the start would
    // turn the fog on before its material exists. A program starts without.
    d3d_device.m_fog_enable = 0;
    d3dlib_init(FOCUS_BACK_SCREEN, 10, 10, 4096);
    if (software) text_set_partition(6.0f);
    text_init(100);
    mesh_init(100);
    obj3d_init(100);
    running = software ? 1 : 0;
}
} // namespace dx3d_test
