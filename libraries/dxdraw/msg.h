// Log, fatal error and window messages: the bottom of the game program.
#pragma once
#include "platform/core/msg.h"

#include <cstdint>

// 1 while the application is the active one (written by the window procedure).
extern int app_active;

// target 0: "debug.txt" in the current directory; 1: the debugger output
// (stderr here). Lines are written only while `enabled` is exactly 1.
void set_log_output(int target, int enabled);
void log_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Logs "[0] text", minimises the window, shows the text in a box titled
// "Fout" and ends the process with exit code 1, releasing and saving nothing.
[[noreturn]] void fatal_error(const char* format, ...) __attribute__((format(printf, 1, 2)));

int handle_win_msg();     // 1 when a WM_QUIT was taken, else 0
int flush_win_msgs();     // the same pump, for the failure paths
int handle_one_win_msg(); // at most one message; WM_QUIT ends the process (code 0)
plat::LRESULT xvga_window_proc(plat::HWND hwnd, std::uint32_t message, plat::WPARAM wparam,
                               plat::LPARAM lparam);
void xvga_debug_hook(...);

// The base name of a source path, for the "file(line)" prefix of messages.
constexpr const char* src_base_name(const char* path)
{
    const char* base = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') base = p + 1;
    return base;
}
#define SRC_FILE (src_base_name(__FILE__))
