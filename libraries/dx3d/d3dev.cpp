/*
 * Creates the program's 3D device on a focus surface and remembers the transforms and states sent
 * to it. Creation runs through create_as, which makes the device, reads its capabilities and then
 * sends the stored values. A frame lies between begin_scene, which refreshes the target and in
 * 8-bit layouts the palette, and end_scene. Inline setters such as set_texture call a send method
 * here only on a change, and a value refused there goes to fatal_error. Fog also reaches into the
 * material table and the current viewport.
 */
#include "libraries/dx3d/d3dev.h"
#include "libraries/dx3d/d3dinfo.h"
#include "libraries/dx3d/d3dlib.h"
#include "libraries/dx3d/math3d.h"
#include "libraries/dx3d/material.h"
#include "libraries/dx3d/text.h"
#include "libraries/dx3d/viewport.h"
#include "libraries/dxdraw/initlib.h"
#include "libraries/dxdraw/msg.h"
#include "libraries/dxdraw/pal.h"
#include "libraries/dxdraw/surface.h"

#include <bit>
#include <cmath>

c_d3d_device d3d_device;

namespace
{
struct t_d3d_error
{
    int number; // the result code is 0x88760000 plus this number
    const char* text;
};

// Row 705 matches 0x88760000 + 0x2C1 = 0x887602C1. A number without a row, such as 702, falls
// through to dd_error_name.
constexpr t_d3d_error k_d3d_errors[] = {
    {700, "Bad major version"},
    {701, "Bad minor version"},
    {705, "D3DERR_INVALID_DEVICE"},
    {706, "D3DERR_INITFAILED"},
    {707, "D3DERR_DEVICEAGGREGATED"},
    {710, "create execute failed"},
    {711, "destroy execute failed"},
    {712, "execute lock failed"},
    {713, "execute unlock failed"},
    {714, "execute locked"},
    {715, "execute not locked"},
    {716, "execute failed"},
    {717, "clipped execute failed"},
    {720, "No texture support"},
    {721, "Create texture failed"},
    {722, "Destroy texture failed"},
    {723, "Texture lock failed"},
    {724, "Texture unlock failed"},
    {725, "Texture load failed"},
    {726, "Texture swap failed"},
    {727, "Texture locked"},
    {728, "Texture not locked"},
    {729, "Get texture surface failed"},
    {730, "Matrix create failed"},
    {731, "Matrix destroy failed"},
    {732, "Matrix set data failed"},
    {733, "Matrix get data failed"},
    {734, "Set viewport failed"},
    {735, "D3DERR_INVALIDCURRENTVIEWPORT"},
    {736, "D3DERR_INVALIDPRIMITIVETYPE"},
    {737, "D3DERR_INVALIDVERTEXTYPE"},
    {738, "D3DERR_TEXTURE_BADSIZE"},
    {740, "Material create failed"},
    {741, "Material destroy failed"},
    {742, "Material set data failed"},
    {743, "Material get data failed"},
    {744, "D3DERR_INVALIDPALETTE"},
    {745, "D3DERR_ZBUFF_NEEDS_SYSTEMMEMORY"},
    {746, "D3DERR_ZBUFF_NEEDS_VIDEOMEMORY"},
    {747, "D3DERR_SURFACENOTINVIDMEM"},
    {750, "Light set failed"},
    {751, "D3DERR_LIGHTHASVIEWPORT"},
    {752, "D3DERR_LIGHTNOTINTHISVIEWPORT"},
    {760, "Scene in scene error"},
    {761, "Scene not in scene error"},
    {762, "Scene begin failed"},
    {763, "Scene end failed"},
    {770, "D3DERR_INBEGIN"},
    {771, "D3DERR_NOTINBEGIN"},
    {772, "D3DERR_NOVIEWPORTS"},
    {773, "D3DERR_VIEWPORTDATANOTSET"},
    {774, "D3DERR_VIEWPORTHASNODEVICE"},
};
static_assert(sizeof k_d3d_errors / sizeof k_d3d_errors[0] == 52);
constexpr std::uint32_t k_d3d_error_base = 0x88760000u;
} // namespace

