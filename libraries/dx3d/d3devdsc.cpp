/*
 * Keeps copies of a device's hardware and emulation capability records and answers questions from
 * one of them. After store has filled both, the queries go through current, which picks the
 * hardware record if it has any flags and the emulation record otherwise. Many queries then test a
 * validity flag and return -1 when the field is not covered. The log method prints the answers and
 * so needs store to have run as well.
 */
#include "libraries/dx3d/d3devdsc.h"
#include "libraries/dxdraw/msg.h"

// Both records start zeroed, so is_hardware answers 0 before store, while the queries that use
// current stop with an error.
c_d3d_device_desc::c_d3d_device_desc() : m_hardware(), m_emulation(), m_valid(0) {}

void c_d3d_device_desc::store(const D3DDEVICEDESC& hardware, const D3DDEVICEDESC& emulation)
{
    m_hardware = hardware;
    m_emulation = emulation;
    m_valid = 1;
}

int c_d3d_device_desc::is_hardware() const
{
    return m_hardware.flags != 0 ? 1 : 0;
}

// The line number comes from the calling query, so the message points at the question that was
// asked too early. The returned reference is to a member, and a later store changes what it shows.
const D3DDEVICEDESC& c_d3d_device_desc::current(int line) const
{
    if (m_valid != 1) fatal_error(" %s(%d) : error description is not available\n", SRC_FILE, line);
    return is_hardware() ? m_hardware : m_emulation;
}

// The four texture size queries return the field as stored, without testing a validity flag.
int c_d3d_device_desc::min_texture_width() const
{
    return static_cast<int>(current(__LINE__).min_texture_width);
}

int c_d3d_device_desc::min_texture_height() const
{
    return static_cast<int>(current(__LINE__).min_texture_height);
}

int c_d3d_device_desc::max_texture_width() const
{
    return static_cast<int>(current(__LINE__).max_texture_width);
}

int c_d3d_device_desc::max_texture_height() const
{
    return static_cast<int>(current(__LINE__).max_texture_height);
}

// The answer is -1 for unknown, 0 for no, or the capability bit itself for yes, so a yes need not
// equal 1. Since -1 also counts as true, callers that care must test for it separately.
int c_d3d_device_desc::texture_in_system_memory() const
{
    const D3DDEVICEDESC& d = current(__LINE__);
    if (!(d.flags & plat::DD_DEVCAPS)) return -1;
    return static_cast<int>(d.device_caps & plat::DEVCAPS_TEXTURESYSTEMMEMORY);
}

int c_d3d_device_desc::texture_in_video_memory() const
{
    const D3DDEVICEDESC& d = current(__LINE__);
    if (!(d.flags & plat::DD_DEVCAPS)) return -1;
    return static_cast<int>(d.device_caps & plat::DEVCAPS_TEXTUREVIDEOMEMORY);
}

int c_d3d_device_desc::clipping() const
{
    const D3DDEVICEDESC& d = current(__LINE__);
    if (!(d.flags & plat::DD_BCLIPPING)) return -1;
    return d.clipping ? 1 : 0;
}

int c_d3d_device_desc::rgb_colour_model() const
{
    const D3DDEVICEDESC& d = current(__LINE__);
    if (!(d.flags & plat::DD_COLORMODEL)) return -1;
    // An exact comparison, not a bit test: a record with further colour model bits set beside
    // COLOR_RGB answers 0.
    return d.color_model == plat::COLOR_RGB ? 1 : 0;
}

int c_d3d_device_desc::zbuffer_depth() const
{
    const D3DDEVICEDESC& d = current(__LINE__);
    if (!(d.flags & plat::DD_DEVICEZBUFFERBITDEPTH)) return -1;
    return static_cast<int>(d.zbuffer_bit_depth);
}

