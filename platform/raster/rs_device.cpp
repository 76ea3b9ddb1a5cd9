// The software 3D device object: render and light states with the defaults a
// new device has, transforms, viewport, textures, clears, and the draw calls,
// which pick the pixel loops for the current state once per draw.
#include "platform/core/backend.h"
#include "platform/core/options.h"
#include "platform/raster/rs_bands.h"
#include "platform/raster/rs_geom.h"
#include "platform/raster/rs_internal.h"
#include "platform/raster/rs_inverse.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <mutex>
#include <thread>

namespace plat
{
// Keeps the state of a 3D device in plain arrays and turns it into pixels when a draw or clear
// comes. draw() builds a Pipeline and a GeoState from the current state, and the geometry stage
// then either rasterizes at once or, with band threads inside a scene, appends pieces to m_record.
// begin_record() opens such a scene part and enters the device in g_pending; flush() waits for the
// bands, counts their pixels and empties the record. State setters need no flush, as a recorded
// draw carries its own pipeline, but whatever changes memory that pipeline points to must flush
// first.
std::int32_t RasterDevice::set_light_state_f(std::uint32_t state, float value)
{
    return set_light_state(state, std::bit_cast<std::uint32_t>(value));
}

namespace
{
using namespace rs;

void identity(float* m)
{
    std::fill_n(m, 16, 0.0f);
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

// Element r, c is row r of `a` times column c of `b`, with rows stored one after another. `out`
// must be neither input, because it is written while both are still being read.
void multiply(const float* a, const float* b, float* out)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[r * 4 + c] = a[r * 4 + 0] * b[0 * 4 + c] + a[r * 4 + 1] * b[1 * 4 + c] +
                             a[r * 4 + 2] * b[2 * 4 + c] + a[r * 4 + 3] * b[3 * 4 + c];
}

bool in_range(std::uint32_t v, std::uint32_t lo, std::uint32_t hi)
{
    return v >= lo && v <= hi;
}

// A texture's handle is its slot's index. A released slot keeps its place, so the handles of other
// textures stay valid, and its old description is ignored while `used` is false.
struct TextureSlot
{
    bool used = false;
    RasterTexture desc;
};

class Device;

// The devices holding a recorded scene part that is not drawn yet, so that
// the 2D layer can have it drawn before it touches any surface's pixels.
std::mutex g_pending_mutex;
// Read and changed under g_pending_mutex. A device is in it at most once, since begin_record()
// adds it only when m_pending goes from false to true.
std::vector<Device*> g_pending;
// How many there are: a lock or blit with none pending costs one load.
std::atomic<int> g_pending_count{0};

// Without band threads m_workers is null and m_pending never becomes true, which is what lets
// flush() use m_workers without a test. Calls to begin_record() and recorded() must keep to this:
// each caller checks m_workers first.
class Device final : public RasterDevice
{
  public:
    Device(RasterDeviceType type, const RasterTarget& target, int threads);
    ~Device() override;
    // Draws what the scene has recorded so far, in bands on every thread.
    void flush();
    // Has the helpers start on, or go on with, what was just recorded.
    void recorded();
    // Has the helpers wait for the pieces of a scene part, once per part.
    void begin_record();

    RasterDeviceType type() const override { return m_type; }
    const RasterDeviceInfo& info() const override { return m_info; }
    void set_target(const RasterTarget& target) override;
    const RasterTarget& target() const override { return m_target; }
    void set_palette(const std::uint32_t* rgb, int first, int count) override;

    std::uint32_t create_texture(const RasterTexture& tex) override;
    void update_texture(std::uint32_t handle, const RasterTexture& tex) override;
    void release_texture(std::uint32_t handle) override;

    std::int32_t set_render_state(std::uint32_t state, std::uint32_t value) override;
    std::uint32_t render_state(std::uint32_t state) const override;
    std::int32_t set_light_state(std::uint32_t state, std::uint32_t value) override;
    std::uint32_t light_state(std::uint32_t state) const override;
    std::int32_t set_transform(std::uint32_t which, const float* m) override;
    void get_transform(std::uint32_t which, float* m) const override;

    std::int32_t set_viewport(const RasterViewport& vp) override;
    const RasterViewport& viewport() const override { return m_vp; }
    void set_background(std::uint32_t rgb) override { m_background = rgb & 0xFFFFFFu; }
    std::int32_t clear(std::uint32_t flags) override;
    std::int32_t clear_rect(std::uint32_t flags, int left, int top, int right, int bottom) override;

