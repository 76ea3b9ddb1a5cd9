/*
 * Builds a table of the device's texture formats and keeps, for each kind, the slot of the
 * preferred one. Enumerate clears the table and passes each reported format to add_format, which
 * records its channel layout and decides whether it replaces the earlier choice. Select then
 * copies one of the four kept slots into m_selected, which the two selected_ readers use. The
 * order is therefore enumerate, select, read, and a new enumeration needs a new select.
 */
#include "libraries/dx3d/txformat.h"
#include "libraries/dx3d/d3dev.h"
#include "libraries/dx3d/d3dutils.h"
#include "libraries/dxdraw/initlib.h"
#include "libraries/dxdraw/msg.h"
#include "libraries/dxdraw/pformat.h"

c_txformats g_txformats;

namespace
{
constexpr int k_format_capacity = 100;

t_screen_channels screen_channels()
{
    t_screen_channels s{};
    for (int c = 0; c < 3; ++c)
    {
        s.bits[c] = xvga_pixel_format.widths[c];
        s.positions[c] = xvga_pixel_format.positions[c];
    }
    return s;
}
} // namespace

// Shifts out the zeros below the mask, then counts the ones: 0x07E0 takes 5 shifts to reach its
// first set bit and 6 more to run out, giving position 5 and 6 bits. Only the lowest run counts,
// so set bits above a gap are ignored.
void txf_mask_channel(std::uint32_t mask, int& position, int& bits)
{
    position = 0;
    bits = 0;
    // A zero mask has no lowest bit: counting from it would never end.
    if (mask == 0) return;
    while (!(mask & 1u))
    {
        mask >>= 1;
        ++position;
    }
    while (mask & 1u)
    {
        mask >>= 1;
        ++bits;
    }
}

// An index of -1 means that no format of that kind has been found, or that none is selected.
c_txformats::c_txformats()
    : m_txf_drv_info("m_txf_drv_info", "c_txf_drv_info", k_format_capacity), m_4bit_index(-1),
      m_8bit_index(-1), m_alpha_index(-1), m_rgb_index(-1), m_selected(-1)
{
}

void c_txformats::reset()
{
    // The indexes are slots of this table, so both are cleared together; a kept index would name
    // an entry that is gone.
    m_txf_drv_info.free_all();
    m_4bit_index = m_8bit_index = m_alpha_index = m_rgb_index = m_selected = -1;
}

void c_txformats::enumerate()
{
    log_printf("TXFORMAT : STARTING ENUM TEXTURE FORMATS\n");
    d3d_device.check_initialised();
    reset();
    plat::PixelLayout screen = plat::PixelLayout::RGB565;
    plat::frame_layout(xvga_pixel_format.pixel_format, screen);
    // A screen of 8 bits or less overrides whatever layout was found from the pixel format.
    if (xvga_bpp <= 8) screen = plat::PixelLayout::Indexed8;
    const t_screen_channels channels = screen_channels();
    const auto type = d3d_device.device()->type();
    // The order of the formats matters, because add_format settles ties by which came first or
    // last.
    for (const plat::RasterTextureFormat& f : d3dlib_direct3d->texture_formats(type, screen))
    {
        DDSURFACEDESC desc;
        desc.flags = plat::DDSD_PIXELFORMAT;
        desc.pixel_format.flags = f.flags;
        desc.pixel_format.bit_count = f.bits;
        desc.pixel_format.r_mask = f.red_mask;
        desc.pixel_format.g_mask = f.green_mask;
        desc.pixel_format.b_mask = f.blue_mask;
        desc.pixel_format.a_mask = f.alpha_mask;
        add_format(desc, channels);
    }
    log_printf("TXFORMAT : END ENUM TEXTURE FORMATS\n");
}

