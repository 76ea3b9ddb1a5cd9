/*
 * Loads picture files into surfaces and device textures, either as whole pictures or as cells of
 * one shared atlas in slot 0. A picture is read into a system memory surface, squared if asked,
 * and then either copied to a video memory surface on a hardware device or shared with the device
 * side otherwise. Atlas pictures are scaled into the next free cell and keep only their cell
 * coordinates. The partition must be set before text_init, and the main texture must be the first
 * one added, before any atlas picture. The system surfaces stay as the source from which video
 * copies are refilled.
 */
#include "libraries/dx3d/text.h"
#include "libraries/dx3d/tga.h"
#include "libraries/dx3d/d3dev.h"
#include "libraries/dx3d/math3d.h"
#include "libraries/dx3d/txformat.h"
#include "libraries/dxdraw/msg.h"
#include "libraries/dxdraw/pal.h"
#include "libraries/dxdraw/pformat.h"
#include "libraries/dxdraw/rcpcx.h"
#include "libraries/dxdraw/surface.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

T_ARRAY<c_texture> _d3d_texture_ptr("_d3d_texture_ptr", "c_texture");
// Size of one atlas cell as a fraction of the atlas side, recomputed by text_init. With a
// partition of 16, a cell is 0.0625 wide, which is 16 pixels of a 256 pixel atlas.
float accumulator_step_u = 1.0f / 16.0f;
float accumulator_step_v = 1.0f / 16.0f;

namespace
{
int g_source_type = TEXT_SOURCE_PCX;
int g_square_textures = 0;
// Only text_init turns this into cell steps, so a new partition has no effect on the atlas until
// the next text_init.
float g_partition = 16.0f;
// Top-left corner of the next free accumulator cell. Single floats: with a
// partition of 6, six steps of one sixth reach exactly 1.0.
float g_cell_u = 0.0f;
float g_cell_v = 0.0f;
// Palette index whose converted colour becomes the colour key of textures loaded whole.
constexpr int k_key_index = 254;
constexpr std::uint32_t k_image_caps = plat::DDSCAPS_SYSTEMMEMORY | plat::DDSCAPS_TEXTURE;

bool hardware_device()
{
    return d3d_device.m_desc.is_hardware() == 1;
}

// The caller passes its own line number so that the message points at the call and not at this
// helper.
void check_source_type(int type, int line)
{
    if (type != TEXT_SOURCE_PCX && type != TEXT_SOURCE_TGA)
        fatal_error("%s[%d] : Unknown texture source type (%d)\n", SRC_FILE, line, type);
}

// The device's view of a surface's memory.
plat::RasterTexture raster_texture(plat::Surface* s)
{
    plat::RasterTexture t;
    // This is a pointer into the surface and not a copy of its pixels.
    t.pixels = s->bits();
    t.width = s->width();
    t.height = s->height();
    t.pitch = s->pitch();
    // A format without a frame layout is treated as 8-bit indexed.
    if (!plat::frame_layout(s->format(), t.layout)) t.layout = plat::PixelLayout::Indexed8;
    t.has_key = s->has_color_key();
    // The low end is enough, because load() sets both ends of the key range to the same pixel.
    t.key = s->color_key().low;
    return t;
}

// Copies the whole source, scaled to the target rectangle; a null rectangle means the whole
// target. A failed blit is fatal, so callers need no check.
void stretch(plat::Surface* src, plat::Surface* dst, const plat::Rect* dst_rect)
{
    const plat::HRESULT hr = dst->blt(dst_rect, src, nullptr, plat::DDBLT_WAIT);
    if (failed(hr))
        fatal_error(" %s(%d) : blt_surf_2_surf blitting error (%s).", SRC_FILE, __LINE__,
                    dd_error_name(hr));
}

// A texture that is a whole picture (not an atlas cell).
int add_whole_texture(const char* name, int mode, int force_square)
{
    const int slot = _d3d_texture_ptr.get_new();
    c_texture& t = _d3d_texture_ptr[slot];
    t.load(name, mode, force_square);
    t.m_software = 0;
    return slot;
}

// Takes the pointer by reference and clears it, so that a second release does nothing.
void release_surface(plat::Surface*& s)
{
    if (s) s->release();
    s = nullptr;
}
} // namespace

