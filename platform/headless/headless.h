// The headless backend: no window, the virtual clock, input from a script.
#pragma once
#include "platform/core/backend.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat
{
struct ScriptEvent
{
    double time_ms;
    int vk;
    bool down;
};

// The latest time a script line may give: the tick count wraps after it.
constexpr double k_script_max_ms = 4294967295.0;

// Parses a script ("TIME_MS down|up KEY" per line, '#' comments; TIME_MS
// digits with an optional fraction, at most k_script_max_ms). Returns false
// with `error` naming the script (when `name` is given), the line number and
// quoting the line.
bool parse_input_script(const std::string& text, std::vector<ScriptEvent>& out, std::string& error,
                        const std::string& name = "");

// The last presented frame, converted to 0x00RRGGBB, row after row.
struct CapturedFrame
{
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

class HeadlessBackend : public Backend
{
  public:
    // keep_frames: each shown frame is copied for last_frame(). A game run
    // headless has nobody in its process to read its frames (its screenshots
    // are written from the back screen), so it keeps none.
    explicit HeadlessBackend(std::vector<ScriptEvent> script = {}, bool keep_frames = true);
    const char* name() const override { return "headless"; }
    bool has_display() const override { return false; }
    void pump_events() override;
    void wait_events(int ms) override;
    void open_window(const WindowConfig& cfg) override;
    void set_logical_size(int width, int height) override;
    void minimise_window() override {}
    void close_window() override {}
    void present(const FrameView& frame) override;
    void wait_vblank() override;
    void message_box(const std::string&, const std::string&) override {}
    bool picture_wanted() const override { return m_picture_wanted; }

    // Converted when asked for: a flip only copies the frame's bytes. With
    // --skip-unseen only the frames drawn for a screenshot are copied; without
    // keep_frames none is, and this stays the blank screen.
    const CapturedFrame& last_frame() const;

  private:
    bool picture_may_be_read() const;

    std::vector<ScriptEvent> m_script;
    size_t m_next = 0;
    bool m_keep_frames;
    FrameView m_view; // the last frame, pointing into m_bytes
    std::vector<std::uint8_t> m_bytes;
    std::vector<std::uint32_t> m_palette;
    mutable CapturedFrame m_last;
    mutable bool m_converted = true;
    bool m_picture_wanted = true; // for the frame being drawn
    bool m_flipped = false;       // a flip is being presented
};

std::unique_ptr<Backend> make_headless_backend(std::vector<ScriptEvent> script = {},
                                               bool keep_frames = true);
// The last frame of the current backend when it is the headless one, else null.
const CapturedFrame* headless_last_frame();
// Converts any frame to 0x00RRGGBB pixels.
CapturedFrame convert_frame(const FrameView& frame);
// The same into memory of the caller's (rows `out_pitch` bytes apart), such as
// a locked texture: the frame is converted where it is shown.
void convert_frame_into(const FrameView& frame, std::uint32_t* out, int out_pitch);
} // namespace plat
