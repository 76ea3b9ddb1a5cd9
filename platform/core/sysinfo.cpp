#include "platform/core/sysinfo.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat
{
namespace
{
// A value of /proc/meminfo in bytes, 0 when missing.
std::uint64_t meminfo(const std::string& key)
{
    std::ifstream in("/proc/meminfo");
    std::string line;
    while (std::getline(in, line))
    {
        if (line.compare(0, key.size() + 1, key + ":") != 0) continue;
        std::istringstream words(line.substr(key.size() + 1));
        std::uint64_t kb = 0;
        words >> kb;
        return kb * 1024;
    }
    return 0;
}

std::string user_name()
{
    if (const passwd* pw = getpwuid(geteuid()))
        if (pw->pw_name) return pw->pw_name;
    if (const char* u = std::getenv("USER")) return u;
    return "";
}
} // namespace

SystemInfo system_info()
{
    SystemInfo s;
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0) s.computer_name = host;
    s.user_name = user_name();
    s.total_physical_memory = meminfo("MemTotal");
    s.available_physical_memory = meminfo("MemAvailable");
    if (s.available_physical_memory == 0) s.available_physical_memory = meminfo("MemFree");
    if (s.total_physical_memory > 0)
        s.memory_load =
            static_cast<int>(100 - s.available_physical_memory * 100 / s.total_physical_memory);
    // Every processor this runs on is at least what Windows calls a 586.
    s.processor_type = 586;
    struct stat st;
    s.network_present = stat("/sys/class/net", &st) == 0;
    return s;
}

DriveType drive_type(char letter)
{
    return (letter == 'C' || letter == 'c') ? DriveType::Hdd : DriveType::Unavailable;
}
} // namespace plat