// Cuts the name at its first dot or at TEXT_BASE_NAME_MAX characters and adds the extension of the
// current source type: with PCX selected, "wall.tga" becomes "wall.pcx".
void text_file_name(const char* name, char* out, int out_size)
{
    check_source_type(g_source_type, __LINE__);
    char base[TEXT_BASE_NAME_MAX + 1];
    int n = 0;
    while (n < TEXT_BASE_NAME_MAX && name[n] && name[n] != '.')
    {
        base[n] = name[n];
        ++n;
    }
    base[n] = 0;
    std::snprintf(out, static_cast<size_t>(out_size), "%s%s", base,
                  g_source_type == TEXT_SOURCE_PCX ? ".pcx" : ".tga");
}

// Averages the exponents of the two sides, rounding down, which keeps the area close when both are
// powers of two: 256 x 64 gives (8 + 6) / 2 = 7, so 128, and 256 x 128 also gives 128.
int text_square_side(int width, int height)
{
    const int a = lowest_set_bit(static_cast<std::uint32_t>(width));
    const int b = lowest_set_bit(static_cast<std::uint32_t>(height));
    return 1 << ((a + b) / 2);
}

c_texture::c_texture()
    : m_handle(0), m_system_surface(nullptr), m_device_surface(nullptr), m_system_texture(0),
      m_device_texture(0), m_width(0), m_height(0), m_load_mode(0),
      m_loaded(0), m_cell{0.0f, 0.0f, 1.0f, 1.0f}, m_software(0)
{
}

c_texture::~c_texture()
{
    release();
    m_name.free();
}

// Textures go before the surfaces whose memory they were described from. With no device left, the
// handles are just cleared.
void c_texture::release()
{
    if (plat::RasterDevice* device = d3d_device.device())
    {
        if (m_device_texture) device->release_texture(m_device_texture);
        // Without hardware both fields hold the same handle, which must be released once only.
        if (m_system_texture && m_system_texture != m_device_texture)
            device->release_texture(m_system_texture);
    }
    m_device_texture = 0;
    m_system_texture = 0;
    m_handle = 0;
    release_surface(m_device_surface);
    release_surface(m_system_surface);
}

// Reads the picture into the system surface; a file that cannot be read is
// fatal here, where its name is known.
void c_texture::read_image(const char* name)
{
    // Leaves room for the longest base name, the extension and the terminator.
    char file[TEXT_BASE_NAME_MAX + 8];
    text_file_name(name, file, sizeof file);
    const plat::PixelFormat& format = g_txformats.selected_pixel_format();
    int w = 0, h = 0;
    // The reader is chosen by the same setting that gave the file its extension, so the two agree.
    m_system_surface = g_source_type == TEXT_SOURCE_PCX
                           ? load_pcx_texture(file, &w, &h, k_image_caps, format)
                           : load_tga(file, &w, &h, k_image_caps, format);
    if (!m_system_surface)
        fatal_error(" %s(%d) : cannot read texture file <%s>\n", SRC_FILE, __LINE__, file);
    m_width = w;
    m_height = h;
}

// Replaces the system surface by a square one. The old surface is the source of the stretch, so it
// is released afterwards, and the new size is stored because load() sizes the video surface from
// it.
void c_texture::square()
{
    const int side = text_square_side(m_width, m_height);
    plat::Surface* squared =
        make_format_surface(side, side, k_image_caps, g_txformats.selected_pixel_format());
    stretch(m_system_surface, squared, nullptr);
    release_surface(m_system_surface);
    m_system_surface = squared;
    m_width = side;
    m_height = side;
}

