// A 3D device between the library and the real software device: every call
// goes through unchanged (the pictures are the real ones), and each draw is
// written down with its vertices and the states it was drawn with, so that a
// test can read what an effect sent as well as what it drew.
#pragma once
#include "libraries/dx3d/d3dutils.h"
#include "platform/raster/raster.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace draw_tap
{
// One recorded draw. TapDevice fills it just before the real device draws, so the states are those
// the draw is about to use. At most one of lit and transformed holds vertices, depending on
// vertex_type; for other vertex types both stay empty.
struct t_draw
{
    std::uint32_t primitive = 0;
    std::uint32_t vertex_type = 0;
    // For an indexed draw this differs from the size of the vertex vector: a quad of 4 vertices
    // and 6 indices gives count 6 and 4 stored vertices. The indices themselves are not kept.
    std::uint32_t count = 0; // vertices, or indices of an indexed draw
    std::vector<plat::RasterLVertex> lit;
    std::vector<plat::RasterTLVertex> transformed;
    std::array<float, 16> world{};
    std::uint32_t texture = 0;
    std::uint32_t alpha_blend = 0, src_blend = 0, dest_blend = 0;
    std::uint32_t z_enable = 0, z_write = 0, z_func = 0, z_bias = 0, fog = 0;

    // The matrix is stored row by row with the translation in its fourth row, so elements 12, 13
    // and 14 are the world position of the mesh's origin.
    float world_x() const { return world[12]; }
    float world_y() const { return world[13]; }
    float world_z() const { return world[14]; }
};

// The draws since the last clear (the tap outlives no test: clear it first).
inline std::vector<t_draw>& draws()
{
    // A static inside an inline function is a single object for the whole program, so the device
    // and the tests see the same list. A later draw may reallocate it, so don't hold a reference
    // to an element while more is being drawn.
    static std::vector<t_draw> s_draws;
    return s_draws;
}

// Wraps the device it owns and keeps no copy of its state: setters and getters go straight to the
// inner device, and only the two draw calls do extra work. A new virtual method of the base class
// needs a forwarder here too, or the inner device will not see the call.
class TapDevice : public plat::RasterDevice
{
  public:
    // Takes ownership of the inner device, which must not be null because the methods use it
    // unchecked; TapDirect3D::create_device makes sure of that.
    explicit TapDevice(std::unique_ptr<plat::RasterDevice> inner) : m_inner(std::move(inner)) {}

    // Reports the inner device's type, so a caller that asks cannot tell that the tap is there.
    plat::RasterDeviceType type() const override { return m_inner->type(); }
    const plat::RasterDeviceInfo& info() const override { return m_inner->info(); }
    void set_target(const plat::RasterTarget& t) override { m_inner->set_target(t); }
    const plat::RasterTarget& target() const override { return m_inner->target(); }
    void set_palette(const std::uint32_t* rgb, int first, int count) override
    {
        m_inner->set_palette(rgb, first, count);
    }
    std::uint32_t create_texture(const plat::RasterTexture& t) override
    {
        return m_inner->create_texture(t);
    }
    void update_texture(std::uint32_t h, const plat::RasterTexture& t) override
    {
        m_inner->update_texture(h, t);
    }
    void release_texture(std::uint32_t h) override { m_inner->release_texture(h); }
    std::int32_t set_render_state(std::uint32_t s, std::uint32_t v) override
    {
        return m_inner->set_render_state(s, v);
    }
    std::uint32_t render_state(std::uint32_t s) const override { return m_inner->render_state(s); }
    std::int32_t set_light_state(std::uint32_t s, std::uint32_t v) override
    {
        return m_inner->set_light_state(s, v);
    }
    std::uint32_t light_state(std::uint32_t s) const override { return m_inner->light_state(s); }
    std::int32_t set_transform(std::uint32_t which, const float* m) override
    {
        return m_inner->set_transform(which, m);
    }
    void get_transform(std::uint32_t which, float* m) const override
    {
        m_inner->get_transform(which, m);
    }
    std::int32_t set_viewport(const plat::RasterViewport& vp) override
    {
        return m_inner->set_viewport(vp);
    }
    const plat::RasterViewport& viewport() const override { return m_inner->viewport(); }
    void set_background(std::uint32_t rgb) override { m_inner->set_background(rgb); }
    std::int32_t clear(std::uint32_t flags) override { return m_inner->clear(flags); }
    std::int32_t clear_rect(std::uint32_t flags, int l, int t, int r, int b) override
    {
        return m_inner->clear_rect(flags, l, t, r, b);
    }
    std::int32_t begin_scene() override { return m_inner->begin_scene(); }
    std::int32_t end_scene() override { return m_inner->end_scene(); }
    std::int32_t draw_primitive(std::uint32_t primitive, std::uint32_t vertex_type,
                                const void* vertices, std::uint32_t count,
                                std::uint32_t flags) override
    {
        // Without indices the vertex count serves both as the number of vertices to copy and as
        // the draw's count. The draw is recorded before it is forwarded, so it is listed even if
        // the inner device returns an error.
        record(primitive, vertex_type, vertices, count, count);
        return m_inner->draw_primitive(primitive, vertex_type, vertices, count, flags);
    }
    std::int32_t draw_indexed_primitive(std::uint32_t primitive, std::uint32_t vertex_type,
                                        const void* vertices, std::uint32_t vertex_count,
                                        const std::uint16_t* indices, std::uint32_t index_count,
                                        std::uint32_t flags) override
    {
        // The vertex count sets how many vertices are copied, while the index count becomes the
        // draw's count.
        record(primitive, vertex_type, vertices, vertex_count, index_count);
        return m_inner->draw_indexed_primitive(primitive, vertex_type, vertices, vertex_count,
                                               indices, index_count, flags);
    }
    const plat::RasterStats& stats() const override { return m_inner->stats(); }
    void reset_stats() override { m_inner->reset_stats(); }

  private:
    void record(std::uint32_t primitive, std::uint32_t vertex_type, const void* vertices,
                std::uint32_t vertex_count, std::uint32_t count)
    {
        t_draw d;
        d.primitive = primitive;
        d.vertex_type = vertex_type;
        d.count = count;
        // The vertices are copied because the caller's pointer need not stay valid after the draw.
        // The type decides the cast, as the pointer itself does not say which layout it points to.
        if (vertex_type == plat::VT_LVERTEX)
        {
            const auto* v = static_cast<const plat::RasterLVertex*>(vertices);
            d.lit.assign(v, v + vertex_count);
        }
        else if (vertex_type == plat::VT_TLVERTEX)
        {
            const auto* v = static_cast<const plat::RasterTLVertex*>(vertices);
            d.transformed.assign(v, v + vertex_count);
        }
        // Matrix and states are read back from the inner device at each draw, so the record is
        // right whichever earlier call set them. The array's 16 floats take the whole matrix.
        m_inner->get_transform(plat::TS_WORLD, d.world.data());
        d.texture = m_inner->render_state(plat::RS_TEXTUREHANDLE);
        d.alpha_blend = m_inner->render_state(plat::RS_ALPHABLENDENABLE);
        d.src_blend = m_inner->render_state(plat::RS_SRCBLEND);
        d.dest_blend = m_inner->render_state(plat::RS_DESTBLEND);
        d.z_enable = m_inner->render_state(plat::RS_ZENABLE);
        d.z_write = m_inner->render_state(plat::RS_ZWRITEENABLE);
        d.z_func = m_inner->render_state(plat::RS_ZFUNC);
        d.z_bias = m_inner->render_state(plat::RS_ZBIAS);
        d.fog = m_inner->render_state(plat::RS_FOGENABLE);
        // Moving the record hands over its vertex vector without copying the vertices a second
        // time.
        draws().push_back(std::move(d));
    }

    std::unique_ptr<plat::RasterDevice> m_inner;
};

// The library's Direct3D interface handing out tapped devices.
class TapDirect3D : public c_direct3d
{
  public:
    std::unique_ptr<plat::RasterDevice> create_device(plat::RasterDeviceType type,
                                                      const plat::RasterTarget& target) override
    {
        // The base class makes the real device; only its result is wrapped, so the choice of
        // device stays with the library.
        std::unique_ptr<plat::RasterDevice> inner = c_direct3d::create_device(type, target);
        // A failed creation is passed on as null, so the caller still sees the failure instead of
        // a tap around nothing.
        if (!inner) return nullptr;
        return std::make_unique<TapDevice>(std::move(inner));
    }
};

// Installs the tap for the next d3dlib_init (d3dlib_exit removes it).
inline void install()
{
    // Dropping the old records first means that a test sees only its own draws. Call this before
    // d3dlib_init, as Effects::SetUp does: a device that already exists is not wrapped.
    draws().clear();
    d3du_set_direct3d(std::make_unique<TapDirect3D>());
}
} // namespace draw_tap
