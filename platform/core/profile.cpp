#include "platform/core/profile.h"
#include "platform/core/files.h"
#include "platform/core/msg.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace plat
{
namespace
{
constinit ProfileCommitHook g_commit_hook = nullptr;

struct Text
{
    std::vector<std::string> lines; // without their line ends
    std::string eol = "\n";         // the file's own line end, kept on rewrite
    std::string bom;                // a UTF-8 byte-order mark, kept on rewrite
};

std::string_view trim(std::string_view s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r'))
        --e;
    return s.substr(b, e - b);
}

// Reads the whole file; a missing file is an empty text.
ProfileError load(const std::string& path, Text& text)
{
    const int fd = open_regular(path, O_RDONLY);
    if (fd < 0)
        return errno == ENOENT   ? ProfileError::none
               : errno == EINVAL ? ProfileError::not_regular
                                 : ProfileError::unreadable;
    std::string all;
    char buf[4096];
    ProfileError error = ProfileError::none;
    for (;;)
    {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = ProfileError::unreadable;
        if (n <= 0) break;
        all.append(buf, static_cast<std::size_t>(n));
        if (all.size() > k_profile_max_size)
        {
            error = ProfileError::too_large;
            break;
        }
    }
    ::close(fd);
    if (error != ProfileError::none) return error;
    if (all.find("\r\n") != std::string::npos) text.eol = "\r\n";
    // A byte-order mark would hide the first section header; it is kept on rewrite.
    std::size_t pos = 0;
    if (all.compare(0, 3, "\xEF\xBB\xBF") == 0)
    {
        text.bom = all.substr(0, 3);
        pos = 3;
    }
    while (pos < all.size())
    {
        std::size_t nl = all.find('\n', pos);
        std::size_t end = nl == std::string::npos ? all.size() : nl;
        std::size_t cut = end;
        if (cut > pos && all[cut - 1] == '\r') --cut;
        text.lines.emplace_back(all, pos, cut - pos);
        pos = end + 1;
    }
    return ProfileError::none;
}

bool loaded(const std::string& path, Text& text, ProfileError* error)
{
    const ProfileError e = load(path, text);
    if (error) *error = e;
    return e == ProfileError::none;
}

// The section name of a header line, or nothing.
std::optional<std::string_view> header_name(std::string_view line)
{
    std::string_view t = trim(line);
    if (t.empty() || t[0] != '[') return std::nullopt;
    std::size_t close = t.find(']');
    return trim(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
}

// The key of a key line, or nothing (blank lines, comments, lines without '=').
std::optional<std::string_view> key_name(std::string_view line)
{
    std::string_view t = trim(line);
    if (t.empty() || t[0] == ';' || t[0] == '[') return std::nullopt;
    std::size_t eq = t.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    return trim(t.substr(0, eq));
}

std::string_view value_of(std::string_view line)
{
    std::string_view t = trim(line);
    std::string_view v = trim(t.substr(t.find('=') + 1));
    if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0])
        v = v.substr(1, v.size() - 2);
    return v;
}

struct Place
{
    int header = -1;   // line of the section header
    int key = -1;      // line of the key
    int last_key = -1; // last key line of the section (the header when it has none)
};

Place locate(const Text& text, std::string_view section, std::string_view key)
{
    Place p;
    for (int i = 0; i < static_cast<int>(text.lines.size()); ++i)
    {
        if (auto h = header_name(text.lines[i]))
        {
            if (p.header >= 0) break; // the first matching section only
            if (equal_nocase(*h, section)) p.header = p.last_key = i;
            continue;
        }
        if (p.header < 0) continue;
        if (auto k = key_name(text.lines[i]))
        {
            p.last_key = i;
            if (p.key < 0 && equal_nocase(*k, key)) p.key = i;
        }
    }
    return p;
}

// A read-only settings file stays as it is, as it would for the system's own
// call; the rename would replace it regardless, and for root even a file
// without any write bit.
bool write_protected(const struct stat& st, const std::string& path)
{
    if (::geteuid() == 0) return (st.st_mode & 0222) == 0;
    return ::access(path.c_str(), W_OK) != 0;
}

// The file keeps its owner and group where that may be given (root, or a
// group of one's own); else the new file is one's own, as a rewrite's is.
void keep_owner(int fd, const struct stat& st)
{
    [[maybe_unused]] const int r = ::fchown(fd, st.st_uid, st.st_gid);
}

std::string joined(const Text& text)
{
    std::string all = text.bom;
    for (const std::string& l : text.lines)
        all += l + text.eol;
    return all;
}

bool write_all(int fd, const std::string& all)
{
    for (std::size_t done = 0; done < all.size();)
    {
        ssize_t n = ::write(fd, all.data() + done, all.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool store(const std::string& path, const Text& text)
{
    struct stat st;
    const bool replaces = ::stat(path.c_str(), &st) == 0;
    if (replaces && write_protected(st, path)) return false;
    std::size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temp = dir + "." + base + ".XXXXXX";
    // A signal waits until the temporary file is renamed or gone again.
    SignalHold hold;
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, replaces ? st.st_mode & 07777 : 0644) == 0;
    if (ok && replaces) keep_owner(fd, st);
    ok = ok && write_all(fd, joined(text));
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok && g_commit_hook) g_commit_hook(temp.c_str());
    ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

bool clean(std::string_view s, std::string_view forbidden)
{
    return s.find_first_of(forbidden) == std::string_view::npos;
}

// A key line must read back as that key: a blank key, or one that begins like
// a header or a comment, would turn the line into something else and move
// the keys after it out of their section.
bool key_fits_line(std::string_view key)
{
    std::string_view t = trim(key);
    return !t.empty() && t[0] != '[' && t[0] != ';' && clean(key, "\r\n=");
}

bool trailing_blank(const Text& t)
{
    return !t.lines.empty() && trim(t.lines.back()).empty();
}
} // namespace

static_assert(k_profile_max_size == 1048576, "the text below names the limit");

const char* profile_error_text(ProfileError error)
{
    switch (error)
    {
    case ProfileError::none:
        break;
    case ProfileError::not_regular:
        return "is not a regular file";
    case ProfileError::too_large:
        return "is larger than 1048576 bytes";
    case ProfileError::unreadable:
        return "cannot be read";
    }
    return "was read";
}

std::optional<std::string> profile_find(std::string_view section, std::string_view key,
                                        std::string_view path, ProfileError* error)
{
    Text text;
    if (!loaded(resolve_path(path), text, error)) return std::nullopt;
    Place p = locate(text, section, key);
    if (p.key < 0) return std::nullopt;
    return std::string(value_of(text.lines[p.key]));
}

std::string profile_get_string(std::string_view section, std::string_view key,
                               std::string_view default_value, std::string_view path)
{
    auto v = profile_find(section, key, path);
    return v ? *v : std::string(default_value);
}

std::vector<std::string> profile_keys(std::string_view section, std::string_view path,
                                      ProfileError* error)
{
    std::vector<std::string> keys;
    Text text;
    if (!loaded(resolve_path(path), text, error)) return keys;
    bool inside = false;
    for (const std::string& line : text.lines)
    {
        if (auto h = header_name(line))
        {
            if (inside) break;
            inside = equal_nocase(*h, section);
        }
        else if (inside)
            if (auto k = key_name(line)) keys.emplace_back(*k);
    }
    return keys;
}

int profile_parse_int(std::string_view text)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    // Unsigned arithmetic: an overlong number wraps instead of overflowing.
    std::uint32_t v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        v = v * 10u + static_cast<std::uint32_t>(text[i] - '0');
    return static_cast<int>(negative ? 0u - v : v);
}

int profile_get_int(std::string_view section, std::string_view key, int default_value,
                    std::string_view path)
{
    auto v = profile_find(section, key, path);
    return v ? profile_parse_int(*v) : default_value;
}

bool profile_write_string(std::string_view section, std::string_view key, std::string_view value,
                          std::string_view path)
{
    if (section.empty() || !key_fits_line(key) || !clean(section, "\r\n]") || !clean(value, "\r\n"))
        return false;
    std::string resolved = resolve_path(path);
    Text text;
    if (load(resolved, text) != ProfileError::none) return false;
    Place p = locate(text, section, key);
    std::string line;
    if (p.key >= 0)
    {
        std::string_view t = trim(text.lines[p.key]);
        line = std::string(trim(t.substr(0, t.find('=')))) + "=" + std::string(value);
        text.lines[p.key] = line;
    }
    else if (p.header >= 0)
        text.lines.insert(text.lines.begin() + p.last_key + 1,
                          std::string(key) + "=" + std::string(value));
    else
    {
        if (!text.lines.empty() && !trailing_blank(text)) text.lines.emplace_back();
        text.lines.push_back("[" + std::string(section) + "]");
        text.lines.push_back(std::string(key) + "=" + std::string(value));
    }
    return store(resolved, text);
}

bool profile_write_int(std::string_view section, std::string_view key, int value,
                       std::string_view path)
{
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return profile_write_string(section, key, std::string_view(buf, r.ptr - buf), path);
}

bool profile_delete_key(std::string_view section, std::string_view key, std::string_view path)
{
    std::string resolved = resolve_path(path);
    Text text;
    if (load(resolved, text) != ProfileError::none) return false;
    Place p = locate(text, section, key);
    if (p.key < 0) return true;
    text.lines.erase(text.lines.begin() + p.key);
    return store(resolved, text);
}

std::string vformat_c(const char* format, std::va_list args)
{
    // Made on first use (a plain handle), so this is safe before main.
    static locale_t c_locale = ::newlocale(LC_ALL_MASK, "C", locale_t(0));
    locale_t old = c_locale ? ::uselocale(c_locale) : locale_t(0);
    std::va_list again;
    va_copy(again, args);
    char small[256];
    int n = std::vsnprintf(small, sizeof small, format, args);
    std::string out;
    if (n >= 0 && static_cast<std::size_t>(n) < sizeof small)
        out.assign(small, static_cast<std::size_t>(n));
    else if (n >= 0)
    {
        out.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(out.data(), out.size(), format, again);
        out.resize(static_cast<std::size_t>(n));
    }
    va_end(again);
    if (c_locale) ::uselocale(old);
    return out;
}

std::string format_c(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    std::string out = vformat_c(format, args);
    va_end(args);
    return out;
}

void set_profile_commit_hook(ProfileCommitHook hook)
{
    g_commit_hook = hook;
}
} // namespace plat
