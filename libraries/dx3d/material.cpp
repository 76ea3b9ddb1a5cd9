/*
 * Keeps the material table and hands out the material handles. A constructed material enters
 * itself in g_by_handle, and viewports find it again through material_of_handle. A change marks
 * the material dirty and, with auto-apply on, is announced to the viewports at once. material_init
 * makes the default and fog materials and needs a working device.
 */
#include "libraries/dx3d/material.h"
#include "libraries/dx3d/d3dev.h"
#include "libraries/dx3d/viewport.h"
#include "libraries/dxdraw/msg.h"

#include <algorithm>
#include <vector>

T_ARRAY<material_t*> material_ptr("material_ptr", "material_t");
int default_material = -1;
int fog_material = -1;
int background_material = -1;

namespace
{
constexpr D3DCOLORVALUE k_white{1.0f, 1.0f, 1.0f, 0.0f};
constexpr std::uint32_t k_ramp_size = 16;

// The device hands out material handles; a handle names its material here.
std::vector<material_t*> g_by_handle;

// Clamps, then rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and 2.0 gives 255.
std::uint32_t channel(float c)
{
    c = std::clamp(c, 0.0f, 1.0f);
    return static_cast<std::uint32_t>(c * 255.0f + 0.5f);
}
} // namespace

material_t::material_t() : m_data(), m_handle(0), m_dirty(0), m_auto_apply(1), m_texture(-1)
{
    m_data.size = sizeof(D3DMATERIAL);
    m_data.diffuse = k_white;
    m_data.ambient = k_white;
    m_data.ramp_size = k_ramp_size;
    g_by_handle.push_back(this);
    // Position plus one, so the first material gets 1 and 0 never names one. It must be set before
    // send, which passes it on.
    m_handle = static_cast<D3DMATERIALHANDLE>(g_by_handle.size());
    send();
}

material_t::~material_t()
{
    // The entry is cleared, not erased: erasing would shift the handles of all later materials.
    if (m_handle >= 1 && m_handle <= g_by_handle.size()) g_by_handle[m_handle - 1] = nullptr;
}

material_t* material_of_handle(D3DMATERIALHANDLE handle)
{
    if (handle < 1 || handle > g_by_handle.size()) return nullptr;
    return g_by_handle[handle - 1];
}

std::uint32_t material_t::rgb() const
{
    return channel(m_data.diffuse.r) << 16 | channel(m_data.diffuse.g) << 8 |
           channel(m_data.diffuse.b);
}

void material_t::send()
{
    viewport_material_changed(m_handle);
}

void material_t::bind_texture(int texture_slot, D3DTEXTUREHANDLE handle)
{
    // The slot is only remembered; the handle is what goes into the material data.
    m_texture = texture_slot;
    m_data.texture = handle;
    m_dirty = 1;
    if (m_auto_apply == 1)
    {
        m_dirty = 0;
        send();
    }
}

void material_t::set_background(int viewport_slot)
{
    m_data.ramp_size = 1;
    // The send below happens whatever m_auto_apply says, so nothing stays pending.
    m_dirty = 0;
    send();
    const HRESULT hr = viewport_get(viewport_slot)->set_background(m_handle);
    if (failed(hr))
        fatal_error(" %s(%d) : error setting material as background <%s>\n", SRC_FILE, __LINE__,
                    d3d_error_text(hr));
}

void material_init(int count)
{
    material_ptr.alloc(count);
    default_material = material_add();
    fog_material = material_add();
    d3d_device.set_material(default_material);
}

int material_add()
{
    const int slot = material_ptr.get_new();
    material_t* m = new material_t();
    material_ptr[slot] = m;
    m->set_ambient(k_white.r, k_white.g, k_white.b);
    m->set_diffuse(k_white.r, k_white.g, k_white.b);
    // Sends only if the setters left the change pending, which they do not while auto-apply is on.
    m->apply_pending();
    return slot;
}

void material_exit()
{
    for (int i = 0; i < material_ptr.m_size; ++i)
        if (material_ptr.m_used && material_ptr.m_used[i]) delete material_ptr.m_data[i];
    material_ptr.delete_array();
    default_material = -1;
    fog_material = -1;
}
