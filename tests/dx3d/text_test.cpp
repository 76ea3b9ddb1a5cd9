/*
 * Exercises texture loading from file name to drawn pixel: naming and squaring rules, the TGA
 * reader, textures on a hardware device, the shared accumulator of the software device and palette
 * indexes at 8 bits. The tests write small pictures and meshes into a scratch directory, load them
 * through the library and read surface bytes or mesh coordinates back. The texture source type,
 * the squaring switch, the texture table and the device are global, so the tests set what they
 * rely on before adding textures. Fatal errors are checked in child processes, which leave the
 * parent's state unchanged.
 */
#include "libraries/dx3d/d3dev.h"
#include "libraries/dx3d/d3dlib.h"
#include "libraries/dx3d/math3d.h"
#include "libraries/dxdraw/initlib.h"
#include "libraries/dxdraw/pal.h"
#include "libraries/dxdraw/surface.h"
#include "libraries/dx3d/mesh.h"
#include "libraries/dx3d/text.h"
#include "libraries/dx3d/tga.h"
#include "libraries/dx3d/txformat.h"
#include "tests/dx3d/dx3d_env.h"

#include <gtest/gtest.h>

#include <cstring>

using dx3d_test::Bytes;
using dx3d_test::write_file;

namespace
{
// A TGA file: type 2 (or `type`), 24 or 32 bits, pixels 0xAARRGGBB in file
// row order.
Bytes tga_file(int width, int height, int depth, int descriptor, int id_length,
               const std::vector<std::uint32_t>& pixels, int type = 2, int colour_map = 0)
{
    Bytes b;
    b.u8(static_cast<unsigned>(id_length)).u8(static_cast<unsigned>(colour_map));
    // The five zero bytes are the colour map description and the four the image origin; with the
    // sizes, depth and descriptor that follow, the header comes to 18 bytes.
    b.u8(static_cast<unsigned>(type)).zeros(5).zeros(4);
    b.i16(static_cast<std::int16_t>(width)).i16(static_cast<std::int16_t>(height));
    b.u8(static_cast<unsigned>(depth)).u8(static_cast<unsigned>(descriptor));
    for (int i = 0; i < id_length; ++i)
        b.u8(0xEE);
    for (std::uint32_t p : pixels)
    {
        // TGA stores blue first, so 0xFFFF0000 (red) goes out as 00 00 FF, with the alpha byte FF
        // after it only at 32 bits.
        b.u8(p & 0xFF).u8(p >> 8 & 0xFF).u8(p >> 16 & 0xFF);
        if (depth == 32) b.u8(p >> 24);
    }
    return b;
}

std::uint16_t pixel16(plat::Surface* s, int x, int y)
{
    std::uint16_t v;
    // The pitch counts bytes while x counts 2-byte pixels. Copying the bytes avoids reading a
    // 16-bit value through a byte pointer.
    std::memcpy(&v, s->bits() + y * s->pitch() + x * 2, 2);
    return v;
}

// A PCX picture of one colour (palette index 1, 0x00RRGGBB) with index 254
// in its top-left corner.
void write_pcx(const std::string& name, int width, int height, std::uint32_t rgb = 0x00FF0000)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height, 1);
    pixels[0] = 254;
    std::vector<std::uint32_t> palette(256, 0);
    palette[1] = rgb;
    palette[254] = 0x00FF00FF;
    write_file(name, dx3d_test::pcx_file(width, height, pixels, palette));
}

constexpr std::uint32_t k_red = 0xFFFF0000, k_green = 0xFF00FF00, k_blue = 0xFF0000FF,
                        k_white = 0xFFFFFFFF;
} // namespace