const char* d3d_error_text(HRESULT result)
{
    // Failure codes are negative as HRESULT, so the comparison is made on the unsigned pattern.
    const auto code = static_cast<std::uint32_t>(result);
    for (const t_d3d_error& e : k_d3d_errors)
        if (code == k_d3d_error_base + static_cast<std::uint32_t>(e.number)) return e.text;
    return dd_error_name(result);
}

namespace
{
constexpr HRESULT k_no_device = static_cast<HRESULT>(0x88760000u + 705); // invalid device
constexpr int k_driver_list_capacity = 100;

// A plain cast with no range check: create_type tests the number first and create_best passes only
// the constants.
plat::RasterDeviceType raster_type(int type)
{
    return static_cast<plat::RasterDeviceType>(type);
}

// The render target of a focus surface, with the z-buffer attached to it.
plat::RasterTarget target_of(plat::Surface* surface)
{
    // The target holds raw addresses inside the surface, so it goes stale once the memory behind
    // the surface changes.
    plat::RasterTarget t;
    t.pixels = surface->bits();
    t.width = surface->width();
    t.height = surface->height();
    t.pitch = surface->pitch();
    plat::frame_layout(surface->format(), t.layout);
    // Without an attached z-buffer the z fields keep the defaults of RasterTarget.
    if (plat::Surface* z = surface->attached_zbuffer())
    {
        t.z = reinterpret_cast<std::uint16_t*>(z->bits());
        t.z_pitch = z->pitch();
    }
    return t;
}

std::uint32_t float_bits(float f)
{
    return std::bit_cast<std::uint32_t>(f);
}
} // namespace

// No device is touched here, since the global object is built during static initialisation.
// Texture and material start at -1, so the first real slot differs from the cache and is sent.
// Shade, fill, filtering and alpha values are not sent by apply_state: a first set_shade_mode(2)
// equals the cache and sends nothing.
c_d3d_device::c_d3d_device()
    : m_guid(), m_render_focus(0), m_initialised(0), m_type(0), m_fog_enable(0),
      m_fog_color(0x00FFFFFF), m_fog_mode(3), m_fog_density(0.8f), m_fog_start(3.25f),
      m_fog_end(50.0f), m_texture(-1), m_texture_perspective(1), m_zenable(1),
      m_color_key_enable(1), m_texture_blend(1), m_material(-1), m_filtering(0), m_shade_mode(2),
      m_fill_mode(3), m_alpha_blending(0)
{
    // The tables of math3d do not exist yet: the defaults are built directly.
    matrix_projection(m_projection, 10.0f, 12500.0f, 0.2f * k_math_pi);
    d3du_view_matrix(m_view, D3DVECTOR{2.0f, 30.0f, 30.0f}, D3DVECTOR{0.0f, 0.0f, 0.0f},
                     D3DVECTOR{0.0f, 1.0f, 0.0f}, 0.0f);
    matrix_identity(m_world);
}

c_d3d_device::~c_d3d_device()
{
    release();
}

int c_d3d_device::create_as(int focus, int type)
{
    // Stored first, because create_device reads the focus and the type from the members.
    m_render_focus = focus;
    m_type = type;
    if (failed(create_device(d3dlib_direct3d->device_guid(raster_type(type))))) return 0;
    // Must be set before the next two calls, as both begin with check_initialised.
    m_initialised = 1;
    get_caps();
    apply_state();
    return 1;
}

int c_d3d_device::create_best(int focus)
{
    // The constructor does the work here: it enumerates and logs the devices. The list itself goes
    // away on return.
    c_d3d_info drivers(k_driver_list_capacity);
    // At 16 bpp hardware is tried first and RGB only if that returned 0; at 8 bpp the ramp device
    // is the single candidate.
    if (xvga_bpp > 8)
        return create_as(focus, D3D_DEVICE_HARDWARE) || create_as(focus, D3D_DEVICE_RGB);
    return create_as(focus, D3D_DEVICE_RAMP);
}

