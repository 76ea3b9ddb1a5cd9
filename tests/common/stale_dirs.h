// Clearing away the test folders that no running test owns.
#pragma once
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

// Test folders in the temporary directory are named `prefix` + the pid of
// the test process + the rest. A death test's child, or a crashed run, never
// removes its folder: those of processes that are gone are removed here.
inline void remove_stale_test_dirs(const std::string& prefix)
{
    std::error_code ec;
    for (const auto& e :
         std::filesystem::directory_iterator(std::filesystem::temp_directory_path(), ec))
    {
        const std::string name = e.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
        if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            std::filesystem::remove_all(e.path(), ec);
    }
}