TEST(TextureNames, FileNameAndSquareSide)
{
    struct Name
    {
        int source;
        const char* name;
        const char* file;
    };
    // The name is cut at its first dot, so "a.b.c" gives "a", and then to 14 characters before the
    // extension of the current source type is added.
    const Name names[] = {
        {TEXT_SOURCE_TGA, "ROAD.PCX", "ROAD.tga"},
        {TEXT_SOURCE_TGA, "ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMN.tga"},
        {TEXT_SOURCE_PCX, "sky.tga", "sky.pcx"},
        {TEXT_SOURCE_PCX, "a.b.c", "a.pcx"},
        {TEXT_SOURCE_PCX, "LONGNAMEOFATEXTURE.PCX", "LONGNAMEOFATEX.pcx"},
    };
    for (const Name& n : names)
    {
        text_set_source_type(n.source);
        char out[32];
        text_file_name(n.name, out, sizeof out);
        EXPECT_STREQ(out, n.file) << n.name;
    }
    // The loop leaves the source type at whatever its last row used, so it is set explicitly here.
    // The bad call below runs in a child process and cannot disturb it.
    text_set_source_type(TEXT_SOURCE_PCX);
    EXPECT_EXIT(text_set_source_type(2), testing::ExitedWithCode(1),
                "Unknown texture source type \\(2\\)");

    // Width, height and expected side. The side keeps the area where it can: 128 x 32 is 4096
    // pixels, hence 64. For 64 x 32 the root of 2048 is about 45, and the expected side is the
    // power of two below it, 32.
    const int sides[][3] = {{128, 32, 64}, {64, 64, 64}, {256, 64, 128},
                            {32, 128, 64}, {64, 32, 32}, {256, 16, 64}};
    for (const auto& s : sides)
        EXPECT_EQ(text_square_side(s[0], s[1]), s[2]) << s[0] << " x " << s[1];

    EXPECT_EXIT(text_set_partition(1.0f), testing::ExitedWithCode(1), "illegal texture partion");
    EXPECT_EXIT(text_set_partition(257.0f), testing::ExitedWithCode(1), "illegal texture partion");
}

TEST(TgaReader, RowOrderIdFieldAndRefusals)
{
    dx3d_test::start_library();
    dx3d_test::enter_scratch_dir();
    // Two rows: in the file first red green, then blue white.
    const std::vector<std::uint32_t> rows = {k_red, k_green, k_blue, k_white};
    struct Case
    {
        const char* what;
        int depth, descriptor, id_length;
        std::uint16_t top_left, bottom_left;
    };
    // The corner colours are 5:6:5 values: 0xF800 is red, the first pixel in the file, and 0x001F
    // is blue, the first pixel of the second file row. Descriptor bit 0x20 marks a top-left
    // origin, which swaps the two expectations.
    const Case cases[] = {
        {"bottom-left origin: the first file row is the bottom", 24, 0, 0, 0x001F, 0xF800},
        {"top-left origin", 24, 0x20, 0, 0xF800, 0x001F},
        {"the ID field is skipped", 32, 0x20, 5, 0xF800, 0x001F},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        write_file("t.tga", tga_file(2, 2, c.depth, c.descriptor, c.id_length, rows));
        int w = 0, h = 0;
        plat::Surface* s =
            load_tga("t.tga", &w, &h, plat::DDSCAPS_SYSTEMMEMORY, plat::format_rgb565());
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(w, 2);
        EXPECT_EQ(h, 2);
        EXPECT_EQ(pixel16(s, 0, 0), c.top_left);
        EXPECT_EQ(pixel16(s, 0, 1), c.bottom_left);
        // The caller owns the surface that load_tga returns, so each round gives its own back.
        s->release();
    }
    int w = 0, h = 0;
    // A 16-bit file is turned down with a null result rather than an exit; the header alone is
    // enough, so no pixels are written.
    write_file("t16.tga", tga_file(2, 2, 16, 0, 0, {}));
    EXPECT_EQ(load_tga("t16.tga", &w, &h, plat::DDSCAPS_SYSTEMMEMORY, plat::format_rgb565()),
              nullptr);
    EXPECT_EQ(load_tga("none.tga", &w, &h, plat::DDSCAPS_SYSTEMMEMORY, plat::format_rgb565()),
              nullptr);
    // Three of the four promised pixels, 9 bytes where 12 are needed: a truncated file must not
    // yield a half-filled surface.
    write_file("short.tga", tga_file(2, 2, 24, 0, 0, {k_red, k_green, k_blue}));
    EXPECT_EQ(load_tga("short.tga", &w, &h, plat::DDSCAPS_SYSTEMMEMORY, plat::format_rgb565()),
              nullptr);
    // Refused from its header alone: nothing is sized from what it claims.
    write_file("huge.tga",
               dx3d_test::read_file(RARA_FIXTURES_DIR "/loaders/tga-65535x65535-header.tga"));
    EXPECT_EQ(load_tga("huge.tga", &w, &h, plat::DDSCAPS_SYSTEMMEMORY, plat::format_rgb565()),
              nullptr);
    // Type 1 with the colour map flag set. Unlike a missing or short file, an unsupported kind of
    // TGA ends the program, as does type 10 below, the run-length encoded one.
    write_file("map.tga", tga_file(2, 2, 24, 0, 0, rows, 1, 1));
    EXPECT_EXIT(load_tga("map.tga", &w, &h, 0, plat::format_rgb565()), testing::ExitedWithCode(1),
                "TGA cannot be colormapped");
    write_file("rle.tga", tga_file(2, 2, 24, 0, 0, rows, 10));
    EXPECT_EXIT(load_tga("rle.tga", &w, &h, 0, plat::format_rgb565()), testing::ExitedWithCode(1),
                "No RGB uncompressed TGA!\\(10\\)");
}

