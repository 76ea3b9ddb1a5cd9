// A 3D device that only records what the library sends it, and a Direct3D
// interface that hands it out, for tests of the state cache and the device
// choice.
#pragma once
#include "libraries/dx3d/d3dutils.h"
#include "platform/raster/raster.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dx3d_test
{
// One entry in the call log. It is a plain aggregate, so the recorder can push {'r', s, v}, and
// the defaulted comparison lets a test check a whole list of calls, order included.
struct Call
{
    char kind; // 'r' render state, 'l' light state, 't' transform, 'c' clear, 'b' background
    // The state number for 'r' and 'l' and the matrix selector for 't'; clears and backgrounds
    // store 0 here.
    std::uint32_t what;
    // The value set for 'r' and 'l', the flags for 'c' and the colour for 'b'. Transforms store 0,
    // because the matrix itself is not kept.
    std::uint32_t value;
    bool operator==(const Call&) const = default;
};

class RecordingDevice : public plat::RasterDevice
{
  public:
    // The description is copied, but the call list is held by reference, so the list's owner must
    // outlive the device.
    RecordingDevice(plat::RasterDeviceType type, const plat::RasterDeviceInfo& info,
                    std::vector<Call>& calls)
        : m_type(type), m_info(info), m_calls(calls)
    {
    }
    plat::RasterDeviceType type() const override { return m_type; }
    const plat::RasterDeviceInfo& info() const override { return m_info; }
    void set_target(const plat::RasterTarget& t) override { m_target = t; }
    const plat::RasterTarget& target() const override { return m_target; }
    void set_palette(const std::uint32_t*, int, int) override {}
    // Handles run 1, 2, 3 and so on, so a new texture does not get 0 at first, and releasing one
    // does not make its number available again.
    std::uint32_t create_texture(const plat::RasterTexture&) override { return ++m_textures; }
    void update_texture(std::uint32_t, const plat::RasterTexture&) override {}
    void release_texture(std::uint32_t) override {}
    // Logs the call even when the value repeats, so a redundant set that a state cache should have
    // swallowed shows up as an extra entry.
    std::int32_t set_render_state(std::uint32_t s, std::uint32_t v) override
    {
        m_calls.push_back({'r', s, v});
        return 0;
    }
    // Reads back 0 whatever was set before; a test must look at the call list, not here, to learn
    // what arrived.
    std::uint32_t render_state(std::uint32_t) const override { return 0; }
    std::int32_t set_light_state(std::uint32_t s, std::uint32_t v) override
    {
        m_calls.push_back({'l', s, v});
        return 0;
    }
    std::uint32_t light_state(std::uint32_t) const override { return 0; }
    std::int32_t set_transform(std::uint32_t which, const float*) override
    {
        m_calls.push_back({'t', which, 0});
        return 0;
    }
    // Leaves the caller's matrix untouched, so its contents are whatever the caller put there.
    void get_transform(std::uint32_t, float*) const override {}
    std::int32_t set_viewport(const plat::RasterViewport& vp) override
    {
        m_viewport = vp;
        return 0;
    }
    const plat::RasterViewport& viewport() const override { return m_viewport; }
    void set_background(std::uint32_t rgb) override { m_calls.push_back({'b', 0, rgb}); }
    std::int32_t clear(std::uint32_t flags) override
    {
        m_calls.push_back({'c', 0, flags});
        return 0;
    }
    std::int32_t clear_rect(std::uint32_t flags, int, int, int, int) override
    {
        // The rectangle is dropped, so this entry compares equal to the one a full clear with the
        // same flags leaves.
        m_calls.push_back({'c', 0, flags});
        return 0;
    }
    std::int32_t begin_scene() override { return 0; }
    std::int32_t end_scene() override { return 0; }
    // Draws succeed but leave no entry, so the list shows only the state, transform, clear and
    // background traffic around them.
    std::int32_t draw_primitive(std::uint32_t, std::uint32_t, const void*, std::uint32_t,
                                std::uint32_t) override
    {
        return 0;
    }
    std::int32_t draw_indexed_primitive(std::uint32_t, std::uint32_t, const void*, std::uint32_t,
                                        const std::uint16_t*, std::uint32_t, std::uint32_t) override
    {
        return 0;
    }
    const plat::RasterStats& stats() const override { return m_stats; }
    void reset_stats() override {}

  private:
    plat::RasterDeviceType m_type;
    plat::RasterDeviceInfo m_info;
    std::vector<Call>& m_calls;
    plat::RasterTarget m_target;
    plat::RasterViewport m_viewport;
    plat::RasterStats m_stats;
    std::uint32_t m_textures = 0;
};

// Offers a hardware device on screens deeper than 8 bits (unless refused),
// the RGB device and the ramp device, with small descriptions of their own.
class RecordingDirect3D : public c_direct3d
{
  public:
    // Shared by every device this object creates, and referenced by them, so this object must
    // outlive its devices. Entries pile up across devices until the test clears the list.
    std::vector<Call> calls;
    bool refuse_hardware = false;
    bool refuse_all = false;
    std::vector<plat::RasterTextureFormat> formats;

    static plat::RasterDeviceInfo describe(plat::RasterDeviceType type)
    {
        plat::RasterCaps caps;
        caps.flags = plat::DD_COLORMODEL | plat::DD_DEVCAPS | plat::DD_DEVICERENDERBITDEPTH |
                     plat::DD_DEVICEZBUFFERBITDEPTH | plat::DD_BCLIPPING | plat::DD_LIGHTINGCAPS;
        caps.color_model =
            type == plat::RasterDeviceType::Ramp ? plat::COLOR_MONO : plat::COLOR_RGB;
        caps.device_caps = type == plat::RasterDeviceType::Hardware
                               ? plat::DEVCAPS_TEXTUREVIDEOMEMORY
                               : plat::DEVCAPS_TEXTURESYSTEMMEMORY;
        caps.render_bit_depth = plat::BD_16 | plat::BD_32;
        caps.zbuffer_bit_depth = plat::BD_16;
        caps.clipping = true;
        caps.light_caps = plat::LIGHTCAPS_POINT | plat::LIGHTCAPS_DIRECTIONAL;
        caps.max_lights = 8;
        caps.min_texture_width = caps.min_texture_height = 1;
        caps.max_texture_width = caps.max_texture_height = 1024;
        plat::RasterDeviceInfo info{
            type, {static_cast<std::uint32_t>(type), 0, 0, {}}, "recorder", "records", {}, {}};
        // Only the hardware device fills the hardware capabilities; the RGB and ramp devices keep
        // default ones there, while the emulation set is filled for every type.
        if (type == plat::RasterDeviceType::Hardware) info.hardware = caps;
        info.emulation = caps;
        return info;
    }

    std::vector<plat::RasterDeviceInfo> enum_devices(int bits) override
    {
        std::vector<plat::RasterDeviceInfo> out;
        // The order is fixed with hardware first: at 16 bits the list is hardware, RGB, ramp, and
        // at 8 bits just RGB, ramp.
        if (bits > 8) out.push_back(describe(plat::RasterDeviceType::Hardware));
        out.push_back(describe(plat::RasterDeviceType::Rgb));
        out.push_back(describe(plat::RasterDeviceType::Ramp));
        return out;
    }
    GUID device_guid(plat::RasterDeviceType type) override { return describe(type).guid; }
    std::unique_ptr<plat::RasterDevice> create_device(plat::RasterDeviceType type,
                                                      const plat::RasterTarget&) override
    {
        // Refusal happens only here. A refused device is still enumerated, so a caller meets the
        // failure at creation, as a null pointer, and has to fall back from there.
        if ((type == plat::RasterDeviceType::Hardware && refuse_hardware) || refuse_all)
            return nullptr;
        return std::make_unique<RecordingDevice>(type, describe(type), calls);
    }
    std::vector<plat::RasterTextureFormat> texture_formats(plat::RasterDeviceType,
                                                           plat::PixelLayout) override
    {
        // The same list goes out for any device type and pixel layout; it is empty until a test
        // fills it.
        return formats;
    }
};
} // namespace dx3d_test
