// Materials: the default material that textured drawing binds its texture
// to, the fog material, and the colours that viewport backgrounds take.
#pragma once
#include "libraries/dx3d/array.hpp"

#include <cstdint>

using D3DMATERIALHANDLE = std::uint32_t;
using D3DTEXTUREHANDLE = std::uint32_t;

struct D3DCOLORVALUE
{
    float r, g, b, a;
};

struct D3DMATERIAL
{
    std::uint32_t size;
    D3DCOLORVALUE diffuse;
    D3DCOLORVALUE ambient;
    D3DCOLORVALUE specular;
    D3DCOLORVALUE emissive;
    float power;
    D3DTEXTUREHANDLE texture;
    std::uint32_t ramp_size;
};
static_assert(sizeof(D3DMATERIAL) == 80);

class material_t
{
  public:
    material_t();
    ~material_t();
    material_t(const material_t&) = delete;
    material_t& operator=(const material_t&) = delete;

    void set_diffuse(float r, float g, float b)
    {
        m_data.diffuse = D3DCOLORVALUE{r, g, b, m_data.diffuse.a};
        changed();
    }
    void set_ambient(float r, float g, float b)
    {
        m_data.ambient = D3DCOLORVALUE{r, g, b, m_data.ambient.a};
        changed();
    }
    void apply_pending()
    {
        if (m_dirty)
        {
            m_dirty = 0;
            send();
        }
    }
    void set_background(int viewport_slot);
    void bind_texture(int texture_slot, D3DTEXTUREHANDLE handle);
    // Hands the material data to the device (a background takes its colour).
    void send();
    // The diffuse colour as 0x00RRGGBB.
    std::uint32_t rgb() const;

    D3DMATERIAL m_data;
    D3DMATERIALHANDLE m_handle;
    int m_dirty;
    int m_auto_apply;
    int m_texture;

  private:
    void changed()
    {
        m_dirty = 1;
        if (m_auto_apply == 1)
        {
            m_dirty = 0;
            send();
        }
    }
};

extern T_ARRAY<material_t*> material_ptr;
extern int default_material;
extern int fog_material;
extern int background_material;

void material_init(int count);
int material_add();
void material_exit();
// The material with that device handle, or null.
material_t* material_of_handle(D3DMATERIALHANDLE handle);