// Makes exactly the requested type and returns 0 on failure, without the fallback of create_best.
int c_d3d_device::create_type(int focus, int type)
{
    if (type != D3D_DEVICE_HARDWARE && type != D3D_DEVICE_RGB && type != D3D_DEVICE_RAMP)
        fatal_error(" %s(%d) : requested unknown device type\n", SRC_FILE, __LINE__);
    return create_as(focus, type);
}

// The GUID is only stored and logged; the kind of device comes from m_type, so the two have to
// agree, as create_as arranges. Setting m_initialised is left to the caller.
HRESULT c_d3d_device::create_device(const GUID& guid)
{
    m_guid = guid;
    log_printf("Creating d3d_device with GUID:%d\n", static_cast<int>(guid.data1));
    if (m_render_focus < FOCUS_SCREEN || m_render_focus > FOCUS_BUFFER_SCREEN)
        fatal_error(" %s(%d) : Illegal focus for 3d device\n", SRC_FILE, __LINE__);
    plat::Surface* surface = focus_surface(m_render_focus);
    if (!surface || !d3dlib_direct3d) return k_no_device;
    m_device = d3dlib_direct3d->create_device(raster_type(m_type), target_of(surface));
    return m_device ? plat::DD_OK : k_no_device;
}

void c_d3d_device::get_caps()
{
    check_initialised();
    const plat::RasterDeviceInfo& info = m_device->info();
    m_desc.store(info.hardware, info.emulation);
    m_desc.log();
}

// Brings a new device in line with the stored values. Perspective and colour keying have no setter
// of their own, so their values go out here. Fog comes last through set_fog, which also picks the
// viewport background and so needs the viewport and its materials to be ready.
void c_d3d_device::apply_state()
{
    check_initialised();
    send_transform(plat::TS_PROJECTION, m_projection);
    send_transform(plat::TS_VIEW, m_view);
    send_transform(plat::TS_WORLD, m_world);
    const struct
    {
        std::uint32_t state;
        int value;
    } states[] = {{plat::RS_TEXTUREPERSPECTIVE, m_texture_perspective},
                  {plat::RS_COLORKEYENABLE, m_color_key_enable},
                  {plat::RS_ZENABLE, m_zenable},
                  {plat::RS_TEXTUREMAPBLEND, m_texture_blend}};
    for (const auto& s : states)
    {
        const HRESULT hr = m_device->set_render_state(s.state, static_cast<std::uint32_t>(s.value));
        if (failed(hr))
            fatal_error(" %s(%d) : error setting render state <%s>\n", SRC_FILE, __LINE__,
                        d3d_error_text(hr));
    }
    set_fog(m_fog_enable);
}

// Repeated calls do nothing. The stored values stay, and those covered by apply_state go to the
// next device.
void c_d3d_device::release()
{
    if (!m_initialised) return;
    m_device.reset();
    m_initialised = 0;
}

void c_d3d_device::check_initialised() const
{
    if (m_initialised != 1)
        fatal_error(" %s(%d) : device was not initialised\n", SRC_FILE, __LINE__);
}

// Looks the surface up anew on each call. If there is none, the device keeps the target it had.
void c_d3d_device::update_target()
{
    check_initialised();
    if (plat::Surface* surface = focus_surface(m_render_focus))
        m_device->set_target(target_of(surface));
}

HRESULT c_d3d_device::begin_scene()
{
    // Comes first because the layout test below reads the target back from the device.
    update_target();
    // In 8-bit modes the device shades through the screen palette, which the
    // game sets after the library started (and may change between frames).
    if (m_device->target().layout == plat::PixelLayout::Indexed8) send_palette();
    return m_device->begin_scene();
}

void c_d3d_device::send_palette()
{
    std::uint32_t rgb[256];
    // Entries are packed as 0x00RRGGBB: red 255, green 128, blue 0 becomes 0x00FF8000.
    for (int i = 0; i < 256; ++i)
        rgb[i] = static_cast<std::uint32_t>(xvga_palette_entries[i].red) << 16 |
                 static_cast<std::uint32_t>(xvga_palette_entries[i].green) << 8 |
                 xvga_palette_entries[i].blue;
    m_device->set_palette(rgb, 0, 256);
}