// On hardware, a normal load gets a video memory copy and a handle, while TEXT_LOAD_SYSMEM keeps
// only the system surface and leaves m_handle at 0. Without hardware the mode makes no difference
// to the texture: one surface serves both sides and a handle is made from it.
void c_texture::load(const char* name, int mode, int force_square)
{
    m_name.assign(name);
    m_load_mode = mode;
    // Pairs with get_xvga_pixel_format at the end; reading the picture and converting the key
    // colour both happen in between.
    set_masks_pixel_format(g_txformats.selected_pixel_format());
    read_image(name);
    if (m_width != m_height && (g_square_textures || force_square)) square();
    plat::RasterDevice* device = d3d_device.device();
    const bool hardware = hardware_device();
    if (hardware && mode != TEXT_LOAD_SYSMEM)
    {
        log_printf("************** HAL EXISTS **************\n");
        m_device_surface = make_format_surface(m_width, m_height,
                                               plat::DDSCAPS_TEXTURE | plat::DDSCAPS_VIDEOMEMORY |
                                                   plat::DDSCAPS_ALLOCONLOAD,
                                               g_txformats.selected_pixel_format());
        stretch(m_system_surface, m_device_surface, nullptr);
        m_loaded = 1;
    }
    else if (!hardware)
    {
        log_printf("************** NO HAL **************\n");
        m_device_surface = m_system_surface;
        // Both members now point at one surface, and release() drops each of them, so the surface
        // needs a second reference.
        m_device_surface->add_ref();
        if (g_txformats.selected_kind() == TXF_8BPP_RAMP)
        {
            log_printf("Setting texture palette\n");
            if (failed(m_system_surface->set_palette(xvga_palette)))
                fatal_error(" %s(%d) : D3DError setting device texture palette : %s\n", SRC_FILE,
                            __LINE__, "no palette");
        }
    }
    // The key range is a single pixel value. It has to be set on the surfaces before the textures
    // are created below, because raster_texture copies the key into the description given to the
    // device.
    const std::uint32_t key_pixel = convert_color(k_key_index, 8);
    const plat::ColorKey key{key_pixel, key_pixel};
    plat::HRESULT hr = m_system_surface->set_color_key(plat::DDCKEY_SRCBLT, &key);
    if (failed(hr))
        fatal_error(" %s(%d) : failed to set memory color key(%s)\n", SRC_FILE, __LINE__,
                    dd_error_name(hr));
    if (mode != TEXT_LOAD_SYSMEM && m_device_surface)
    {
        hr = m_device_surface->set_color_key(plat::DDCKEY_SRCBLT, &key);
        if (failed(hr))
            fatal_error(" %s(%d) : D3DError SetColorKey : %s \n", SRC_FILE, __LINE__,
                        dd_error_name(hr));
    }
    if (hardware && mode != TEXT_LOAD_SYSMEM)
    {
        m_device_texture = device->create_texture(raster_texture(m_device_surface));
        m_handle = m_device_texture;
    }
    else if (!hardware)
    {
        m_system_texture = device->create_texture(raster_texture(m_system_surface));
        m_device_texture = m_system_texture;
        m_handle = m_system_texture;
    }
    get_xvga_pixel_format();
}

// Puts a picture into the next free atlas cell. The entry gets no handle or surface of its own,
// and slot 0 must already hold the main texture, whose system surface is written here.
void c_texture::load_software(const char* name)
{
    // The row position reaches 1.0 once the last row is full: a partition of 4 gives 16 cells, and
    // the 17th picture stops here.
    if (g_cell_v >= 1.0f)
        fatal_error("%s[%d] : out of main texture space for software texture <%s>\n", SRC_FILE,
                    __LINE__, name);
    m_name.assign(name);
    m_load_mode = TEXT_LOAD_NORMAL;
    set_masks_pixel_format(g_txformats.selected_pixel_format());
    read_image(name);
    c_texture& main = _d3d_texture_ptr[0];
    m_cell[CELL_LEFT] = g_cell_u;
    m_cell[CELL_TOP] = g_cell_v;
    m_cell[CELL_RIGHT] = g_cell_u + accumulator_step_u;
    m_cell[CELL_BOTTOM] = g_cell_v + accumulator_step_v;
    const int mw = main.m_width, mh = main.m_height;
    // The cell's fractions become pixels of the atlas. In a 256 pixel atlas with a partition of
    // 16, the fourth cell of the first row runs from 0.1875 * 256 = 48 to 0.25 * 256 = 64.
    plat::Rect dest{
        static_cast<int>(mw * m_cell[CELL_LEFT]), static_cast<int>(mh * m_cell[CELL_TOP]),
        static_cast<int>(mw * m_cell[CELL_RIGHT]), static_cast<int>(mh * m_cell[CELL_BOTTOM])};
    // Rounding may put the last cell's edge a pixel past the accumulator.
    dest.right = std::min(dest.right, mw);
    dest.bottom = std::min(dest.bottom, mh);
    log_printf("dest %d,%d: %d,%d\n", dest.left, dest.top, dest.right, dest.bottom);
    log_printf("src %d,%d: %d,%d\n", 0, 0, m_width, m_height);
    stretch(m_system_surface, main.m_system_surface, &dest);
    // The pixels now live in the atlas, so the picture's own surface can go.
    release_surface(m_system_surface);
    // Cells fill from left to right, then from top to bottom.
    g_cell_u += accumulator_step_u;
    if (g_cell_u >= 1.0f)
    {
        g_cell_u = 0.0f;
        g_cell_v += accumulator_step_v;
    }
    get_xvga_pixel_format();
    // Only the atlas's system surface has changed so far; on hardware its video copy must be
    // refilled to show the new cell.
    if (hardware_device()) text_reload_texture(0);
}

