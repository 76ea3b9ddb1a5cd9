/*
 * Ends the process, shows messages and generates random numbers from one shared state, which
 * starts at 1 until srand() replaces it.
 */
#include "platform/core/process.h"
#include "platform/core/backend.h"

#include <cstdio>
#include <unistd.h>

namespace plat
{
namespace
{
ExitHook& exit_hook()
{
    static ExitHook hook;
    return hook;
}
std::uint32_t g_rand_state = 1;
} // namespace

void set_exit_hook(ExitHook hook)
{
    exit_hook() = std::move(hook);
}

void exit_process(int code)
{
    if (exit_hook()) exit_hook()(code);
    // _exit does not flush stdio buffers, so this is done by hand, after the hook so that its
    // output is included.
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(code);
}

void message_box(const std::string& title, const std::string& text)
{
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    std::fflush(stderr);
    if (Backend* b = backend(); b && b->has_display()) b->message_box(title, text);
}

int rand()
{
    // Unsigned arithmetic wraps at 32 bits by rule. From state 1 the new state is 2745024, and the
    // result is 41.
    g_rand_state = g_rand_state * 214013u + 2531011u;
    return static_cast<int>((g_rand_state >> 16) & 0x7FFFu);
}

void srand(std::uint32_t seed)
{
    g_rand_state = seed;
}
} // namespace plat