// Every format gets a slot, chosen or not, so the slot numbers in the log follow the order of
// enumeration.
void c_txformats::add_format(const DDSURFACEDESC& desc, const t_screen_channels& s)
{
    const int slot = m_txf_drv_info.get_new();
    c_txf_drv_info& r = m_txf_drv_info[slot];
    r.m_desc = desc;
    const DDPIXELFORMAT& pf = desc.pixel_format;
    // Palettized formats have no channel masks to measure, so they return early. The index is
    // overwritten each time: the last 8-bit format reported wins, and likewise the last 4-bit one
    // below.
    if (pf.flags & plat::DDPF_PALETTEINDEXED8)
    {
        log_printf("  TXFORMAT : texture format %d, 8bit palettized\n", slot);
        r.m_kind = TXF_8BPP_RAMP;
        r.m_bits = 8;
        m_8bit_index = slot;
        return;
    }
    if (pf.flags & plat::PF_PALETTEINDEXED4)
    {
        log_printf(" TXFORMAT : texture format %d, 4bit palettized\n", slot);
        r.m_kind = TXF_4BPP_RAMP;
        r.m_bits = 4;
        m_4bit_index = slot;
        return;
    }
    if (pf.bit_count != 16)
        log_printf("THIS IS NOT A 16 bit RGB PIXELFORMAT = (%d) bits\n", pf.bit_count);
    const std::uint32_t masks[4] = {pf.r_mask, pf.g_mask, pf.b_mask, pf.a_mask};
    const int channels = (pf.flags & plat::DDPF_ALPHAPIXELS) ? 4 : 3;
    for (int c = 0; c < channels; ++c)
    {
        txf_mask_channel(masks[c], r.m_position[c], r.m_channel_bits[c]);
        // The shift is how many low bits an 8-bit channel value loses to fit: 5 bits give 3, 6
        // bits give 2.
        r.m_shift[c] = 8 - r.m_channel_bits[c];
    }
    r.m_bits = 16;
    const int* b = r.m_channel_bits;
    const int* p = r.m_position;
    if (channels == 4)
    {
        r.m_kind = TXF_16BPP_ALPHA;
        log_printf(" TXFORMAT : ALPHA texture format %d, rgba %d:%d:%d:%d (%d,%d,%d,%d) screen = "
                   "%d:%d:%d (%d,%d,%d)\n",
                   slot, b[0], b[1], b[2], b[3], p[0], p[1], p[2], p[3], s.bits[0], s.bits[1],
                   s.bits[2], s.positions[0], s.positions[1], s.positions[2]);
        // More alpha bits win, and a tie keeps the earlier format: after a 1-bit alpha format a
        // 4-bit one takes over, but a second 4-bit one does not. The screen's layout is only
        // logged here and plays no part in the choice.
        if (m_alpha_index < 0 || b[3] > m_txf_drv_info[m_alpha_index].m_channel_bits[3])
        {
            m_alpha_index = slot;
            log_printf(" TXFORMAT : Selected ALPHA texture format %d, rgba %d:%d:%d:%d "
                       "(%d,%d,%d,%d) screen = %d:%d:%d (%d,%d,%d)\n",
                       slot, b[0], b[1], b[2], b[3], p[0], p[1], p[2], p[3], s.bits[0], s.bits[1],
                       s.bits[2], s.positions[0], s.positions[1], s.positions[2]);
        }
        return;
    }
    r.m_kind = TXF_16BPP_RGB;
    log_printf(" TXFORMAT : texture format %d, rgb %d:%d:%d (%d,%d,%d) screen = %d:%d:%d "
               "(%d,%d,%d)\n",
               slot, b[0], b[1], b[2], p[0], p[1], p[2], s.bits[0], s.bits[1], s.bits[2],
               s.positions[0], s.positions[1], s.positions[2]);
    const int screen_total = s.bits[0] + s.bits[1] + s.bits[2];
    const int total = b[0] + b[1] + b[2];
    bool choose = false;
    // The first RGB format only has to have no more colour bits than the screen; its channel
    // positions are not compared. This gives a fallback when no format matches the screen's
    // layout.
    if (m_rgb_index < 0)
        choose = total <= screen_total;
    else
    {
        const int* cb = m_txf_drv_info[m_rgb_index].m_channel_bits;
        const bool same_positions =
            p[0] == s.positions[0] && p[1] == s.positions[1] && p[2] == s.positions[2];
        // A later format must also have the screen's channel positions and at least as many bits
        // as the current choice. On a 5:6:5 screen, a 5:5:5 format seen first is taken (15 <= 16),
        // then a 5:6:5 one at the same positions as the screen replaces it (16 >= 15). On a 5:5:5
        // screen the 5:6:5 format is refused, as 16 > 15.
        choose = total <= screen_total && same_positions && total >= cb[0] + cb[1] + cb[2];
    }
    if (choose)
    {
        m_rgb_index = slot;
        log_printf("TXFORMAT : using this texture format for rgb\n");
    }
}

// Selecting a kind the device did not offer sets m_selected to -1 without an error; only an
// unknown kind is fatal.
void c_txformats::select(int kind)
{
    switch (kind)
    {
    case TXF_4BPP_RAMP:
        m_selected = m_4bit_index;
        log_printf("TXF_4BPP_RAMP selected = %d\n", m_selected);
        break;
    case TXF_8BPP_RAMP:
        m_selected = m_8bit_index;
        log_printf("TXF_8BPP_RAMP selected = %d\n", m_selected);
        break;
    case TXF_16BPP_RGB:
        m_selected = m_rgb_index;
        log_printf("TXF_16BPP_RGB selected = %d\n", m_selected);
        break;
    case TXF_16BPP_ALPHA:
        m_selected = m_alpha_index;
        log_printf("TXF_16BPP_ALPHA selected = %d\n", m_selected);
        break;
    default:
        fatal_error("%s[%d] : Illegal texture format type\n", SRC_FILE, __LINE__);
    }
}

// Needs a select that found a format. The reference points into the table, so it must not be kept
// across a reset or a new enumeration.
const DDPIXELFORMAT& c_txformats::selected_pixel_format()
{
    return m_txf_drv_info[m_selected].m_desc.pixel_format;
}

int c_txformats::selected_kind()
{
    return m_txf_drv_info[m_selected].m_kind;
}
