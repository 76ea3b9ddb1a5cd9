// The private-profile ini reader, and a read-modify-write round trip that
// must never corrupt the file: the input is the file and a command (see
// fuzz_pair.h), "SECTION\nKEY\nVALUE". After the value is written (and after
// the key is deleted) every other value reads back as before, and a refused
// write leaves the file as it was, byte for byte.
#include "platform/core/profile.h"
#include "tests/fuzz/common/fuzz_env.h"

#include <fstream>
#include <map>
#include <sstream>
#include <strings.h>
#include <utility>

namespace
{
constexpr const char* k_path = "FUZZ.ini";
constexpr std::size_t k_most = 12; // sections, and keys per section, compared

using t_values = std::map<std::pair<std::string, std::string>, std::optional<std::string>>;

std::string file_bytes()
{
    std::ifstream in(k_path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Header lines, loosely: the reader decides what they hold.
std::vector<std::string> section_candidates(std::string_view text)
{
    std::vector<std::string> names;
    std::istringstream in{std::string(text)};
    for (std::string line; std::getline(in, line) && names.size() < k_most;)
    {
        const std::size_t open = line.find('[');
        if (open == std::string::npos) continue;
        const std::size_t close = line.find(']', open);
        std::string name = line.substr(open + 1, close == std::string::npos ? std::string::npos
                                                                            : close - open - 1);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t' || name.back() == '\r'))
            name.pop_back();
        while (!name.empty() && (name.front() == ' ' || name.front() == '\t'))
            name.erase(0, 1);
        names.push_back(name);
    }
    return names;
}

t_values read_all(const std::vector<std::string>& sections)
{
    t_values values;
    for (const std::string& s : sections)
    {
        const std::vector<std::string> keys = plat::profile_keys(s, k_path);
        for (std::size_t i = 0; i < keys.size() && i < k_most; ++i)
            values[{s, keys[i]}] = plat::profile_find(s, keys[i], k_path);
    }
    return values;
}

bool same_name(const std::string& a, const std::string& b)
{
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

void expect_others_unchanged(const t_values& before, const std::string& section,
                             const std::string& key, const char* what)
{
    for (const auto& [name, value] : before)
    {
        if (same_name(name.first, section) && same_name(name.second, key)) continue;
        if (plat::profile_find(name.first, name.second, k_path) != value) fuzz::broken(what);
    }
}

// A name or value that reads back as written: no blanks or quotes at its
// ends (the reader trims them), no line break, no NUL.
bool plain(const std::string& s)
{
    if (s.empty()) return false;
    const char ends[] = " \t\"'";
    for (char e : ends)
        if (s.front() == e || s.back() == e) return false;
    return s.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

std::vector<std::string> command_lines(std::string_view command)
{
    std::vector<std::string> lines(3);
    std::size_t at = 0;
    for (std::string& line : lines)
    {
        const std::size_t nl = command.find('\n', at);
        line = std::string(command.substr(at, nl == std::string_view::npos ? nl : nl - at));
        at = nl == std::string_view::npos ? command.size() : nl + 1;
    }
    return lines;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::start(argc, argv, fuzz::START_FILES);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzz::t_pair pair = fuzz::split_pair(data, size);
    fuzz::write_file(k_path, pair.first);
    const std::vector<std::string> command = command_lines(pair.second);
    const std::string &section = command[0], &key = command[1], &value = command[2];
    fuzz::run(
        [&]
        {
            std::vector<std::string> sections = section_candidates(pair.first);
            sections.push_back(section);
            const t_values before = read_all(sections);
            plat::profile_get_int(section, key, 7, k_path);

            const std::string old_bytes = file_bytes();
            if (!plat::profile_write_string(section, key, value, k_path))
            {
                if (file_bytes() != old_bytes) fuzz::broken("a refused write changed the file");
                return;
            }
            expect_others_unchanged(before, section, key, "a write changed another value");
            if (plain(section) && plain(key) && plain(value) &&
                plat::profile_find(section, key, k_path) != value)
                fuzz::broken("a written value does not read back");

            const std::string written = file_bytes();
            if (!plat::profile_delete_key(section, key, k_path))
            {
                if (file_bytes() != written) fuzz::broken("a refused delete changed the file");
                return;
            }
            expect_others_unchanged(before, section, key, "a delete changed another value");
        });
    return 0;
}
