// Program start-up of the platform layer: options, backend, clock, signals,
// then the program's own entry point.
#pragma once
#include "platform/core/backend.h"

#include <functional>
#include <memory>
#include <string>

namespace plat
{
// Makes the display backend, or returns null with the reason in `error`.
using DisplayBackendFactory = std::function<std::unique_ptr<Backend>(std::string& error)>;

// Parses and strips the platform options, sets up the backend (headless, or
// the display backend from `display`), then calls `entry` with what is left
// of the command line. Returns the entry's result (or 0/2 for --help and
// malformed options).
int run_program(int argc, char** argv, const char* usage,
                const std::function<int(int argc, char** argv)>& entry,
                const DisplayBackendFactory& display);

// Sets up the headless backend and virtual clock as `--headless` would (tests).
// A malformed script ends the process with code 2 and a message naming
// `script_name`. With `keep_frames` the shown frames are copied for
// headless_last_frame (tests read them); a program run headless keeps none.
void start_headless(const std::string& script_text = "", const std::string& script_name = "",
                    bool keep_frames = true);
} // namespace plat