// Refills the video copy from the system surface and keeps the same handle, so users of m_handle
// are not disturbed. Nothing is done when there is no separate video surface, as after a system
// memory load.
void c_texture::reload()
{
    if (!m_system_surface || !m_device_surface || m_device_surface == m_system_surface) return;
    stretch(m_system_surface, m_device_surface, nullptr);
    if (m_device_texture)
        d3d_device.device()->update_texture(m_device_texture, raster_texture(m_device_surface));
    m_loaded = 1;
}

void text_set_source_type(int type)
{
    check_source_type(type, __LINE__);
    g_source_type = type;
}

void text_set_square_textures(int flag)
{
    g_square_textures = flag != 0 ? 1 : 0;
}

void text_set_partition(float cells_per_side)
{
    // Written as a negated range test so that a NaN is refused too; exactly 1 is also refused.
    if (!(cells_per_side > 1.0f && cells_per_side <= 256.0f))
        fatal_error(" %s(%d) : illegal texture partion %f\n", SRC_FILE, __LINE__,
                    static_cast<double>(cells_per_side));
    g_partition = cells_per_side;
}

// Restarts the atlas at its top-left cell, so the main texture has to be added again after this.
void text_init(int count)
{
    _d3d_texture_ptr.alloc(count);
    g_cell_u = 0.0f;
    g_cell_v = 0.0f;
    accumulator_step_u = 1.0f / g_partition;
    accumulator_step_v = 1.0f / g_partition;
}

// Loads the atlas, always squared. It must land in slot 0 because load_software and
// text_reload_texture address it by that number.
int text_add_main_texture(const char* name)
{
    const int slot = add_whole_texture(name, TEXT_LOAD_NORMAL, 1);
    const c_texture& t = _d3d_texture_ptr[slot];
    if (slot != 0)
        fatal_error(" %s(%d) : main accummulator texture is not index 0 (must be the first "
                    "texture added)\n",
                    SRC_FILE, __LINE__);
    material_ptr[default_material]->bind_texture(0, t.m_handle);
    d3d_device.set_texture(0);
    return slot;
}

int text_add_texture(const char* name)
{
    return add_whole_texture(name, TEXT_LOAD_NORMAL, 0);
}

int text_add_texture_sysmem(const char* name)
{
    return add_whole_texture(name, TEXT_LOAD_SYSMEM, 0);
}

int text_add_software_texture(const char* name)
{
    const int slot = _d3d_texture_ptr.get_new();
    c_texture& t = _d3d_texture_ptr[slot];
    t.load_software(name);
    // Sends later reloads of this slot to the atlas, since the entry has no surface to refill
    // from.
    t.m_software = 1;
    return slot;
}

// The slot number is checked first, so a bad one is fatal even without hardware, where a reload
// otherwise does nothing.
void text_reload_texture(int slot)
{
    if (slot < 0 || slot >= _d3d_texture_ptr.m_size)
        fatal_error(" %s(%d) : Illegal texturenumber (%d) to reload\n", SRC_FILE, __LINE__, slot);
    if (!hardware_device()) return;
    c_texture& t = _d3d_texture_ptr[slot];
    if (t.m_software)
        _d3d_texture_ptr[0].reload();
    else
        t.reload();
}

// Restoring a lost surface brings back its memory but not its picture, hence the reload after it.
// Atlas pictures have no device surface and are skipped; slot 0 brings back all their cells at
// once.
void text_restore_lost()
{
    for (int i = 0; i < _d3d_texture_ptr.m_size; ++i)
    {
        if (!_d3d_texture_ptr.m_used[i]) continue;
        plat::Surface* s = _d3d_texture_ptr.m_data[i].m_device_surface;
        if (s && s->is_lost() != plat::DD_OK)
        {
            s->restore();
            text_reload_texture(i);
        }
    }
}
