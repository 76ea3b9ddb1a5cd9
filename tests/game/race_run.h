// The whole game run in the test's own process on a copy of the demo data,
// headless, with a function called after every flip: it can read the race
// (cars, computer drivers, traffic) and press the player's keys, so a test
// can drive the player's car and watch everything else.
#pragma once
#include "engine/obj_main.h"
#include "engine/rceng_main.h"
#include "game/plr_car.h"
#include "game/winmain.h"
#include "libraries/dx3d/object3d.h"
#include "platform/core/app.h"
#include "platform/core/clock.h"
#include "platform/core/keys.h"
#include "platform/core/msg.h"
#include "platform/core/options.h"
#include "platform/core/process.h"
#include "platform/headless/headless.h"
#include "tests/common/own_process.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace race_run
{
class ObservedBackend : public plat::HeadlessBackend
{
  public:
    // As `rara --headless` runs: no copy of the shown frames.
    explicit ObservedBackend(std::function<void()> frame)
        : HeadlessBackend({}, false), m_frame(std::move(frame))
    {
    }
    void present(const plat::FrameView& frame) override
    {
        HeadlessBackend::present(frame);
        const bool flip = m_flipping;
        m_flipping = false;
        // Text the game writes straight onto the screen between two flips
        // (developer lines) shows at once; it is no new frame of the race.
        if (!flip)
        {
            if (m_between_flips) m_between_flips(frame);
            return;
        }
        if (m_frame) m_frame();
    }
    void wait_vblank() override
    {
        HeadlessBackend::wait_vblank();
        m_flipping = true;
    }
    // Called with what the screen shows when the game draws on it between flips.
    void on_drawn_between_flips(std::function<void(const plat::FrameView&)> f)
    {
        m_between_flips = std::move(f);
    }
    // Keys to press at a later virtual time: the game also reads keys in its
    // own waiting loops (the pause and the quit question), between flips.
    void press_at(double time_ms, int vk, bool down) { m_later.push_back({time_ms, vk, down}); }
    void pump_events() override
    {
        HeadlessBackend::pump_events();
        const double now = plat::now_ms();
        for (auto e = m_later.begin(); e != m_later.end();)
            if (e->time_ms <= now)
            {
                plat::set_key(e->vk, e->down);
                e = m_later.erase(e);
            }
            else
                ++e;
    }

  private:
    std::function<void()> m_frame;
    std::function<void(const plat::FrameView&)> m_between_flips;
    bool m_flipping = false;
    std::vector<plat::ScriptEvent> m_later;
};

// The backend of the game that `run` runs, while it runs.
inline ObservedBackend*& current_backend()
{
    static ObservedBackend* backend = nullptr;
    return backend;
}

// Copies the pristine demo set (or the one in `demo`) into the current directory.
inline void copy_demo(const std::filesystem::path& demo = RARA_DEMO_DIR)
{
    for (const auto& e : std::filesystem::directory_iterator(demo))
        std::filesystem::copy(e.path(), e.path().filename(),
                              std::filesystem::copy_options::recursive);
}

// Runs the game for `frames` flips (then it shuts down in its normal order).
// Without `pictures` the frames that nobody reads (no screenshot key) are not
// drawn: a test that only watches the race takes seconds instead of minutes.
inline int run(long frames, std::uint32_t seed, std::function<void()> frame,
               double frame_ms = 1000.0 / 60, bool pictures = true)
{
    plat::Options& o = plat::options();
    o.frame_ms = frame_ms;
    o.headless = true;
    o.no_vsync = true;
    o.skip_unseen = !pictures;
    o.frames = frames;
    // The game seeds its random generator again during the start-up, from
    // the seed option when there is one.
    o.seed = seed;
    plat::srand(seed);
    plat::clock_set_virtual(true);
    auto backend = std::make_unique<ObservedBackend>(std::move(frame));
    current_backend() = backend.get();
    plat::set_backend(std::move(backend));
    plat::clock_set_time_limit(frames * o.frame_ms / 1000.0 * 2 + 60);
    char line[1] = {0};
    const int result = WinMain(nullptr, nullptr, line, 1);
    current_backend() = nullptr;
    plat::set_backend(nullptr);
    return result;
}
} // namespace race_run

namespace race_run
{
// Ends the game in its normal order, as its window's close button would.
inline void close_game()
{
    plat::post_message(plat::main_window(), plat::WM_CLOSE, 0, 0);
}
} // namespace race_run

namespace race_run
{
// The test's own driver: full throttle, steering for the middle lane a few
// chunks ahead.
inline void drive_player()
{
    const int p = g_player_object;
    if (p < 0 || !g_player_input_on) return;
    const c_obj_main& m = main_objects[p];
    const c_3dobject& b = _d3d_objects[m.m_object3d];
    const D3DVECTOR t = rceng_get_waypoint_position(rceng_wrap_chunk(m.m_chunk + 3), 1, 1);
    const float a =
        std::atan2(t.z - b.m_position.z, t.x - b.m_position.x) * 2048 / 3.14159265f - 1024;
    const float d = std::remainder(a - b.m_rotation[1], 4096.0f);
    plat::set_key(plat::vk::UP, true);
    plat::set_key(plat::vk::LEFT, d > 30);
    plat::set_key(plat::vk::RIGHT, d < -30);
}
} // namespace race_run
