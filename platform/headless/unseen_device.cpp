#include "platform/headless/unseen_device.h"
#include "platform/core/backend.h"
#include "platform/core/options.h"

namespace plat
{
namespace
{
class UnseenFrameDevice : public RasterDevice
{
  public:
    explicit UnseenFrameDevice(std::unique_ptr<RasterDevice> device)
        : m_device(std::move(device)), m_target(m_device->target())
    {
    }

    RasterDeviceType type() const override { return m_device->type(); }
    const RasterDeviceInfo& info() const override { return m_device->info(); }

    void set_target(const RasterTarget& target) override
    {
        m_target = target;
        m_device->set_target(m_seen ? m_target : RasterTarget{});
    }
    const RasterTarget& target() const override { return m_target; }
    void set_palette(const std::uint32_t* rgb, int first, int count) override
    {
        m_device->set_palette(rgb, first, count);
    }

    std::uint32_t create_texture(const RasterTexture& tex) override
    {
        return m_device->create_texture(tex);
    }
    void update_texture(std::uint32_t handle, const RasterTexture& tex) override
    {
        m_device->update_texture(handle, tex);
    }
    void release_texture(std::uint32_t handle) override { m_device->release_texture(handle); }

    std::int32_t set_render_state(std::uint32_t state, std::uint32_t value) override
    {
        return m_device->set_render_state(state, value);
    }
    std::uint32_t render_state(std::uint32_t state) const override
    {
        return m_device->render_state(state);
    }
    std::int32_t set_light_state(std::uint32_t state, std::uint32_t value) override
    {
        return m_device->set_light_state(state, value);
    }
    std::uint32_t light_state(std::uint32_t state) const override
    {
        return m_device->light_state(state);
    }
    std::int32_t set_transform(std::uint32_t which, const float* m) override
    {
        return m_device->set_transform(which, m);
    }
    void get_transform(std::uint32_t which, float* m) const override
    {
        m_device->get_transform(which, m);
    }

    std::int32_t set_viewport(const RasterViewport& vp) override
    {
        return m_device->set_viewport(vp);
    }
    const RasterViewport& viewport() const override { return m_device->viewport(); }
    void set_background(std::uint32_t rgb) override { m_device->set_background(rgb); }
    std::int32_t clear(std::uint32_t flags) override
    {
        follow_the_frame();
        return m_device->clear(flags);
    }
    std::int32_t clear_rect(std::uint32_t flags, int left, int top, int right, int bottom) override
    {
        follow_the_frame();
        return m_device->clear_rect(flags, left, top, right, bottom);
    }

    std::int32_t begin_scene() override
    {
        follow_the_frame();
        return m_device->begin_scene();
    }
    std::int32_t end_scene() override { return m_device->end_scene(); }

    std::int32_t draw_primitive(std::uint32_t primitive, std::uint32_t vertex_type,
                                const void* vertices, std::uint32_t vertex_count,
                                std::uint32_t flags) override
    {
        follow_the_frame();
        return m_device->draw_primitive(primitive, vertex_type, vertices, vertex_count, flags);
    }
    std::int32_t draw_indexed_primitive(std::uint32_t primitive, std::uint32_t vertex_type,
                                        const void* vertices, std::uint32_t vertex_count,
                                        const std::uint16_t* indices, std::uint32_t index_count,
                                        std::uint32_t flags) override
    {
        follow_the_frame();
        return m_device->draw_indexed_primitive(primitive, vertex_type, vertices, vertex_count,
                                                indices, index_count, flags);
    }

    const RasterStats& stats() const override { return m_device->stats(); }
    void reset_stats() override { m_device->reset_stats(); }

  private:
    // A device without target pixels or z-buffer checks every call as
    // before and draws nothing.
    void follow_the_frame()
    {
        const bool seen = picture_wanted();
        if (seen == m_seen) return;
        m_seen = seen;
        m_device->set_target(m_seen ? m_target : RasterTarget{});
    }

    std::unique_ptr<RasterDevice> m_device;
    RasterTarget m_target;
    bool m_seen = true;
};
} // namespace

std::unique_ptr<RasterDevice> skip_unseen_frames(std::unique_ptr<RasterDevice> device)
{
    if (!device) return nullptr;
    return std::make_unique<UnseenFrameDevice>(std::move(device));
}

std::unique_ptr<RasterDevice> create_game_raster_device(RasterDeviceType type,
                                                        const RasterTarget& target)
{
    std::unique_ptr<RasterDevice> device = RasterDevice::create(type, target);
    if (options().headless && options().skip_unseen) return skip_unseen_frames(std::move(device));
    return device;
}
} // namespace plat