TEST(Textures, DeviceTexturesSquaredKeyedAndNamed)
{
    dx3d_test::start_library();
    dx3d_test::enter_scratch_dir();
    write_pcx("WIDE.pcx", 128, 32);
    write_pcx("square.pcx", 16, 16);
    text_set_source_type(TEXT_SOURCE_PCX);
    // Squaring is on only while the first texture is added: 128 x 32 becomes 64 x 64. The second
    // is added with it off.
    text_set_square_textures(1);
    // The extension given here does not decide the file: with the PCX source, "WIDE.TGA" is read
    // from WIDE.pcx, yet the texture keeps the name it was asked for.
    const int wide = text_add_texture("WIDE.TGA");
    text_set_square_textures(0);
    const int square = text_add_texture_sysmem("square");
    const c_texture& w = _d3d_texture_ptr[wide];
    EXPECT_EQ(w.m_width, 64);
    EXPECT_EQ(w.m_height, 64);
    EXPECT_STREQ(w.m_name.get_text(), "WIDE.TGA");
    ASSERT_EQ(d3d_device.m_desc.is_hardware(), 1);
    EXPECT_NE(w.m_handle, 0u);
    ASSERT_NE(w.m_device_surface, nullptr);
    EXPECT_NE(w.m_device_surface, w.m_system_surface);
    EXPECT_EQ(w.m_loaded, 1);
    // Index 254 is the key: its pixel is the surface's key, the others differ.
    ASSERT_TRUE(w.m_device_surface->has_color_key());
    // The key is in the surface's own pixel format, so it can be compared with raw pixels. It is
    // also used below for the other texture, whose corner pixel has palette index 254 too.
    const std::uint32_t key = w.m_device_surface->color_key().low;
    EXPECT_EQ(pixel16(w.m_system_surface, 40, 40) == key, false);
    const c_texture& s = _d3d_texture_ptr[square];
    EXPECT_EQ(s.m_handle, 0u); // system memory only on a hardware device
    EXPECT_EQ(s.m_device_surface, nullptr);
    EXPECT_EQ(pixel16(s.m_system_surface, 0, 0), key);
    EXPECT_EXIT(text_add_texture("missing"), testing::ExitedWithCode(1),
                "cannot read texture file <missing.pcx>");
    EXPECT_EXIT(text_reload_texture(100), testing::ExitedWithCode(1),
                "Illegal texturenumber \\(100\\) to reload");
    // A lost device texture comes back with its picture.
    plat::Surface* device = w.m_device_surface;
    const std::uint16_t before = pixel16(device, 40, 40);
    // The picture is wiped before the surface is marked lost; otherwise a restore that copied
    // nothing would still pass the comparison.
    std::memset(device->bits(), 0, static_cast<size_t>(device->pitch()) * device->height());
    device->mark_lost();
    text_restore_lost();
    EXPECT_EQ(pixel16(device, 40, 40), before);
}

