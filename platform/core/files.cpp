#include "platform/core/files.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat
{
namespace
{
bool exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// The entry of `dir` that matches `component` without regard to case; empty
// when there is none.
std::string find_nocase(const std::string& dir, std::string_view component)
{
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return {};
    std::string best;
    while (const dirent* e = ::readdir(d))
    {
        if (!equal_nocase(e->d_name, component)) continue;
        if (best.empty() || std::strcmp(e->d_name, best.c_str()) < 0) best = e->d_name;
    }
    ::closedir(d);
    return best;
}
} // namespace

std::string resolve_path(std::string_view name)
{
    std::string spelled(name);
    for (char& c : spelled)
        if (c == '\\') c = '/';
    if (spelled.empty() || exists(spelled)) return spelled;

    // Walk the components; once one is missing, the rest keep their spelling.
    std::string out;
    std::size_t pos = 0;
    if (spelled[0] == '/')
    {
        out = "/";
        pos = 1;
    }
    bool matching = true;
    while (pos <= spelled.size())
    {
        std::size_t slash = spelled.find('/', pos);
        if (slash == std::string::npos) slash = spelled.size();
        std::string_view comp(spelled.data() + pos, slash - pos);
        bool last = slash == spelled.size();
        if (!comp.empty())
        {
            std::string next = out + std::string(comp);
            if (matching && comp != "." && comp != ".." && !exists(next))
            {
                std::string found = find_nocase(out, comp);
                if (found.empty())
                    matching = false;
                else
                    next = out + found;
            }
            out = next;
            if (!last) out += '/';
        }
        pos = slash + 1;
    }
    return out;
}

std::FILE* open_file(const char* name, const char* mode)
{
    if (!name || !mode) return nullptr;
    return std::fopen(resolve_path(name).c_str(), mode);
}

bool append_to_file(const char* name, const char* text, std::size_t size)
{
    if (!name || (!text && size > 0)) return false;
    // A name that exists as spelled is what the resolver gives back, so it is
    // tried first without the resolver's look-ups.
    int fd = std::strchr(name, '\\') ? -1 : ::open(name, O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
        fd = ::open(resolve_path(name).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = true;
    while (size > 0)
    {
        const ssize_t n = ::write(fd, text, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
        {
            ok = false;
            break;
        }
        text += n;
        size -= static_cast<std::size_t>(n);
    }
    return ::close(fd) == 0 && ok;
}

bool file_exists(std::string_view name)
{
    return exists(resolve_path(name));
}

bool equal_nocase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    auto lower = [](char c)
    { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

std::string current_directory()
{
    std::string buf(256, '\0');
    for (;;)
    {
        if (::getcwd(buf.data(), buf.size()))
        {
            buf.resize(std::strlen(buf.c_str()));
            return buf;
        }
        if (errno != ERANGE) return {};
        buf.resize(buf.size() * 2);
    }
}
} // namespace plat
