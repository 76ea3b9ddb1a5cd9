// System information from Linux, in the terms the game logs: names, memory,
// processor, and fixed answers where Windows has no counterpart.
#pragma once
#include <cstdint>
#include <string>

namespace plat
{
enum class DriveType
{
    Unavailable,
    Floppy,
    Hdd,
    Network,
    Cdrom,
    Ram,
};

struct SystemInfo
{
    std::string computer_name; // empty when unknown
    std::string user_name;
    std::uint64_t total_physical_memory = 0; // bytes
    std::uint64_t available_physical_memory = 0;
    int memory_load = 0;      // percent in use
    int processor_type = 586; // 386, 486 or 586 as the Windows call names them
    int boot_mode = 0;        // 0 normal
    bool mouse_present = true;
    bool network_present = false;
    bool slow_machine = false;
};

SystemInfo system_info();
// Drive letters A to Z: the root file system is C, the rest is unavailable.
DriveType drive_type(char letter);
} // namespace plat