// The software renderer packs textures into the cells of texture 0.
TEST(Textures, SoftwareTexturesFillTheAccumulatorCells)
{
    dx3d_test::start_library(16, true);
    dx3d_test::enter_scratch_dir();
    // Twice as wide as high, to show that the main texture is squared without the switch being
    // set: 128 x 64 comes out with side 64.
    write_pcx("init.pcx", 128, 64);
    write_pcx("cell.pcx", 8, 8, 0x0000FF00);
    text_set_source_type(TEXT_SOURCE_PCX);
    text_init(100); // an empty accumulator
    ASSERT_EQ(text_add_main_texture("init.pcx"), 0);
    const c_texture& main = _d3d_texture_ptr[0];
    EXPECT_EQ(main.m_width, 64); // always squared
    EXPECT_EQ(main.m_height, 64);
    EXPECT_EQ(d3d_device.m_texture, 0);
    EXPECT_EQ(d3d_device.m_desc.is_hardware(), 0);
    EXPECT_EQ(main.m_device_surface, main.m_system_surface);
    text_reload_texture(0); // nothing to do on the software device
    std::vector<int> cells;
    // Six rows of six cells use up the accumulator, so the 37th texture, tried further down, is
    // fatal.
    for (int i = 0; i < 36; ++i)
        cells.push_back(text_add_software_texture("cell"));
    const float sixth = 1.0f / 6.0f;
    const c_texture& sixth_cell = _d3d_texture_ptr[cells[5]];
    // Cells fill from left to right, then downwards. Index 5 is the last of the first row, from
    // 5/6 to 1, and index 6 starts the second row at left 0, top 1/6.
    EXPECT_FLOAT_EQ(sixth_cell.m_cell[CELL_LEFT], 5 * sixth);
    EXPECT_FLOAT_EQ(sixth_cell.m_cell[CELL_RIGHT], 1.0f);
    EXPECT_EQ(sixth_cell.m_cell[CELL_TOP], 0.0f);
    const c_texture& seventh = _d3d_texture_ptr[cells[6]];
    EXPECT_EQ(seventh.m_cell[CELL_LEFT], 0.0f);
    EXPECT_FLOAT_EQ(seventh.m_cell[CELL_TOP], sixth);
    EXPECT_EQ(seventh.m_software, 1);
    // A packed texture has no surface of its own; its pixels live in texture 0.
    EXPECT_EQ(seventh.m_system_surface, nullptr);
    EXPECT_EXIT(text_add_software_texture("cell"), testing::ExitedWithCode(1),
                "out of main texture space for software texture <cell>");
    // The last cell's picture, keyed corner included, landed in the
    // accumulator's bottom-right corner (cells of 64 / 6 pixels).
    EXPECT_EQ(pixel16(main.m_system_surface, 62, 62), 0x07E0);
    // The last cell starts at 5 * 64 / 6, which is 53 in whole pixels, so the picture's keyed
    // corner lands at 53, 53.
    EXPECT_EQ(pixel16(main.m_system_surface, 53, 53), main.m_system_surface->color_key().low);
}

// Drawing a mesh with atlas textures: its coordinates go into the cell of
// the texture it is drawn with, from its own coordinates each time, and the
// accumulator is bound even after an untextured draw.
TEST(Textures, MeshesDrawnWithAtlasCellsAndFillOverride)
{
    dx3d_test::start_library(16, true);
    dx3d_test::enter_scratch_dir();
    write_pcx("init.pcx", 64, 64);
    write_pcx("a.pcx", 8, 8);
    text_set_source_type(TEXT_SOURCE_PCX);
    text_init(100); // an empty accumulator
    text_add_main_texture("init.pcx");
    const int a = text_add_software_texture("a");
    // The same picture is packed a second time to get another cell, so a and b differ only in
    // where their coordinates must land.
    const int b = text_add_software_texture("a");
    write_file("m.msh", dx3d_test::mesh_file(-1,
                                             {{0, 0, 5, 0.5f, 1.0f, 1, 1, 1, 1},
                                              {0, 1, 5, 0.0f, 0.0f, 1, 1, 1, 1},
                                              {1, 0, 5, 1.0f, 0.5f, 1, 1, 1, 1}},
                                             {0, 1, 2}));
    const int slot = mesh_load(MESH_TYPE_LVERTEX, "m.msh");
    c_mesh& m = _d3d_mesh_ptr[slot];
    // Unbinds the accumulator first, so that the draw has to bind texture 0 again itself.
    d3d_device.set_texture(-1); // an effect drew untextured
    mesh_draw_textured(slot, a);
    EXPECT_EQ(d3d_device.m_texture, 0);
    EXPECT_EQ(m.m_mapped_texture, a);
    const c_texture& ta = _d3d_texture_ptr[a];
    EXPECT_FLOAT_EQ(m.m_lvertices[0].tu, ta.m_cell[CELL_LEFT] + accumulator_step_u * 0.5f);
    // Drawing again with the same texture must not map the already mapped coordinates once more,
    // which would squeeze them further into the cell.
    mesh_draw_textured(slot, a);
    EXPECT_FLOAT_EQ(m.m_lvertices[0].tu, ta.m_cell[CELL_LEFT] + accumulator_step_u * 0.5f);
    // Changing the texture must start from the mesh's own u of 0.5 and v of 1.0; starting from the
    // coordinates mapped for a would give a wrong place in b's cell.
    mesh_draw_textured(slot, b);
    const c_texture& tb = _d3d_texture_ptr[b];
    EXPECT_FLOAT_EQ(m.m_lvertices[0].tu, tb.m_cell[CELL_LEFT] + accumulator_step_u * 0.5f);
    EXPECT_FLOAT_EQ(m.m_lvertices[0].tv, tb.m_cell[CELL_TOP] + accumulator_step_v * 1.0f);

    m.m_fill_override = MESH_FILL_WIREFRAME;
    mesh_draw(slot);
    // The override holds for one draw only. Both the cached fill mode and the device's own state
    // are checked, since a later draw goes wrong if the two disagree.
    EXPECT_EQ(d3d_device.m_fill_mode, static_cast<int>(plat::FILL_SOLID));
    EXPECT_EQ(d3d_device.device()->render_state(plat::RS_FILLMODE), plat::FILL_SOLID);
}

