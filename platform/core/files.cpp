#include "platform/core/files.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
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

std::string lower_case(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The spelling under which a name asked for in another case was last found,
// by the name in lower case. The game names one file in several spellings
// (a case-blind file system made them one), so a file that is gone and
// written again takes the spelling it had: a new one in the spelling asked
// for would be a second file that shadows the first once that is back.
class c_found_spellings
{
  public:
    void remember(const std::string& asked, const std::string& found)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_found[lower_case(asked)] = found;
    }
    std::string recall(const std::string& asked)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_found.find(lower_case(asked));
        return it == m_found.end() ? std::string() : it->second;
    }

  private:
    std::mutex m_mutex;
    std::map<std::string, std::string> m_found;
};

c_found_spellings& found_spellings()
{
    // Made on first use, as the resolver runs during static initialisation,
    // and never destroyed, as it also runs in the destructors of statics.
    static c_found_spellings* s = new c_found_spellings;
    return *s;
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
    // By the whole path: the same name in another folder is another file.
    const std::string whole = spelled[0] == '/' ? spelled : current_directory() + "/" + spelled;
    if (matching)
        found_spellings().remember(whole, out[0] == '/' ? out : current_directory() + "/" + out);
    else if (std::string had = found_spellings().recall(whole); !had.empty())
        return had;
    return out;
}

namespace
{
// A regular file, or for writing only a character device: a write to one
// (/dev/null, /dev/full) never waits, while reading one (/dev/zero) never
// ends and a FIFO's open and writes wait for its other end.
bool acceptable(const struct stat& st, int flags)
{
    return S_ISREG(st.st_mode) || (S_ISCHR(st.st_mode) && (flags & O_ACCMODE) == O_WRONLY);
}
} // namespace

int open_regular(const std::string& path, int flags, unsigned create_mode)
{
    // An existing entry of another kind is refused before it is opened at
    // all (opening a device may do something); the check after the open
    // covers an entry replaced in between. O_NONBLOCK lets a FIFO's open
    // return at once instead of waiting for a writer or a reader.
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && !acceptable(st, flags))
    {
        errno = EINVAL;
        return -1;
    }
    int fd;
    do
        fd = ::open(path.c_str(), (flags & ~O_TRUNC) | O_NONBLOCK | O_CLOEXEC,
                    static_cast<mode_t>(create_mode));
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    if (::fstat(fd, &st) != 0 || !acceptable(st, flags))
    {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl != -1) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    return fd;
}

std::FILE* open_file(const char* name, const char* mode)
{
    if (!name || !mode) return nullptr;
    const bool plus = std::strchr(mode, '+') != nullptr;
    int flags;
    switch (mode[0])
    {
    case 'r':
        flags = plus ? O_RDWR : O_RDONLY;
        break;
    case 'w':
        flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT;
        break;
    case 'a':
        flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
        break;
    default:
        errno = EINVAL;
        return nullptr;
    }
    const int fd = open_regular(resolve_path(name), flags);
    if (fd < 0) return nullptr;
    // Emptied only now that it is known to be a regular file.
    struct stat st;
    if (mode[0] == 'w' && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0)
    {
        ::close(fd);
        return nullptr;
    }
    std::FILE* f = ::fdopen(fd, mode);
    if (!f) ::close(fd);
    return f;
}

bool is_irregular_file(std::string_view name)
{
    struct stat st;
    return ::stat(resolve_path(name).c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

bool append_to_file(const char* name, const char* text, std::size_t size)
{
    if (!name || (!text && size > 0)) return false;
    // A name that exists as spelled is what the resolver gives back, so it is
    // tried first without the resolver's look-ups.
    int fd = std::strchr(name, '\\') ? -1 : open_regular(name, O_WRONLY | O_APPEND);
    if (fd < 0 && errno != EINVAL)
        fd = open_regular(resolve_path(name), O_WRONLY | O_APPEND | O_CREAT);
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
