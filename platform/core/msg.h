// The window and its message queue, shaped like the Windows calls the game
// makes: post, peek with remove, dispatch to the window procedure, wait, quit.
#pragma once
#include <cstdint>

namespace plat
{
using HWND = std::uintptr_t; // 0 = no window
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

// Published message numbers.
constexpr std::uint32_t WM_NULL = 0x0000;
constexpr std::uint32_t WM_CREATE = 0x0001;
constexpr std::uint32_t WM_DESTROY = 0x0002;
constexpr std::uint32_t WM_ACTIVATE = 0x0006;
constexpr std::uint32_t WM_SETFOCUS = 0x0007;
constexpr std::uint32_t WM_KILLFOCUS = 0x0008;
constexpr std::uint32_t WM_PAINT = 0x000F;
constexpr std::uint32_t WM_CLOSE = 0x0010;
constexpr std::uint32_t WM_QUIT = 0x0012;
constexpr std::uint32_t WM_ERASEBKGND = 0x0014;
constexpr std::uint32_t WM_ACTIVATEAPP = 0x001C;
constexpr std::uint32_t WM_SETCURSOR = 0x0020;
constexpr std::uint32_t WM_KEYDOWN = 0x0100;
constexpr std::uint32_t WM_KEYUP = 0x0101;
constexpr std::uint32_t WM_USER = 0x0400;

struct Msg
{
    HWND hwnd = 0;
    std::uint32_t message = WM_NULL;
    WPARAM wparam = 0;
    LPARAM lparam = 0;
};

using WindowProc = LRESULT (*)(HWND, std::uint32_t, WPARAM, LPARAM);

// Creates the one window (shown at once) and queues WM_ACTIVATEAPP(1), because
// some drivers never send a focus event. Returns its handle.
HWND create_window(const char* title, WindowProc proc, int width, int height);
void destroy_window(HWND hwnd);
void minimise_window(HWND hwnd);
HWND main_window();
bool window_has_update_region(HWND hwnd);

void post_message(HWND hwnd, std::uint32_t message, WPARAM wparam, LPARAM lparam);
void post_quit_message(int exit_code);
// Takes the next message (pumping the backend first); false when none.
bool peek_message(Msg& out, bool remove);
void translate_message(const Msg& m);
LRESULT dispatch_message(const Msg& m);
LRESULT send_message(HWND hwnd, std::uint32_t message, WPARAM wparam, LPARAM lparam);
// Blocks until a message is queued (headless: lets a little virtual time pass).
void wait_message();
// The default handling: WM_CLOSE destroys the window.
LRESULT def_window_proc(HWND hwnd, std::uint32_t message, WPARAM wparam, LPARAM lparam);
void clear_message_queue(); // tests

// SIGINT and SIGTERM end the process promptly. While set_signals_close_in_order
// is on, the first one becomes WM_CLOSE at the next pump, so that the game
// shuts down in its normal order and writes its results; should the process
// still run k_signal_close_ms later, it ends then. Otherwise, and at a second
// signal, the process ends at once with exit code 128 + the signal.
constexpr int k_signal_close_ms = 900;
void install_signal_handlers();
// On while the normal shut-down can still run (the game's main loop).
void set_signals_close_in_order(bool on);
// While one lives, a caught signal and the deadline wait: a write that must
// not be cut off (a settings file, the race's results) finishes, and what
// the signal asks for is done at its end.
class SignalHold
{
  public:
    SignalHold();
    ~SignalHold();
    SignalHold(const SignalHold&) = delete;
    SignalHold& operator=(const SignalHold&) = delete;
};
// Called by the pumps: turns a caught signal into WM_CLOSE.
void deliver_pending_signals();
} // namespace plat