// Returns the matching bit of the depth mask, 0 if that depth is missing, or -1 if the mask is not
// valid. The argument is checked first, so an unknown depth is an error even when the mask is not
// valid.
int c_d3d_device_desc::render_depth(int bits) const
{
    const D3DDEVICEDESC& d = current(__LINE__);
    std::uint32_t flag = 0;
    switch (bits)
    {
    case 8:
        flag = plat::BD_8;
        break;
    case 16:
        flag = plat::BD_16;
        break;
    case 24:
        flag = plat::BD_24;
        break;
    case 32:
        flag = plat::BD_32;
        break;
    // Flags pass through unchanged, so 16 and BD_16 ask the same question. This works only while
    // the flag values differ from 8, 16, 24 and 32; equal case labels would not compile.
    case static_cast<int>(plat::BD_8):
    case static_cast<int>(plat::BD_16):
    case static_cast<int>(plat::BD_24):
    case static_cast<int>(plat::BD_32):
        flag = static_cast<std::uint32_t>(bits);
        break;
    default:
        fatal_error(" %s(%d) : unknown render bitdepth value %d bpp\n", SRC_FILE, __LINE__, bits);
    }
    if (!(d.flags & plat::DD_DEVICERENDERBITDEPTH)) return -1;
    return static_cast<int>(d.render_bit_depth & flag);
}

int c_d3d_device_desc::max_lights() const
{
    const D3DDEVICEDESC& d = current(__LINE__);
    if (!(d.flags & plat::DD_LIGHTINGCAPS)) return -1;
    return static_cast<int>(d.max_lights);
}

// Shared by the four light queries, which pass their own line on to current. The result follows
// the same pattern: -1, 0 or the bit itself.
int c_d3d_device_desc::light_type(std::uint32_t flag, int line) const
{
    const D3DDEVICEDESC& d = current(line);
    if (!(d.flags & plat::DD_LIGHTINGCAPS)) return -1;
    return static_cast<int>(d.light_caps & flag);
}

int c_d3d_device_desc::spot_lights() const
{
    return light_type(plat::LIGHTCAPS_SPOT, __LINE__);
}

int c_d3d_device_desc::point_lights() const
{
    return light_type(plat::LIGHTCAPS_POINT, __LINE__);
}

int c_d3d_device_desc::parallel_point_lights() const
{
    return light_type(plat::LIGHTCAPS_PARALLELPOINT, __LINE__);
}

int c_d3d_device_desc::directional_lights() const
{
    return light_type(plat::LIGHTCAPS_DIRECTIONAL, __LINE__);
}

void c_d3d_device_desc::log() const
{
    log_printf("**** Device description ****\n");
    const bool rgb = rgb_colour_model() != 0;
    if (is_hardware())
        log_printf(rgb ? "Type             : HARDWARE RGB driver\n"
                       : "Type             : HARDWARE RAMP driver\n");
    else
        log_printf(rgb ? "Type             : SOFTWARE RGB driver\n"
                       : "Type             : SOFTWARE RAMP driver\n");
    log_printf("Render bitdepths : %s %s %s %s\n", render_depth(8) ? "8 bpp" : ",",
               render_depth(16) ? "16 bpp" : ",", render_depth(24) ? "24 bpp" : ",",
               render_depth(32) ? "32 bpp" : ".");
    log_printf("Zbuffer bitdepth : %d bpp\n", zbuffer_depth());
    log_printf("**** Light information ****\n");
    log_printf("Maximum lights   : %d\n", max_lights());
    // One output line is built from several calls, and the last call ends it in either case. With
    // all four types present it reads "spot, point, parallel, directional lights".
    log_printf("Allowed types    : ");
    if (spot_lights()) log_printf("spot");
    if (point_lights()) log_printf(", point");
    if (parallel_point_lights()) log_printf(", parallel");
    log_printf(directional_lights() ? ", directional lights\n" : "lights\n");
    log_printf("**** Texture information ****\n");
    if (texture_in_system_memory()) log_printf("Texture memory   : SYSTEM\n");
    if (texture_in_video_memory()) log_printf("Texture memory   : VIDEO\n");
    log_printf("Min texture size : (%d,%d)\n", min_texture_width(), min_texture_height());
    log_printf("Max texture size : (%d,%d)\n", max_texture_width(), max_texture_height());
    log_printf("**** Miscellaneous ****\n");
    log_printf("Clipping         : %s\n", clipping() ? "yes" : "no");
}
