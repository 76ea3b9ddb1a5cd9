#include "libraries/dxdraw/msg.h"
#include "libraries/dxdraw/initlib.h"
#include "libraries/dxdraw/mouse.h"
#include "platform/core/pointer.h"
#include "platform/core/files.h"
#include "platform/core/process.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Constant-initialised, so tables constructed during static initialisation
// can log before main runs.
constinit int app_active = 0;
namespace
{
constinit int g_log_target = 0;
constinit int g_log_enabled = 0;
constexpr const char* k_msg_source = "libraries/dxdraw/msg.cpp";
} // namespace

void set_log_output(int target, int enabled)
{
    g_log_target = target;
    g_log_enabled = enabled;
}

void log_printf(const char* format, ...)
{
    if (g_log_enabled != 1 || (g_log_target != 0 && g_log_target != 1)) return;
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (g_log_target == 1)
    {
        std::fputs(text, stderr);
        return;
    }
    // Opened and closed for every line, so each line is on disk when the
    // next statement runs, also when the process dies right after.
    plat::append_to_file("debug.txt", text, std::strlen(text));
}

void fatal_error(const char* format, ...)
{
    char text[400];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    set_log_output(0, 1);
    log_printf("[%d] %s\n", 0, text);
    plat::minimise_window(xvga_hwnd);
    while (flush_win_msgs() == 1)
    {
    }
    plat::message_box("Fout", text);
    plat::exit_process(1);
}

namespace
{
// Dispatches every pending message; 1 when a WM_QUIT was taken (messages
// behind it stay queued).
int pump_messages()
{
    plat::Msg m;
    while (plat::peek_message(m, true))
    {
        if (m.message == plat::WM_QUIT) return 1;
        plat::translate_message(m);
        plat::dispatch_message(m);
    }
    return 0;
}
} // namespace

int handle_win_msg()
{
    return pump_messages();
}

// A pump of its own for the failure paths.
int flush_win_msgs()
{
    return pump_messages();
}

int handle_one_win_msg()
{
    plat::Msg m;
    if (!plat::peek_message(m, true))
    {
        handle_mouse();
        return 0;
    }
    if (m.message == plat::WM_QUIT) std::exit(0);
    plat::translate_message(m);
    plat::dispatch_message(m);
    return 0;
}

plat::LRESULT xvga_window_proc(plat::HWND hwnd, std::uint32_t message, plat::WPARAM wparam,
                               plat::LPARAM lparam)
{
    switch (message)
    {
    case plat::WM_DESTROY:
        log_printf(" %s(%d) : DESTROY MESSAGE\n", k_msg_source, 402);
        plat::post_quit_message(0);
        return plat::def_window_proc(hwnd, message, wparam, lparam);
    case plat::WM_ACTIVATEAPP:
        app_active = static_cast<int>(wparam & 0xFFFF);
        return 0;
    case plat::WM_PAINT:
        return 0; // nothing is drawn; the update region counts as validated
    case plat::WM_ERASEBKGND:
        return 1;
    case plat::WM_SETCURSOR:
        plat::set_cursor_shown(false); // the program shows no cursor over its window
        return 1;
    case plat::WM_QUIT:
        log_printf(" %s(%d) : QUIT MESSAGE\n", k_msg_source, 406);
        return plat::def_window_proc(hwnd, message, wparam, lparam);
    default:
        return plat::def_window_proc(hwnd, message, wparam, lparam);
    }
}

void xvga_debug_hook(...) {}
