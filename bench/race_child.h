// A whole race of the demo timed frame by frame, as `rara --headless` runs
// it, in a child process of its own (the game runs once per process) and a
// folder of its own. A frame's time is the CPU time the process spends on
// one pass of the game's main loop (the machine is shared, so wall time
// would count the other programs too).
#pragma once
#include "game/gm_settings.h"
#include "game/winmain.h"
#include "tests/common/stale_dirs.h"
#include "tests/game/race_run.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace race_child
{
constexpr int k_warm_up_frames = 60; // after the start lights: the field gets going

inline double cpu_ms()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// Races in the current directory (the demo copied there) with the test's
// driver at the wheel and returns the times of `frames` racing frames.
inline std::vector<double> timed_race(std::size_t frames, bool pictures)
{
    std::vector<double> times;
    long racing = 0;
    double last = 0;
    race_run::run(
        200000, 1,
        [&]
        {
            // The shut-down flips the cleared screen after the objects are gone.
            if (!g_game_running || g_game_state != GS_RACING || main_objects.m_state != 1 ||
                times.size() == frames)
                return;
            race_run::drive_player();
            const double now = cpu_ms();
            if (++racing > k_warm_up_frames) times.push_back(now - last);
            last = now;
            if (times.size() == frames) race_run::close_game();
        },
        1000.0 / 60, pictures);
    return times;
}

// Runs `race` in a child process, in a new folder named after `prefix`, and
// returns the frame times it hands back (at most `most`).
inline std::vector<double> in_child(const std::string& prefix, std::size_t most,
                                    const std::function<std::vector<double>()>& race)
{
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0)
    {
        close(fds[0]);
        // A race that ends in a fatal error leaves its folder behind; the
        // next run clears those whose process is gone.
        remove_stale_test_dirs(prefix);
        std::string dir = (std::filesystem::temp_directory_path() /
                           (prefix + std::to_string(getpid()) + "_XXXXXX"))
                              .string();
        if (!mkdtemp(dir.data()) || chdir(dir.c_str()) != 0) _exit(1);
        const std::vector<double> times = race();
        const auto bytes = static_cast<ssize_t>(times.size() * sizeof(double));
        const bool sent = write(fds[1], times.data(), static_cast<size_t>(bytes)) == bytes;
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        _exit(sent ? 0 : 1);
    }
    close(fds[1]);
    std::vector<double> times(most);
    size_t got = 0;
    while (got < times.size() * sizeof(double))
    {
        const ssize_t n = read(fds[0], reinterpret_cast<char*>(times.data()) + got,
                               times.size() * sizeof(double) - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    times.resize(got / sizeof(double));
    return times;
}
} // namespace race_child
