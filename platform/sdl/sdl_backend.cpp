#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/core/clock.h"
#include "platform/core/keys.h"
#include "platform/core/msg.h"
#include "platform/core/options.h"
#include "platform/core/pointer.h"
#include "platform/headless/headless.h"

#ifdef PLAT_HAVE_SDL
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace plat
{
namespace
{
// Keys that are not letters or digits, by position on the keyboard.
int vk_from_scancode(SDL_Scancode s)
{
    if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12) return vk::F1 + (s - SDL_SCANCODE_F1);
    if (s >= SDL_SCANCODE_KP_1 && s <= SDL_SCANCODE_KP_9)
        return vk::NUMPAD0 + 1 + (s - SDL_SCANCODE_KP_1);
    switch (s)
    {
    case SDL_SCANCODE_KP_0:
        return vk::NUMPAD0;
    case SDL_SCANCODE_ESCAPE:
        return vk::ESCAPE;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
        return vk::RETURN;
    case SDL_SCANCODE_BACKSPACE:
        return vk::BACK;
    case SDL_SCANCODE_TAB:
        return vk::TAB;
    case SDL_SCANCODE_SPACE:
        return vk::SPACE;
    case SDL_SCANCODE_LEFT:
        return vk::LEFT;
    case SDL_SCANCODE_RIGHT:
        return vk::RIGHT;
    case SDL_SCANCODE_UP:
        return vk::UP;
    case SDL_SCANCODE_DOWN:
        return vk::DOWN;
    case SDL_SCANCODE_INSERT:
        return vk::INSERT;
    case SDL_SCANCODE_DELETE:
        return vk::DEL;
    case SDL_SCANCODE_HOME:
        return vk::HOME;
    case SDL_SCANCODE_END:
        return vk::END;
    case SDL_SCANCODE_PAGEUP:
        return vk::PRIOR;
    case SDL_SCANCODE_PAGEDOWN:
        return vk::NEXT;
    case SDL_SCANCODE_PAUSE:
        return vk::PAUSE;
    case SDL_SCANCODE_CAPSLOCK:
        return vk::CAPITAL;
    case SDL_SCANCODE_NUMLOCKCLEAR:
        return vk::NUMLOCK;
    case SDL_SCANCODE_SCROLLLOCK:
        return vk::SCROLL;
    case SDL_SCANCODE_KP_PLUS:
        return vk::ADD;
    case SDL_SCANCODE_KP_MINUS:
        return vk::SUBTRACT;
    case SDL_SCANCODE_KP_MULTIPLY:
        return vk::MULTIPLY;
    case SDL_SCANCODE_KP_DIVIDE:
        return vk::DIVIDE;
    case SDL_SCANCODE_KP_PERIOD:
        return vk::DECIMAL;
    case SDL_SCANCODE_LSHIFT:
        return vk::LSHIFT;
    case SDL_SCANCODE_RSHIFT:
        return vk::RSHIFT;
    case SDL_SCANCODE_LCTRL:
        return vk::LCONTROL;
    case SDL_SCANCODE_RCTRL:
        return vk::RCONTROL;
    case SDL_SCANCODE_LALT:
        return vk::LMENU;
    case SDL_SCANCODE_RALT:
        return vk::RMENU;
    default:
        return -1;
    }
}

// Letters and digits by the character the layout gives, the rest by scancode.
int vk_from_key(const SDL_Keysym& k)
{
    if (k.sym >= 'a' && k.sym <= 'z') return static_cast<int>(k.sym - 'a' + 'A');
    if (k.sym >= '0' && k.sym <= '9') return static_cast<int>(k.sym);
    return vk_from_scancode(k.scancode);
}
} // namespace

int vk_from_sdl_key(int keycode, int scancode)
{
    SDL_Keysym k{};
    k.sym = keycode;
    k.scancode = static_cast<SDL_Scancode>(scancode);
    return vk_from_key(k);
}

namespace
{

int vk_from_mouse_button(Uint8 b)
{
    switch (b)
    {
    case SDL_BUTTON_LEFT:
        return vk::LBUTTON;
    case SDL_BUTTON_RIGHT:
        return vk::RBUTTON;
    case SDL_BUTTON_MIDDLE:
        return vk::MBUTTON;
    default:
        return -1;
    }
}

class SdlBackend : public Backend
{
  public:
    ~SdlBackend() override
    {
        close_window();
        for (SDL_Joystick*& j : m_sticks)
            if (j) SDL_JoystickClose(j);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_JOYSTICK);
    }
    const char* name() const override { return "sdl"; }
    bool has_display() const override { return true; }
    std::unique_ptr<AudioDevice> open_audio(std::string& error) override
    {
        return make_sdl_audio_device(error);
    }