HRESULT c_d3d_device::end_scene()
{
    check_initialised();
    return m_device->end_scene();
}

void c_d3d_device::send_transform(std::uint32_t which, const D3DMATRIX& m)
{
    // The device gets only the address of _11, so the matrix elements have to lie contiguously
    // from there.
    const HRESULT hr = m_device->set_transform(which, &m._11);
    if (failed(hr))
        fatal_error(" %s(%d) : *FOG* error setting transform state <%s>\n", SRC_FILE, __LINE__,
                    d3d_error_text(hr));
}

void c_d3d_device::set_world_transform(const D3DMATRIX& m)
{
    check_initialised();
    m_world = m;
    send_transform(plat::TS_WORLD, m_world);
}

void c_d3d_device::set_view_transform(const D3DMATRIX& m)
{
    check_initialised();
    m_view = m;
    send_transform(plat::TS_VIEW, m_view);
}

void c_d3d_device::set_projection_transform(const D3DMATRIX& m)
{
    check_initialised();
    m_projection = m;
    send_transform(plat::TS_PROJECTION, m_projection);
}

// The cache argument refers to the caller's member, such as m_zenable, and is updated before the
// device is asked. The strings only name the state in the error message.
void c_d3d_device::send_state(int& cache, int value, std::uint32_t state, const char* what,
                              const char* kind)
{
    check_initialised();
    cache = value;
    const HRESULT hr = m_device->set_render_state(state, static_cast<std::uint32_t>(value));
    if (failed(hr))
        fatal_error(" %s(%d) : %s error setting %s state <%s>\n", SRC_FILE, __LINE__, what, kind,
                    d3d_error_text(hr));
}

// The cache compares slots, not handles: a selected slot that is given a new handle is not sent
// again until another slot has been set in between.
void c_d3d_device::send_texture(int slot)
{
    m_texture = slot;
    // A negative slot selects handle 0, meaning no texture; other slots must be valid indices into
    // _d3d_texture_ptr.
    const std::uint32_t handle = slot < 0 ? 0 : _d3d_texture_ptr[slot].m_handle;
    const HRESULT hr = m_device->set_render_state(plat::RS_TEXTUREHANDLE, handle);
    if (failed(hr))
        fatal_error(" %s(%d) : *TEXTURE* error setting render state <%s>\n", SRC_FILE, __LINE__,
                    d3d_error_text(hr));
}

void c_d3d_device::send_filtering(int on)
{
    check_initialised();
    // Uses the same mapping as the test in set_filtering, so set_filtering(1) followed by
    // set_filtering(5) sends only once.
    m_filtering = on ? 2 : 0;
    const std::uint32_t filter = on ? plat::FILTER_LINEAR : plat::FILTER_NEAREST;
    for (std::uint32_t state : {plat::RS_TEXTUREMAG, plat::RS_TEXTUREMIN})
    {
        const HRESULT hr = m_device->set_render_state(state, filter);
        if (failed(hr))
            fatal_error(" %s(%d) : *FILTERING* error setting light state <%s>\n", SRC_FILE,
                        __LINE__, d3d_error_text(hr));
    }
}

// Unlike send_texture this has no case for a negative slot: the slot must index an existing
// material.
void c_d3d_device::send_material(int slot)
{
    m_material = slot;
    const HRESULT hr = m_device->set_light_state(plat::LS_MATERIAL, material_ptr[slot]->m_handle);
    if (failed(hr))
        fatal_error(" %s(%d) : *MATERIAL* error setting light state <%s>\n", SRC_FILE, __LINE__,
                    d3d_error_text(hr));
}

