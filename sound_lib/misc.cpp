#include "sound_lib/misc.h"
#include "libraries/dxdraw/initlib.h"
#include "platform/core/msg.h"
#include "platform/core/process.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace
{
constexpr int k_text_size = 256;
bool g_exiting = false;
} // namespace

void AssertionFailure(const char* text)
{
    set_log_output(0, 1);
    log_printf("%s\n", text);
    // The normal exit runs the destructors, which may assert again: that one
    // only leaves, it does not start the exit a second time.
    if (g_exiting) plat::exit_process(1);
    g_exiting = true;
    plat::minimise_window(xvga_hwnd);
    while (flush_win_msgs() == 1)
    {
    }
    plat::message_box("Assertion failure", text);
    exit_xvga_lib();
    // A failed check is a failure: the exit code says so.
    std::exit(1);
}

void AssertMsg(int condition, const char* format, ...)
{
    if (condition) return;
    char text[k_text_size];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    AssertionFailure(text);
}

void CheckRange(int value, int low, int high, const char* file, int line)
{
    if (value >= low && value <= high) return;
    char text[k_text_size];
    std::snprintf(text, sizeof text,
                  "Value out of range in \nFile: %s\nLine %d.\n Value:%d, Range: (%d - %d)", file,
                  line, value, low, high);
    AssertionFailure(text);
}

void ClipValue(int* value, int low, int high)
{
    AssertMsg(value != nullptr, "%s (%d) NULL pointer passed to ClipValue!", SRC_FILE, __LINE__);
    if (*value < low) *value = low;
    if (*value > high) *value = high;
}