    void pump_events() override
    {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            handle(e);
    }

    void wait_events(int ms) override
    {
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, ms))
        {
            handle(e);
            pump_events();
        }
    }

    void open_window(const WindowConfig& cfg) override
    {
        if (m_window) return;
        Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE;
        int w = cfg.width, h = cfg.height;
        int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
        SDL_DisplayMode desktop;
        if (!options().windowed)
        {
            // Desktop-sized and borderless as well, so that the window covers
            // the desktop also where no window manager grants full screen.
            flags = SDL_WINDOW_SHOWN | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS;
            if (SDL_GetDesktopDisplayMode(0, &desktop) == 0)
            {
                w = desktop.w;
                h = desktop.h;
                x = y = 0;
            }
        }
        m_window = SDL_CreateWindow(cfg.title.c_str(), x, y, w, h, flags);
        if (!m_window) return;
        Uint32 rflags = options().no_vsync ? 0 : SDL_RENDERER_PRESENTVSYNC;
        m_renderer = SDL_CreateRenderer(m_window, -1, rflags);
        if (!m_renderer) m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE);
        SDL_ShowCursor(SDL_DISABLE);
        // Full screen holds the mouse as an exclusive input device would, so
        // that its movement has no edge; a window leaves it free.
        if (!options().windowed) SDL_SetRelativeMouseMode(SDL_TRUE);
        set_logical_size(cfg.width, cfg.height);
        clear_and_show();
    }

    void show_cursor(bool shown) override { SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE); }

    void set_logical_size(int width, int height) override
    {
        if (!m_renderer || (width == m_w && height == m_h && m_texture)) return;
        m_w = width;
        m_h = height;
        if (m_texture) SDL_DestroyTexture(m_texture);
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        // Letterboxed: the logical screen keeps its aspect on any window size.
        SDL_RenderSetLogicalSize(m_renderer, width, height);
        if (options().windowed && m_window) SDL_SetWindowSize(m_window, width, height);
        m_has_frame = false;
        m_texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888,
                                      SDL_TEXTUREACCESS_STREAMING, width, height);
    }

    void minimise_window() override
    {
        if (m_window) SDL_MinimizeWindow(m_window);
    }

    void close_window() override
    {
        if (m_texture) SDL_DestroyTexture(m_texture);
        if (m_renderer) SDL_DestroyRenderer(m_renderer);
        if (m_window) SDL_DestroyWindow(m_window);
        m_texture = nullptr;
        m_has_frame = false;
        m_renderer = nullptr;
        m_window = nullptr;
    }

    void present(const FrameView& frame) override
    {
        if (!m_renderer) return;
        if (frame.width != m_w || frame.height != m_h) set_logical_size(frame.width, frame.height);
        if (!m_texture) return;
        // Converted straight into the texture's memory: one pass over the
        // frame and no frame-sized buffer made for it every flip.
        if (frame.pixels) show_frame_texels(frame);
        m_has_frame = true;
        show_texture();
    }

    // A DirectDraw flip waited for the vertical blank: the renderer's vsync
    // does that where it holds; a limiter keeps 60 Hz where it does not.
    void wait_vblank() override
    {
        using clk = std::chrono::steady_clock;
        const auto period = std::chrono::microseconds(16667);
        auto now = clk::now();
        if (m_next_vblank > now) std::this_thread::sleep_until(m_next_vblank);
        m_next_vblank = std::max(m_next_vblank + period, now);
    }

    void message_box(const std::string& title, const std::string& text) override
    {
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr);
    }

    // Axes -32768..32767 become 0..65535 as the multimedia joystick reports them.
    int joystick_position(int index, JoystickState& out) override
    {
        SDL_Joystick* j = stick(index);
        if (!j) return JOYERR_UNPLUGGED;
        out.x = static_cast<std::uint32_t>(SDL_JoystickGetAxis(j, 0) + 32768);
        out.y = static_cast<std::uint32_t>(SDL_JoystickGetAxis(j, 1) + 32768);
        out.buttons = 0;
        const int n = std::min(SDL_JoystickNumButtons(j), 32);
        for (int b = 0; b < n; ++b)
            if (SDL_JoystickGetButton(j, b)) out.buttons |= 1u << b;
        return JOYERR_NOERROR;
    }

    int joystick_caps(int index, JoystickCaps& out) override
    {
        SDL_Joystick* j = stick(index);
        if (!j) return JOYERR_UNPLUGGED;
        out = JoystickCaps{};
        out.buttons = SDL_JoystickNumButtons(j);
        return JOYERR_NOERROR;
    }

  private:
    SDL_Joystick* stick(int index)
    {
        if (index < 0 || index >= JOYSTICK_COUNT) return nullptr;
        refresh_sticks();
        return m_sticks[index];
    }

    // A joystick number stays with its device, as a multimedia joystick's
    // did: a stick that is pulled out reads as unplugged, and one that comes
    // takes the first free number. SDL's device indices move up when a
    // device goes, so a number that took the device at its old index would
    // read another stick (both numbers the same one), and a stick plugged
    // in again would have no number left.
    void refresh_sticks()
    {
        for (SDL_Joystick*& j : m_sticks)
            if (j && !SDL_JoystickGetAttached(j))
            {
                SDL_JoystickClose(j);
                j = nullptr;
            }
        const int count = SDL_NumJoysticks();
        int device = 0;
        for (SDL_Joystick*& j : m_sticks)
            for (; !j && device < count; ++device)
                if (!holds(SDL_JoystickGetDeviceInstanceID(device))) j = SDL_JoystickOpen(device);
    }

    bool holds(SDL_JoystickID id) const
    {
        for (SDL_Joystick* j : m_sticks)
            if (j && SDL_JoystickInstanceID(j) == id) return true;
        return false;
    }

    void show_frame_texels(const FrameView& frame)
    {
        void* texels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(m_texture, nullptr, &texels, &pitch) != 0) return;
        convert_frame_into(frame, static_cast<std::uint32_t*>(texels), pitch);
        SDL_UnlockTexture(m_texture);
    }

    void show_texture()
    {
        SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
        SDL_RenderClear(m_renderer);
        SDL_RenderCopy(m_renderer, m_texture, nullptr, nullptr);
        SDL_RenderPresent(m_renderer);
    }

    void clear_and_show()
    {
        SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
        SDL_RenderClear(m_renderer);
        SDL_RenderPresent(m_renderer);
    }

    void handle(const SDL_Event& e)
    {
        switch (e.type)
        {
        case SDL_QUIT:
            close_request();
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE)
                close_request();
            else if (e.window.event == SDL_WINDOWEVENT_EXPOSED)
            {
                // The last frame again, as a window repaints itself: a
                // program that no longer flips (a movie at its end) keeps
                // its picture when the window is uncovered.
                if (m_has_frame && m_renderer && m_texture) show_texture();
            }
            else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
                post_message(main_window(), WM_ACTIVATEAPP, 1, 0);
            else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
            {
                release_all_keys();
                set_mouse_input_lost();
                post_message(main_window(), WM_ACTIVATEAPP, 0, 0);
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            set_key(vk_from_key(e.key.keysym), e.type == SDL_KEYDOWN);
            break;
        case SDL_MOUSEMOTION:
            // With a logical size set, SDL gives x and y in logical pixels.
            add_mouse_motion(e.motion.xrel, e.motion.yrel, 0);
            set_cursor_position(std::clamp(e.motion.x, 0, std::max(m_w - 1, 0)),
                                std::clamp(e.motion.y, 0, std::max(m_h - 1, 0)));
            break;
        case SDL_MOUSEWHEEL:
            add_mouse_motion(0, 0, 120 * e.wheel.y); // one notch is 120, as on Windows
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            set_key(vk_from_mouse_button(e.button.button), e.type == SDL_MOUSEBUTTONDOWN);
            break;
        default:
            break;
        }
    }

    void close_request()
    {
        if (m_close_sent) return;
        m_close_sent = true;
        if (main_window())
            post_message(main_window(), WM_CLOSE, 0, 0);
        else
            post_quit_message(0);
    }

    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_texture = nullptr;
    int m_w = 0, m_h = 0;
    bool m_has_frame = false; // the texture holds a presented frame
    bool m_close_sent = false;
    SDL_Joystick* m_sticks[JOYSTICK_COUNT] = {};
    std::chrono::steady_clock::time_point m_next_vblank{};
};
} // namespace

std::unique_ptr<Backend> make_sdl_backend(std::string& error)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    {
        error = SDL_GetError();
        return nullptr;
    }
    // The multimedia joystick reads its device whatever window has the
    // keyboard; SDL by default drops stick movement while none of ours has
    // it, which a desktop that sends no focus event (the game runs active
    // without one) would make for the whole run.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // Without joystick support the game runs with its sticks unplugged.
    SDL_InitSubSystem(SDL_INIT_JOYSTICK);
    return std::make_unique<SdlBackend>();
}
} // namespace plat

#else

namespace plat
{
std::unique_ptr<Backend> make_sdl_backend(std::string& error)
{
    error = "built without SDL2";
    return nullptr;
}

int vk_from_sdl_key(int, int)
{
    return -1;
}
} // namespace plat
#endif