    std::int32_t begin_scene() override;
    std::int32_t end_scene() override;
    std::int32_t draw_primitive(std::uint32_t primitive, std::uint32_t vertex_type,
                                const void* vertices, std::uint32_t vertex_count,
                                std::uint32_t flags) override;
    std::int32_t draw_indexed_primitive(std::uint32_t primitive, std::uint32_t vertex_type,
                                        const void* vertices, std::uint32_t vertex_count,
                                        const std::uint16_t* indices, std::uint32_t index_count,
                                        std::uint32_t flags) override;

    const RasterStats& stats() const override
    {
        // The pixels of recorded pieces are counted only once their bands are done, so the record
        // is drawn before the numbers are handed out.
        const_cast<Device*>(this)->flush();
        return m_stats;
    }
    void reset_stats() override
    {
        // Must come before the zeroing, or pixels of earlier draws would be added to the new count
        // at the next flush.
        flush();
        m_stats = {};
    }

  private:
    std::int32_t draw(std::uint32_t primitive, std::uint32_t vertex_type, const void* vertices,
                      std::uint32_t vertex_count, const std::uint16_t* indices,
                      std::uint32_t index_count);
    void build_pipeline(Pipeline& p, GeoState& g);
    void build_target(Pipeline& p);
    const RasterTexture* bound_texture() const;
    void build_texture(Pipeline& p, const RasterTexture& tex);
    void choose_loops(Pipeline& p, const RasterTexture* tex, bool fog);
    void build_geometry(GeoState& g, bool fog) const;
    const std::uint8_t* inverse();
    // Light states that hold a fraction are stored as the bits of a float, as set_light_state_f()
    // writes them.
    float light_f(std::uint32_t s) const { return std::bit_cast<float>(m_ls[s]); }

