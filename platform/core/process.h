// Process services of the platform layer: the exit path, the message box and
// the classic random generator.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace plat
{
// Ends the process with `code`. Runs the exit hook first (tests install one to
// catch an exit); without a hook, or when the hook returns, the process ends
// at once without running static destructors, as ExitProcess did.
[[noreturn]] void exit_process(int code);
using ExitHook = std::function<void(int code)>;
void set_exit_hook(ExitHook hook);

// Shows a modal message: always on stderr, and in a box where a display exists.
void message_box(const std::string& title, const std::string& text);

// The run-time library generator of the original: seed * 214013 + 2531011,
// result bits 16..30, range 0..32767.
constexpr int RAND_MAX_VALUE = 32767;
int rand();
void srand(std::uint32_t seed);
} // namespace plat