// Sends the whole setup even with fog off, so values stored in the meantime reach the device. All
// six calls are made before any result is checked.
void c_d3d_device::send_fog_block()
{
    check_initialised();
    HRESULT hr[6];
    hr[0] =
        m_device->set_render_state(plat::RS_FOGENABLE, static_cast<std::uint32_t>(m_fog_enable));
    hr[1] = m_device->set_render_state(plat::RS_FOGCOLOR, m_fog_color);
    hr[2] = m_device->set_light_state(plat::LS_FOGDENSITY, float_bits(m_fog_density));
    hr[3] = m_device->set_light_state(plat::LS_FOGSTART, float_bits(m_fog_start));
    hr[4] = m_device->set_light_state(plat::LS_FOGEND, float_bits(m_fog_end));
    hr[5] = m_device->set_light_state(plat::LS_FOGMODE, static_cast<std::uint32_t>(m_fog_mode));
    for (HRESULT r : hr)
        if (failed(r))
            fatal_error(" %s(%d) : *FOG* error setting render state <%s>\n", SRC_FILE, __LINE__,
                        d3d_error_text(r));
}

// The factor is 1/255 and maps a byte to 0..1: colour 0x00FF8000 gives 1.0, about 0.502 and 0.0.
void c_d3d_device::recolour_fog_material()
{
    const float r = static_cast<float>((m_fog_color >> 16) & 0xFF) * 0.003921569f;
    const float g = static_cast<float>((m_fog_color >> 8) & 0xFF) * 0.003921569f;
    const float b = static_cast<float>(m_fog_color & 0xFF) * 0.003921569f;
    material_t* fog = material_ptr[fog_material];
    fog->set_ambient(r, g, b);
    fog->set_diffuse(r, g, b);
}

// Sends on every call without comparing, which apply_state relies on for a new device. With fog
// off and background_material at -1, the viewport background stays as it was.
void c_d3d_device::set_fog(int on)
{
    m_fog_enable = on;
    send_fog_block();
    if (on)
    {
        // The colour may have changed while fog was off, so the material is brought up to date
        // before it becomes the background.
        recolour_fog_material();
        material_ptr[fog_material]->set_background(current_viewport);
    }
    else if (background_material != -1)
        material_ptr[background_material]->set_background(current_viewport);
}

// With fog off the colour is only remembered and goes out with the next set_fog. With fog on it is
// sent even if equal, and the fog material follows.
void c_d3d_device::set_fog_color(std::uint32_t rgb)
{
    m_fog_color = rgb;
    if (!m_fog_enable) return;
    check_initialised();
    const HRESULT hr = m_device->set_render_state(plat::RS_FOGCOLOR, m_fog_color);
    if (failed(hr))
        fatal_error(" %s(%d) : *FOG* error setting render state <%s>\n", SRC_FILE, __LINE__,
                    d3d_error_text(hr));
    recolour_fog_material();
}

// Remembered while fog is off, sent at once while it is on; the fog material does not depend on
// it.
void c_d3d_device::set_fog_start(float start)
{
    m_fog_start = start;
    if (!m_fog_enable) return;
    check_initialised();
    const HRESULT hr = m_device->set_light_state(plat::LS_FOGSTART, float_bits(start));
    if (failed(hr))
        fatal_error(" %s(%d) : *FOG* error setting render state <%s>\n", SRC_FILE, __LINE__,
                    d3d_error_text(hr));
}

// Works like set_fog_start; keeping the end beyond the start is up to the caller.
void c_d3d_device::set_fog_end(float end)
{
    m_fog_end = end;
    if (!m_fog_enable) return;
    check_initialised();
    const HRESULT hr = m_device->set_light_state(plat::LS_FOGEND, float_bits(end));
    if (failed(hr))
        fatal_error(" %s(%d) : *FOG* error setting render state <%s>\n", SRC_FILE, __LINE__,
                    d3d_error_text(hr));
}

// Bypasses the cache and returns the result instead of stopping on failure. Sending RS_ZENABLE
// this way would leave m_zenable behind, and a later set_zenable could skip a needed change.
HRESULT c_d3d_device::set_render_state(std::uint32_t state, std::uint32_t value)
{
    check_initialised();
    return m_device->set_render_state(state, value);
}