    RasterDeviceType m_type;
    RasterDeviceInfo m_info;
    RasterTarget m_target;
    RasterViewport m_vp;
    std::uint32_t m_background = 0;
    std::uint32_t m_rs[RS_STATE_COUNT] = {};
    std::uint32_t m_ls[LS_STATE_COUNT] = {};
    float m_world[16], m_view[16], m_proj[16];
    std::uint32_t m_palette[256] = {};
    std::vector<std::uint8_t> m_inverse;
    // Starts true so that the first use builds the table.
    bool m_inverse_dirty = true;
    std::vector<TextureSlot> m_textures;
    bool m_in_scene = false;
    RasterStats m_stats;
    Geometry m_geometry;
    // Band threads (none when the device draws on one thread): inside a
    // scene the draws are recorded, the helpers draw them as they come, and
    // the end of the scene, or anything that needs the pixels, waits for them.
    std::unique_ptr<BandThreads> m_workers;
    // Helpers read the published entries while this thread appends more, so it may be cleared only
    // after BandThreads::finish() has returned.
    SceneRecord m_record;
    // True from begin_record() to flush(), even while the record is still empty, as it is just
    // after begin_scene().
    bool m_pending = false;
};

Device::Device(RasterDeviceType type, const RasterTarget& target, int threads)
    : m_type(type), m_info{}, m_target(target)
{
    if (threads > 1) m_workers = std::make_unique<BandThreads>(threads);
    // Any depth above 8 makes the list complete. With 8 the hardware type would be missing and
    // m_info would stay blank.
    for (const RasterDeviceInfo& i : raster_enum_devices(32))
        if (i.type == type) m_info = i;
    identity(m_world);
    identity(m_view);
    identity(m_proj);
    m_vp.width = target.width;
    m_vp.height = target.height;
    // The defaults of a new device.
    m_rs[RS_TEXTUREADDRESS] = TADDRESS_WRAP;
    m_rs[RS_TEXTUREPERSPECTIVE] = 1;
    // Taken from the first target only: set_target() leaves this state alone, and build_target()
    // checks again that a z-buffer is there.
    m_rs[RS_ZENABLE] = target.z ? 1 : 0;
    m_rs[RS_FILLMODE] = FILL_SOLID;
    m_rs[RS_SHADEMODE] = SHADE_GOURAUD;
    m_rs[RS_ZWRITEENABLE] = 1;
    m_rs[RS_TEXTUREMAG] = FILTER_NEAREST;
    m_rs[RS_TEXTUREMIN] = FILTER_NEAREST;
    m_rs[RS_SRCBLEND] = BLEND_ONE;
    m_rs[RS_DESTBLEND] = BLEND_ZERO;
    m_rs[RS_TEXTUREMAPBLEND] = TBLEND_MODULATE;
    m_rs[RS_CULLMODE] = CULL_CCW;
    m_rs[RS_ZFUNC] = CMP_LESSEQUAL;
    m_rs[RS_SPECULARENABLE] = 1;
    m_ls[LS_FOGMODE] = FOG_NONE;
    m_ls[LS_FOGSTART] = std::bit_cast<std::uint32_t>(0.0f);
    m_ls[LS_FOGEND] = std::bit_cast<std::uint32_t>(1.0f);
    m_ls[LS_FOGDENSITY] = std::bit_cast<std::uint32_t>(1.0f);
    m_textures.resize(1); // handle 0 is "no texture"
}

Device::~Device()
{
    // Takes the device out of g_pending, which would otherwise keep a dangling pointer. It also
    // ends the helpers' reading of m_record, a member that is destroyed before m_workers joins its
    // threads.
    flush();
}

void Device::flush()
{
    if (!m_pending) return;
    {
        std::lock_guard<std::mutex> lock(g_pending_mutex);
        // The search cannot fail here, because m_pending is set together with the entry.
        g_pending.erase(std::find(g_pending.begin(), g_pending.end(), this));
        g_pending_count.store(static_cast<int>(g_pending.size()), std::memory_order_relaxed);
    }
    m_pending = false;
    // The calling thread draws bands too until none has pieces left. The count is added here
    // because replay() points each pipeline at a counter of its own band.
    m_stats.pixels += m_workers->finish(m_record.size());
    // The next part numbers its pieces from 0 again, as begin() sets the bands' progress to 0.
    m_record.clear();
}

void Device::set_target(const RasterTarget& target)
{
    // Recorded pipelines and fills point into the old target, and the bands were cut for its
    // height.
    flush();
    m_target = target;
}

void Device::set_palette(const std::uint32_t* rgb, int first, int count)
{
    // The game hands over the whole palette before every scene: only a real
    // change may cost the draws in flight and a new inverse table.
    bool same = true;
    // Entries outside 0 to 255 are passed over without shifting the rest: with `first` -2 and
    // `count` 4, entries 0 and 1 are compared with rgb[2] and rgb[3].
    for (int i = 0; i < count && first + i < 256 && same; ++i)
        if (first + i >= 0) same = m_palette[first + i] == (rgb[i] & 0xFFFFFFu);
    if (same) return;
    // Recorded pipelines hold pointers to m_palette and to the inverse table, not copies, so they
    // must be drawn with the old colours before either changes.
    flush();
    for (int i = 0; i < count && first + i < 256; ++i)
        if (first + i >= 0) m_palette[first + i] = rgb[i] & 0xFFFFFFu;
    m_inverse_dirty = true;
}

// The nearest palette entry of every 5-5-5 colour, built when first needed
// after a palette change.
const std::uint8_t* Device::inverse()
{
    if (!m_inverse_dirty) return m_inverse.data();
    // The size is the same each time, so a rebuild writes in place. No recorded piece can be
    // reading the table then, as it turns dirty only after the flush in set_palette().
    m_inverse.resize(k_inverse_size);
    build_inverse(m_palette, m_inverse.data());
    ++m_stats.palette_tables;
    m_inverse_dirty = false;
    return m_inverse.data();
}

std::uint32_t Device::create_texture(const RasterTexture& tex)
{
    // The lowest free slot is taken, so a released handle can come back for another texture. No
    // flush is needed: the slot was released after one, and recorded pipelines hold their own
    // TexInfo, so the vector may also move.
    for (std::size_t i = 1; i < m_textures.size(); ++i)
        if (!m_textures[i].used)
        {
            m_textures[i] = {true, tex};
            return static_cast<std::uint32_t>(i);
        }
    m_textures.push_back({true, tex});
    return static_cast<std::uint32_t>(m_textures.size() - 1);
}

void Device::update_texture(std::uint32_t handle, const RasterTexture& tex)
{
    // Recorded pieces still read the old texels through the pointer in their pipeline. They are
    // drawn first, so that the caller is free to change that memory afterwards.
    flush();
    if (handle > 0 && handle < m_textures.size() && m_textures[handle].used)
        m_textures[handle].desc = tex;
}

void Device::release_texture(std::uint32_t handle)
{
    // Once this returns, no recorded piece reads the texels any more. If the handle is still the
    // bound one, bound_texture() answers null and draws go on untextured until the slot is used
    // again.
    flush();
    if (handle > 0 && handle < m_textures.size()) m_textures[handle].used = false;
}

std::int32_t Device::set_render_state(std::uint32_t state, std::uint32_t value)
{
    // A refused call leaves the old value in place. States without a case below are stored
    // unchecked.
    if (state == 0 || state >= RS_STATE_COUNT) return RSERR_INVALIDPARAMS;
    bool ok = true;
    switch (state)
    {
    case RS_FILLMODE:
    case RS_SHADEMODE:
    case RS_CULLMODE:
        ok = in_range(value, 1, 3);
        break;
    case RS_TEXTUREMAG:
    case RS_TEXTUREMIN:
        ok = in_range(value, 1, 6);
        break;
    case RS_SRCBLEND:
    case RS_DESTBLEND:
        ok = in_range(value, BLEND_ZERO, BLEND_BOTHINVSRCALPHA);
        break;
    case RS_TEXTUREMAPBLEND:
        // The accepted values are not one run: 1 to 4, and TBLEND_COPY besides.
        ok = in_range(value, 1, 4) || value == TBLEND_COPY;
        break;
    case RS_ZFUNC:
        ok = in_range(value, CMP_NEVER, CMP_ALWAYS);
        break;
    case RS_ZBIAS:
        // The value is unsigned, so a negative bias arrives as a huge number and is refused as
        // well.
        ok = value <= 16;
        break;
    case RS_TEXTUREADDRESS:
        ok = value == TADDRESS_WRAP;
        break;
    default:
        break;
    }
    if (!ok) return RSERR_INVALIDPARAMS;
    m_rs[state] = value;
    return RS_OK;
}

std::uint32_t Device::render_state(std::uint32_t state) const
{
    return state < RS_STATE_COUNT ? m_rs[state] : 0;
}

std::int32_t Device::set_light_state(std::uint32_t state, std::uint32_t value)
{
    if (state == 0 || state >= LS_STATE_COUNT) return RSERR_INVALIDPARAMS;
    if (state == LS_FOGMODE && value > FOG_LINEAR) return RSERR_INVALIDPARAMS;
    m_ls[state] = value;
    return RS_OK;
}

std::uint32_t Device::light_state(std::uint32_t state) const
{
    return state < LS_STATE_COUNT ? m_ls[state] : 0;
}

std::int32_t Device::set_transform(std::uint32_t which, const float* m)
{
    // An unknown matrix gives null and is refused here, whereas get_transform() answers the
    // projection for anything that is neither world nor view.
    float* dst = which == TS_WORLD        ? m_world
                 : which == TS_VIEW       ? m_view
                 : which == TS_PROJECTION ? m_proj
                                          : nullptr;
    if (!dst || !m) return RSERR_INVALIDPARAMS;
    std::memcpy(dst, m, sizeof(float) * 16);
    return RS_OK;
}

void Device::get_transform(std::uint32_t which, float* m) const
{
    const float* src = which == TS_WORLD ? m_world : which == TS_VIEW ? m_view : m_proj;
    std::memcpy(m, src, sizeof(float) * 16);
}

std::int32_t Device::set_viewport(const RasterViewport& vp)
{
    // Only a clip size of exactly zero is refused; a negative one passes. The rectangle may reach
    // beyond the target, since clears and draws cut it to the target themselves.
    if (vp.width <= 0 || vp.height <= 0 || vp.clip_width == 0.0f || vp.clip_height == 0.0f)
        return RSERR_INVALIDPARAMS;
    m_vp = vp;
    return RS_OK;
}

std::int32_t Device::clear(std::uint32_t flags)
{
    return clear_rect(flags, m_vp.x, m_vp.y, m_vp.x + m_vp.width, m_vp.y + m_vp.height);
}

std::int32_t Device::clear_rect(std::uint32_t flags, int left, int top, int right, int bottom)
{
    // The rectangle is cut to both the viewport and the target. With a viewport from 10 to 110 on
    // a target 80 wide, a clear from -5 to 200 covers columns 10 to 79.
    left = std::max({left, m_vp.x, 0});
    top = std::max({top, m_vp.y, 0});
    right = std::min({right, m_vp.x + m_vp.width, m_target.width});
    bottom = std::min({bottom, m_vp.y + m_vp.height, m_target.height});
    if (left >= right || top >= bottom) return RS_OK;
    Fill f{};
    f.left = left;
    f.top = top;
    f.right = right;
    f.bottom = bottom;
    if ((flags & CLEAR_TARGET) && m_target.pixels)
    {
        const PixelLayout l = m_target.layout;
        f.pixels = static_cast<std::uint8_t*>(m_target.pixels);
        f.pitch = m_target.pitch;
        f.bpp = bytes_per_pixel(l);
        // The colour is packed now and not at replay, so a later change of background leaves this
        // clear as it was. Only a paletted target needs the inverse table, which may be built
        // here.
        f.raw = pack_rgb(l, m_background, l == PixelLayout::Indexed8 ? inverse() : nullptr);
    }
    if ((flags & CLEAR_ZBUFFER) && m_target.z)
    {
        f.z = reinterpret_cast<std::uint8_t*>(m_target.z);
        f.z_pitch = m_target.z_pitch;
    }
    if (!f.pixels && !f.z) return RS_OK;
    // With band threads a clear is one more piece of the record, drawn by
    // every band on its own rows, in order with the draws around it.
    if (m_workers)
    {
        // Flushing empties the record, so the fill then fits. A clear outside a scene is recorded
        // too and stays pending until something flushes it.
        if (!m_record.room(1)) flush();
        m_record.fill(f);
        recorded();
        return RS_OK;
    }
    fill_rows(f, top, bottom);
    return RS_OK;
}

std::int32_t Device::begin_scene()
{
    if (m_in_scene) return RSERR_SCENE_IN_SCENE;
    m_in_scene = true;
    // The helpers are woken now, so that they are awake by the first draw.
    if (m_workers) begin_record();
    return RS_OK;
}

std::int32_t Device::end_scene()
{
    if (!m_in_scene) return RSERR_SCENE_NOT_IN_SCENE;
    m_in_scene = false;
    // The caller finds the finished picture in the target when this returns.
    flush();
    return RS_OK;
}

std::int32_t Device::draw_primitive(std::uint32_t primitive, std::uint32_t vertex_type,
                                    const void* vertices, std::uint32_t vertex_count, std::uint32_t)
{
    // Null indices tell draw() to take the vertices in their given order.
    return draw(primitive, vertex_type, vertices, vertex_count, nullptr, 0);
}

std::int32_t Device::draw_indexed_primitive(std::uint32_t primitive, std::uint32_t vertex_type,
                                            const void* vertices, std::uint32_t vertex_count,
                                            const std::uint16_t* indices, std::uint32_t index_count,
                                            std::uint32_t)
{
    // A null pointer with a count of zero is accepted as an empty draw. That is settled before
    // draw() would check the primitive and vertex types.
    if (!indices && index_count > 0) return RSERR_INVALIDPARAMS;
    if (index_count == 0) return RS_OK;
    // The largest index, without a branch per index so that it vectorises.
    std::uint16_t largest = 0;
    for (std::uint32_t i = 0; i < index_count; ++i)
        largest = std::max(largest, indices[i]);
    // One test covers the whole list: with 4 vertices a largest index of 3 passes and 4 is
    // refused, so no index points past the vertex array.
    if (largest >= vertex_count) return RSERR_INVALIDPARAMS;
    return draw(primitive, vertex_type, vertices, vertex_count, indices, index_count);
}

std::int32_t Device::draw(std::uint32_t primitive, std::uint32_t vertex_type, const void* vertices,
                          std::uint32_t vertex_count, const std::uint16_t* indices,
                          std::uint32_t index_count)
{
    // The type checks come first, so a wrong type is reported even for an empty draw. They rely on
    // the enumerators lying in order between the two ends.
    if (primitive < PT_POINTLIST || primitive > PT_TRIANGLEFAN) return RSERR_INVALIDPRIMITIVETYPE;
    if (vertex_type < VT_VERTEX || vertex_type > VT_TLVERTEX) return RSERR_INVALIDVERTEXTYPE;
    if (vertex_count == 0) return RS_OK;
    if (!vertices) return RSERR_INVALIDPARAMS;
    if (!m_target.pixels || m_target.width <= 0 || m_target.height <= 0) return RS_OK;
    Pipeline p;
    GeoState g;
    build_pipeline(p, g);
    // The viewport lies wholly outside the target, so there is nothing to draw.
    if (p.sx0 >= p.sx1 || p.sy0 >= p.sy1) return RS_OK;
    if (!m_workers || !m_in_scene)
    {
        // Recorded pieces must reach the target before this draw writes to it directly, or they
        // would later cover it.
        flush(); // a clear recorded before the scene

        m_geometry.draw(p, g, primitive, vertex_type, vertices, vertex_count, indices, index_count,
                        m_stats);
        return RS_OK;
    }
    // A triangle clipped against every plane gives at most seven pieces, or
    // nine edges in wireframe; a draw too large for any record is drawn here.
    const std::uint64_t most = 9ull * (indices ? index_count : vertex_count);
    // The first test makes room by drawing what is recorded; the second fails only if even an
    // empty record is too small. That record takes 1048576 pieces, so at nine for each index
    // 116508 indices still fit and 116509 do not. Drawing directly then keeps the order, because
    // the record is empty by that point.
    if (!m_record.room(most)) flush();
    if (!m_record.room(most))
    {
        m_geometry.draw(p, g, primitive, vertex_type, vertices, vertex_count, indices, index_count,
                        m_stats);
        return RS_OK;
    }
    // The helpers start before the draw is assembled, so that they draw
    // its first pieces while the geometry stage works on the rest.
    begin_record();
    m_geometry.draw(p, g, primitive, vertex_type, vertices, vertex_count, indices, index_count,
                    m_stats, &m_record, m_workers.get());
    // Drops the pipeline if the draw left no pieces, so that culled draws don't use up the record.
    // The publish after it hands over the pieces not yet published.
    m_record.end_draw();
    m_workers->publish(m_record.size());
    return RS_OK;
}

void Device::recorded()
{
    // Must come before the publish, since begin() sets the published count back to 0. It leaves
    // the record alone, so the piece may already be in it.
    begin_record();
    m_workers->publish(m_record.size());
}

void Device::begin_record()
{
    // Further calls within the same part do nothing, so callers need not know whether one is open.
    if (!m_pending)
    {
        m_pending = true;
        {
            std::lock_guard<std::mutex> lock(g_pending_mutex);
            g_pending.push_back(this);
            g_pending_count.store(static_cast<int>(g_pending.size()), std::memory_order_relaxed);
        }
        // The bands are cut for this height and keep it until flush(), which is why set_target()
        // flushes before the height can change.
        m_workers->begin(m_record, m_target.height);
    }
}

BlendKind blend_kind(std::uint32_t src, std::uint32_t dst)
{
    if (src == BLEND_ONE && dst == BLEND_ZERO) return BK_NONE;
    if (src == BLEND_SRCALPHA && dst == BLEND_INVSRCALPHA) return BK_SRCALPHA_INVSRCALPHA;
    if (src == BLEND_ONE && dst == BLEND_INVSRCCOLOR) return BK_ONE_INVSRCCOLOR;
    if (src == BLEND_INVSRCALPHA && dst == BLEND_SRCALPHA) return BK_INVSRCALPHA_SRCALPHA;
    if (src == BLEND_SRCALPHA && dst == BLEND_ONE) return BK_SRCALPHA_ONE;
    // Any other pair takes the general blend, with the two factors that choose_loops() stores in
    // p.pc.
    return BK_GENERAL;
}

void Device::build_target(Pipeline& p)
{
    const RasterTarget& t = m_target;
    p.pixels = static_cast<std::uint8_t*>(t.pixels);
    p.pitch = t.pitch;
    p.bpp = bytes_per_pixel(t.layout);
    // The drawable columns run from sx0 to sx1 - 1 and the rows from sy0 to sy1 - 1: the viewport
    // cut to the target.
    p.sx0 = std::max(m_vp.x, 0);
    p.sy0 = std::max(m_vp.y, 0);
    p.sx1 = std::min(m_vp.x + m_vp.width, t.width);
    p.sy1 = std::min(m_vp.y + m_vp.height, t.height);
    // Right for a direct draw. For a recorded one replay() puts the band's own counter here, so
    // that threads don't add to the same number.
    p.pixel_count = &m_stats.pixels;
    if (t.layout == PixelLayout::Indexed8)
    {
        p.pc.inverse = inverse();
        p.pc.palette = m_palette;
    }
    // Depth needs both a z-buffer and the state. Without either, p.z is null and z writes are off,
    // whatever RS_ZWRITEENABLE says.
    const bool depth = t.z && m_rs[RS_ZENABLE];
    p.z = depth ? t.z : nullptr;
    p.z_pitch = t.z_pitch;
    // The whole pixels one row has room for, limited by the z-buffer's row as well, at two bytes
    // an entry. A pitch of 1280 bytes at 2 bytes a pixel gives 640, and a z pitch of 1024 lowers
    // that to 512.
    p.row_px = t.pitch / p.bpp;
    if (p.z) p.row_px = std::min(p.row_px, t.z_pitch / 2);
    p.zwrite = depth && m_rs[RS_ZWRITEENABLE];
    p.zbias = static_cast<std::int32_t>(m_rs[RS_ZBIAS]) * k_zbias_unit;
}

const RasterTexture* Device::bound_texture() const
{
    const std::uint32_t h = m_rs[RS_TEXTUREHANDLE];
    if (h == 0 || h >= m_textures.size() || !m_textures[h].used) return nullptr;
    const RasterTexture& d = m_textures[h].desc;
    // The answer points into m_textures and holds only until the vector changes, so it is used
    // within one draw. Null means an untextured draw, also for a released handle or a texture
    // without pixels.
    return d.pixels && d.width > 0 && d.height > 0 ? &d : nullptr;
}

void Device::build_texture(Pipeline& p, const RasterTexture& tex)
{
    p.textured = true;
    TexInfo& ti = p.tex;
    ti.base = static_cast<const std::uint8_t*>(tex.pixels);
    ti.pitch = tex.pitch;
    ti.width = tex.width;
    ti.height = tex.height;
    ti.pow2 = std::has_single_bit(static_cast<unsigned>(tex.width)) &&
              std::has_single_bit(static_cast<unsigned>(tex.height));
    // The masks wrap a coordinate only for sizes that are powers of two, such as 255 for a width
    // of 256. For other sizes they mean nothing, which `pow2` tells.
    ti.wmask = static_cast<std::uint32_t>(tex.width - 1);
    ti.hmask = static_cast<std::uint32_t>(tex.height - 1);
    ti.palette = tex.palette ? tex.palette : m_palette;
    const int bpp = bytes_per_pixel(tex.layout);
    // The key is cut to the bits that count in a texel; for four-byte texels that drops the top
    // byte. With no key in force the value is 0xFFFFFFFF, which is above any key cut this way.
    const std::uint32_t raw_mask = bpp == 1 ? 0xFFu : bpp == 2 ? 0xFFFFu : 0xFFFFFFu;
    ti.key = (tex.has_key && m_rs[RS_COLORKEYENABLE]) ? (tex.key & raw_mask) : 0xFFFFFFFFu;
    p.pow2 = ti.pow2;
    p.perspective = m_rs[RS_TEXTUREPERSPECTIVE] != 0;
    const std::uint32_t mag = m_rs[RS_TEXTUREMAG];
    p.bilinear = mag == FILTER_LINEAR || mag == 5 || mag == 6; // the linear kinds
}

// Picks the pixel loops for the current state: the fused span loops where
// one exists for it, the general stages always (lines and points use them).
void Device::choose_loops(Pipeline& p, const RasterTexture* tex, bool fog)
{
    const PixelLayout target = m_target.layout;
    const int tex_layout = tex ? static_cast<int>(tex->layout) : -1;
    // Without a z-buffer the compare function is passed on as 0, so the stages are picked as for
    // no depth test.
    const std::uint32_t zfunc = p.z ? m_rs[RS_ZFUNC] : 0;
    const std::uint32_t tb = m_rs[RS_TEXTUREMAPBLEND];
    const bool modulate = tb == TBLEND_MODULATE || tb == TBLEND_MODULATEALPHA;
    // With blending off the factors are ignored, even if they were set for an earlier draw.
    const BlendKind bk =
        m_rs[RS_ALPHABLENDENABLE] ? blend_kind(m_rs[RS_SRCBLEND], m_rs[RS_DESTBLEND]) : BK_NONE;
    p.pc.src_blend = m_rs[RS_SRCBLEND];
    p.pc.dest_blend = m_rs[RS_DESTBLEND];
    p.pc.fog_rgb = m_rs[RS_FOGCOLOR] & 0xFFFFFFu;
    p.flat = m_rs[RS_SHADEMODE] == SHADE_FLAT;
    // Vertex colour is needed where no texture supplies the colour or where the two are
    // multiplied; alpha is asked for only when blending.
    p.use_rgb = !tex || modulate;
    p.use_alpha = bk != BK_NONE;
    p.use_fog = fog;

    // Set ahead of the early returns below, so that no pipeline leaves without the general stages.
    p.ztest = ztest_stage(zfunc);
    p.colour = colour_stage(tex_layout, p.bilinear, modulate, fog, p.pow2);
    p.write = write_stage(target, bk);
    if (!tex)
    {
        p.fused = plain_stage(target, fog, bk, zfunc, p.zwrite);
        return;
    }
    if (!p.pow2) return;
    // The fused loops form texel addresses from 16-bit products.
    const bool short_pitch =
        tex->pitch > 0 && tex->pitch < 32768 && tex->width <= 16384 && tex->height <= 32768;
    // The limits keep pitch and coordinates within those products. A four-byte texture 8192 wide
    // passes on width, but its pitch is 32768 and so it stays with the general stages.
    if (short_pitch)
    {
        p.fused = fused_stage(target, tex_layout, p.bilinear, modulate, fog, bk, zfunc, p.zwrite);
        p.fused_batch =
            fused_batch_stage(target, tex_layout, p.bilinear, modulate, fog, bk, zfunc, p.zwrite);
    }
    // Paletted texels going to a paletted target with no filter, fog, blend or modulation have
    // loops of their own, which replace the choice made above.
    if (target == PixelLayout::Indexed8 && tex->layout == PixelLayout::Indexed8 && !modulate &&
        !fog && bk == BK_NONE && !p.bilinear)
    {
        const SpanFn wide = short_pitch ? index_fused_stage(zfunc, p.zwrite) : nullptr;
        // The wide loop can be missing, because of the pitch or because none was offered for this
        // depth state; the plain index loop then takes over.
        p.fused = wide ? wide : index_stage(zfunc, p.zwrite);
        // The batch loop picked above belongs to the fused loop just replaced, so it must not
        // stay.
        p.fused_batch = nullptr;
    }
}

void Device::build_geometry(GeoState& g, bool fog) const
{
    // The order matters: with this row layout the left matrix acts first, so a vertex goes through
    // world, then view, then projection.
    multiply(m_world, m_view, g.wv);
    multiply(g.wv, m_proj, g.wvp);
    g.vp = m_vp;
    g.fog = fog;
    g.fog_mode = m_ls[LS_FOGMODE];
    g.fog_start = light_f(LS_FOGSTART);
    g.fog_end = light_f(LS_FOGEND);
    g.fog_density = light_f(LS_FOGDENSITY);
    g.cull = m_rs[RS_CULLMODE];
    g.fill = m_rs[RS_FILLMODE];
}

void Device::build_pipeline(Pipeline& p, GeoState& g)
{
    // Fog needs the render state and a fog mode together; either one alone leaves it off.
    const bool fog = m_rs[RS_FOGENABLE] && m_ls[LS_FOGMODE] != FOG_NONE;
    // The order is fixed: choose_loops() reads p.z and p.zwrite from build_target(), and
    // p.bilinear and p.pow2 from build_texture().
    build_target(p);
    const RasterTexture* tex = bound_texture();
    if (tex) build_texture(p, *tex);
    choose_loops(p, tex, fog);
    build_geometry(g, fog);
}
} // namespace

int raster_threads_setting()
{
    const long set = options().raster_threads;
    // A positive setting wins over the headless rule below, up to 16 threads.
    if (set > 0) return static_cast<int>(std::min(set, 16L));
    // Tests and headless runs go on one thread: they run many at a time.
    if (options().headless || !backend() || !backend()->has_display()) return 1;
    const unsigned cores = std::thread::hardware_concurrency();
    // The library may answer 0 when it can't tell the number of cores, which becomes 1 here; 16
    // cores give 4.
    return static_cast<int>(std::clamp(cores, 1u, 4u));
}

void raster_finish_all()
{
    if (g_pending_count.load(std::memory_order_relaxed) == 0) return;
    for (;;)
    {
        Device* d;
        {
            std::lock_guard<std::mutex> lock(g_pending_mutex);
            if (g_pending.empty()) return;
            // The lock is given up before the flush, because flush() takes the same mutex to
            // remove the device. Each pass shortens the list by that removal, which is what ends
            // the loop.
            d = g_pending.back();
        }
        d->flush();
    }
}

std::unique_ptr<RasterDevice> RasterDevice::create(RasterDeviceType type,
                                                   const RasterTarget& target, int threads)
{
    // Zero or less means the count from the settings.
    if (threads <= 0) threads = raster_threads_setting();
    // Null is the answer for any pairing of device and target that is not supported, so callers
    // must test for it.
    if (type == RasterDeviceType::Hardware && target.layout == PixelLayout::Indexed8)
        return nullptr;
    if (type == RasterDeviceType::Ramp && target.layout != PixelLayout::Indexed8 &&
        target.layout != PixelLayout::RGB565 && target.layout != PixelLayout::RGB555)
        return nullptr;
    if (type != RasterDeviceType::Hardware && type != RasterDeviceType::Rgb &&
        type != RasterDeviceType::Ramp)
        return nullptr;
    return std::make_unique<Device>(type, target, threads);
}
} // namespace plat
