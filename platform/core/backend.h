// The backend interface: what differs between a real desktop (SDL) and the
// headless runs of tests and benchmarks. Everything above it is shared.
#pragma once
#include "platform/core/joystick.h"

#include <cstdint>
#include <memory>
#include <string>

namespace plat
{
class AudioDevice;

// A finished frame handed to the backend to show. 8-bit frames are expanded
// through `palette` (256 entries 0x00RRGGBB).
enum class PixelLayout
{
    Indexed8,
    RGB565,
    RGB555,
    RGB888,   // 3 bytes a pixel, blue first in memory
    XRGB8888, // 4 bytes a pixel, blue first in memory
};

struct FrameView
{
    const void* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0; // bytes per row
    PixelLayout layout = PixelLayout::RGB565;
    const std::uint32_t* palette = nullptr;
};

struct WindowConfig
{
    std::string title;
    int width = 640; // the logical screen size
    int height = 480;
};

class Backend
{
  public:
    virtual ~Backend() = default;
    virtual const char* name() const = 0;
    virtual bool has_display() const = 0;
    // The sound output device; null with the reason in `error` when there is
    // none. The default is the headless device, which mixes at each flip.
    virtual std::unique_ptr<AudioDevice> open_audio(std::string& error);
    // Moves pending input into the key table and the message queue.
    virtual void pump_events() = 0;
    // Blocks until an event may be there, at most `ms` milliseconds.
    virtual void wait_events(int ms) = 0;
    virtual void open_window(const WindowConfig& cfg) = 0;
    virtual void set_logical_size(int width, int height) = 0;
    virtual void minimise_window() = 0;
    virtual void close_window() = 0;
    virtual void present(const FrameView& frame) = 0;
    // Paces a flip to the emulated 60 Hz vertical blank.
    virtual void wait_vblank() = 0;
    virtual void message_box(const std::string& title, const std::string& text) = 0;
    // Joysticks 0 and 1 (platform/core/joystick.h); by default none is there.
    virtual int joystick_position(int, JoystickState&) { return JOYERR_UNPLUGGED; }
    virtual int joystick_caps(int, JoystickCaps&) { return MMSYSERR_NODRIVER; }
    // The system's mouse cursor over the window; a backend without one ignores it.
    virtual void show_cursor(bool) {}
    // False while the frame being drawn will be neither shown nor read, so
    // its 3D drawing may be left out (headless with --skip-unseen).
    virtual bool picture_wanted() const { return true; }
};

Backend* backend();
void set_backend(std::unique_ptr<Backend> b);

// Flip bookkeeping shared by both backends: pacing, the --frames limit, and
// presentation. Called by the display layer for every flip.
void present_frame(const FrameView& frame);
std::uint64_t flip_count();
// The current backend's picture_wanted (true without a backend).
bool picture_wanted();
} // namespace plat
