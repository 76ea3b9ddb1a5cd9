/*
 * Keeps viewports in a table of slots and tracks which one the device shows. Viewport_init must
 * run before slots are added, fetched or made current; check_table stops the program otherwise.
 * Making a viewport current sends its rectangle and background colour to the device and records it
 * in g_device_viewport. Later background or material changes go to the device only through that
 * pointer, while other viewports pick theirs up when they are next made current.
 */
#include "libraries/dx3d/viewport.h"
#include "libraries/dx3d/d3dev.h"
#include "libraries/dxdraw/initlib.h"
#include "libraries/dxdraw/msg.h"

T_ARRAY<viewport_t*>* _d3d_viewport_ptr = nullptr;
int current_viewport = 0;

namespace
{
int g_viewport_table_created = 0;
// The viewport the device shows (its rectangle and background).
viewport_t* g_device_viewport = nullptr;

// The caller passes its own line number, so the message names the function that was called too
// early.
void check_table(int line)
{
    if (!g_viewport_table_created || !_d3d_viewport_ptr)
        fatal_error(" %s(%d) : viewport array not initialised\n", SRC_FILE, line);
}
} // namespace

// Construction also makes the viewport current on the device, so adding one switches the device to
// it while current_viewport keeps its old slot.
viewport_t::viewport_t() : m_data(), m_background(0), m_created(0), m_aspect(0.0f)
{
    d3d_device.check_initialised();
    m_aspect = static_cast<float>(xvga_yres) / static_cast<float>(xvga_xres);
    m_data.x = 0;
    m_data.y = 0;
    m_data.width = xvga_xres;
    m_data.height = xvga_yres;
    // The clip window spans -1 to 1 across and is scaled by the aspect upright: at 640 x 480 the
    // aspect is 0.75, so it starts at y = 0.75 and is 1.5 high.
    m_data.clip_x = -1.0f;
    m_data.clip_y = m_aspect;
    m_data.clip_width = 2.0f;
    m_data.clip_height = 2.0f * m_aspect;
    m_data.min_z = 0.0f;
    m_data.max_z = 1.0f;
    const plat::HRESULT hr = make_current();
    if (failed(hr))
        fatal_error(" %s(%d) : error setting viewport : %s\n", SRC_FILE, __LINE__,
                    d3d_error_text(hr));
    m_created = 1;
}

plat::HRESULT viewport_t::make_current()
{
    plat::RasterDevice* device = d3d_device.device();
    const plat::HRESULT hr = device->set_viewport(m_data);
    if (failed(hr)) return hr;
    // Recorded only after the device took the rectangle, so a failure leaves the previous viewport
    // on record.
    g_device_viewport = this;
    const material_t* m = material_of_handle(m_background);
    // With no background material the device's background is set to 0, so the colour of the
    // previous viewport does not linger.
    device->set_background(m ? m->rgb() : 0);
    return plat::DD_OK;
}

void viewport_t::clear(std::uint32_t flags)
{
    d3d_device.check_initialised();
    // The game clears before its BeginScene, and a flip since the last scene
    // has swapped the memory behind the back screen: the clear must reach the
    // surface as it is now, not the one that scene drew on (now the front).
    d3d_device.update_target();
    const plat::HRESULT hr = d3d_device.device()->clear_rect(
        flags, m_data.x, m_data.y, m_data.x + m_data.width, m_data.y + m_data.height);
    if (failed(hr))
        fatal_error(" %s(%d) :D3DError Clearing z-buffer : %s\n", SRC_FILE, __LINE__,
                    d3d_error_text(hr));
}

plat::HRESULT viewport_t::set_background(D3DMATERIALHANDLE handle)
{
    const material_t* m = material_of_handle(handle);
    // An unknown handle is refused before anything is stored, and the old background stays.
    if (!m) return plat::DDERR_INVALIDPARAMS;
    m_background = handle;
    if (g_device_viewport == this) d3d_device.device()->set_background(m->rgb());
    return plat::DD_OK;
}

void viewport_material_changed(D3DMATERIALHANDLE handle)
{
    if (g_device_viewport && g_device_viewport->m_background == handle && d3d_device.device())
        if (const material_t* m = material_of_handle(handle))
            d3d_device.device()->set_background(m->rgb());
}

void viewport_init(int count)
{
    // A repeated call does nothing, and its count is ignored until viewport_exit has run.
    if (g_viewport_table_created) return;
    _d3d_viewport_ptr = new T_ARRAY<viewport_t*>("_d3d_viewport_ptr", "viewport_t", count);
    g_viewport_table_created = 1;
}

void viewport_exit()
{
    if (g_viewport_table_created)
    {
        // The table holds plain pointers and owns what they point to, so the viewports in used
        // slots are deleted before the table itself.
        for (int i = 0; i < _d3d_viewport_ptr->m_size; ++i)
            if (_d3d_viewport_ptr->m_used[i]) delete _d3d_viewport_ptr->m_data[i];
        delete _d3d_viewport_ptr;
    }
    _d3d_viewport_ptr = nullptr;
    // The viewport it pointed to has just been deleted; left set, it would be read by the next
    // viewport_material_changed.
    g_device_viewport = nullptr;
    g_viewport_table_created = 0;
}

int viewport_add()
{
    check_table(__LINE__);
    const int slot = _d3d_viewport_ptr->get_new();
    (*_d3d_viewport_ptr)[slot] = new viewport_t();
    return slot;
}

viewport_t* viewport_get(int slot)
{
    check_table(__LINE__);
    return (*_d3d_viewport_ptr)[slot];
}

void viewport_set_current(int slot)
{
    check_table(__LINE__);
    current_viewport = slot;
    const plat::HRESULT hr = viewport_get(slot)->make_current();
    if (failed(hr))
        fatal_error(" %s(%d) :D3DError Setting viewport : %s\n", SRC_FILE, __LINE__,
                    d3d_error_text(hr));
}