// At 8 bits the ramp device draws palette indexes: a texture keeps its
// indexes and gets the screen palette.
TEST(Textures, RampDeviceDrawsIndexedTexturesAtEightBits)
{
    // The device is chosen at start-up, so a library left running by an earlier test has to be
    // stopped before an 8-bit one can start.
    dx3d_test::stop_library();
    dx3d_test::start_library(8, false);
    dx3d_test::enter_scratch_dir();
    EXPECT_EQ(d3d_device.m_type, D3D_DEVICE_RAMP);
    EXPECT_EQ(g_txformats.selected_kind(), TXF_8BPP_RAMP);
    plat::PaletteEntry palette[256] = {};
    palette[77] = {255, 0, 0, 0};
    std::memcpy(xvga_palette_entries, palette, sizeof palette); // set by the game after start-up
    set_palette_entries(palette, 0, 256);
    std::vector<unsigned char> pixels(16 * 16, 77);
    // The file's own palette is all black, so a loader that matched colours instead of keeping
    // indexes could not reliably end up with 77.
    write_file("idx.pcx", dx3d_test::pcx_file(16, 16, pixels, std::vector<std::uint32_t>(256)));
    text_set_source_type(TEXT_SOURCE_PCX);
    const int tex = text_add_texture("idx");
    const c_texture& t = _d3d_texture_ptr[tex];
    EXPECT_EQ(t.m_system_surface->bits()[5 * t.m_system_surface->pitch() + 5], 77);
    EXPECT_NE(t.m_system_surface->palette(), nullptr);
    EXPECT_EQ(t.m_system_surface->color_key().low, 254u);
    // A square in front of the camera, filling the middle of the screen.
    write_file("quad.msh", dx3d_test::mesh_file(-1,
                                                {{-5, -5, 40, 0, 1, 1, 1, 1, 1},
                                                 {-5, 5, 40, 0, 0, 1, 1, 1, 1},
                                                 {5, 5, 40, 1, 0, 1, 1, 1, 1},
                                                 {5, -5, 40, 1, 1, 1, 1, 1, 1}},
                                                {0, 1, 2, 0, 2, 3}));
    const int quad = mesh_load(MESH_TYPE_LVERTEX, "quad.msh");
    D3DMATRIX m;
    // matrix_identity fills m as well as returning it, which is why the next line can pass m as
    // the world transform.
    d3d_device.set_view_transform(matrix_identity(m));
    d3d_device.set_world_transform(m);
    d3dlib_begin_scene();
    d3dlib_clear();
    // Reset after the clear and just before the draw, so the counts below belong to this mesh
    // alone.
    d3d_device.device()->reset_stats();
    mesh_draw_textured(quad, tex);
    d3dlib_end_scene();
    EXPECT_EQ(d3d_device.device()->stats().triangles, 2u);
    EXPECT_GT(d3d_device.device()->stats().pixels, 0u);
    plat::Surface* target = focus_surface(FOCUS_BACK_SCREEN);
    // The middle of the 640 x 480 screen, at one byte per pixel. Finding 77 there shows that the
    // index went through the draw unchanged.
    EXPECT_EQ(target->bits()[240 * target->pitch() + 320], 77);
    EXPECT_EQ(target->bits()[5 * target->pitch() + 5], 0); // cleared, outside the square
    // Stops the 8-bit library so that a later test does not inherit it.
    dx3d_test::stop_library();
}
