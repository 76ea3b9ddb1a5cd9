#include "platform/core/msg.h"
#include "platform/core/backend.h"
#include "platform/core/clock.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <deque>
#include <sys/time.h>
#include <unistd.h>

namespace plat
{
namespace
{
std::deque<Msg> g_queue;
WindowProc g_proc = nullptr;
HWND g_window = 0;
std::atomic<int> g_signal{0};
std::atomic<int> g_last_signal{0};
std::atomic<int> g_signal_count{0};
std::atomic<bool> g_close_in_order{false};
std::atomic<int> g_holds{0};
std::atomic<bool> g_deadline_armed{false};
std::atomic<bool> g_deadline_passed{false};

[[noreturn]] void end_at_once(int sig)
{
    _exit(128 + sig);
}

void arm_deadline()
{
    itimerval t{};
    t.it_value.tv_sec = k_signal_close_ms / 1000;
    t.it_value.tv_usec = (k_signal_close_ms % 1000) * 1000;
    ::setitimer(ITIMER_REAL, &t, nullptr);
}

// Does what the signals caught so far ask for, unless a write that must not
// be cut off is running: then its end does it. While the game's main loop
// runs, the first signal asks the window to close, so that the game shuts
// down in its normal order and writes its results, and a deadline ends the
// process should that not be done in time. Before that (the start-up, whose
// loaders may be anywhere) and at a second signal the process ends at once:
// nothing of a race is there to save. Runs in signal handlers too.
void settle_signals()
{
    if (g_holds.load() > 0) return;
    const int count = g_signal_count.load();
    if (count == 0 && !g_deadline_passed.load()) return;
    const int sig = count == 0 ? SIGALRM : g_last_signal.load();
    if (count >= 2 || !g_close_in_order.load() || g_deadline_passed.load()) end_at_once(sig);
    if (g_deadline_armed.exchange(true)) return;
    g_signal.store(sig);
    arm_deadline();
}

// The normal shut-down had its time: whatever holds it up (a loop that waits
// for a key, a slow device), the process ends.
void on_deadline(int)
{
    const int saved = errno;
    g_deadline_passed.store(true);
    settle_signals();
    errno = saved;
}

void on_signal(int sig)
{
    const int saved = errno;
    g_last_signal.store(sig);
    g_signal_count.fetch_add(1);
    settle_signals();
    errno = saved;
}

void pump()
{
    if (Backend* b = backend()) b->pump_events();
    deliver_pending_signals();
}
} // namespace

HWND create_window(const char* title, WindowProc proc, int width, int height)
{
    g_proc = proc;
    g_window = 1;
    if (Backend* b = backend()) b->open_window(WindowConfig{title ? title : "", width, height});
    post_message(g_window, WM_ACTIVATEAPP, 1, 0);
    return g_window;
}

void destroy_window(HWND hwnd)
{
    if (hwnd == 0 || hwnd != g_window) return;
    send_message(hwnd, WM_DESTROY, 0, 0);
    if (Backend* b = backend()) b->close_window();
    g_window = 0;
}

void minimise_window(HWND hwnd)
{
    if (hwnd == 0 || hwnd != g_window) return;
    if (Backend* b = backend()) b->minimise_window();
}

HWND main_window()
{
    return g_window;
}

bool window_has_update_region(HWND)
{
    return false;
}

void post_message(HWND hwnd, std::uint32_t message, WPARAM wparam, LPARAM lparam)
{
    g_queue.push_back(Msg{hwnd, message, wparam, lparam});
}

void post_quit_message(int exit_code)
{
    g_queue.push_back(Msg{0, WM_QUIT, static_cast<WPARAM>(exit_code), 0});
}

bool peek_message(Msg& out, bool remove)
{
    pump();
    if (g_queue.empty()) return false;
    out = g_queue.front();
    if (remove) g_queue.pop_front();
    return true;
}

void translate_message(const Msg&) {}

LRESULT send_message(HWND hwnd, std::uint32_t message, WPARAM wparam, LPARAM lparam)
{
    if (hwnd == 0 || hwnd != g_window) return 0;
    if (g_proc) return g_proc(hwnd, message, wparam, lparam);
    return def_window_proc(hwnd, message, wparam, lparam);
}

LRESULT dispatch_message(const Msg& m)
{
    if (m.hwnd == 0) return 0;
    return send_message(m.hwnd, m.message, m.wparam, m.lparam);
}

void wait_message()
{
    pump();
    if (!g_queue.empty()) return;
    if (Backend* b = backend())
        b->wait_events(50);
    else
        sleep_ms(10);
    pump();
}

LRESULT def_window_proc(HWND hwnd, std::uint32_t message, WPARAM, LPARAM)
{
    if (message == WM_CLOSE) destroy_window(hwnd);
    return 0;
}

void clear_message_queue()
{
    g_queue.clear();
}

void install_signal_handlers()
{
    std::signal(SIGALRM, on_deadline);
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
}

void set_signals_close_in_order(bool on)
{
    g_close_in_order.store(on);
}

SignalHold::SignalHold()
{
    g_holds.fetch_add(1);
}

SignalHold::~SignalHold()
{
    // After the count: a signal that came in between is settled either by
    // its handler or here.
    g_holds.fetch_sub(1);
    settle_signals();
}

void deliver_pending_signals()
{
    if (g_signal.exchange(0) != 0)
    {
        if (g_window)
            post_message(g_window, WM_CLOSE, 0, 0);
        else
            post_quit_message(0);
    }
}
} // namespace plat
