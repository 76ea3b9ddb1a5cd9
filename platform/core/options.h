// The platform options, parsed before the game's own entry point and removed
// from the command line the game sees. Each reads also from RARA_<NAME>.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace plat
{
struct Options
{
    bool headless = false;
    bool windowed = false;
    bool no_vsync = false;
    // Headless: frames whose picture nobody reads skip the 3D drawing and the
    // frame copy (tests and benchmarks); the game itself runs the same.
    bool skip_unseen = false;
    long frames = -1; // post WM_CLOSE after this many flips; -1 never
    double frame_ms = 1000.0 / 60.0;
    std::string input_file; // scripted input (headless)
    std::string audio_out;  // WAV file of the mixed sound
    std::optional<std::uint32_t> seed;
    double time_limit_s = -1; // headless only; -1 = the default
    long raster_threads = 0;  // software 3D device threads; 0 = the default
    bool help = false;
};

Options& options();

// Parses and strips the platform options from argv (argc is updated).
// Returns false with a message in `error` on a malformed option.
bool parse_options(int& argc, char** argv, std::string& error);
std::string options_help();
// The effective headless time limit: the option, else twice the time of
// --frames, else 600 seconds.
double effective_time_limit();
} // namespace plat
