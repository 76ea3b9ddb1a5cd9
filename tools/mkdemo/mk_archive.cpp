// The resource archive: an index file (count, then per member a 20-byte name
// and a 32-bit offset, little-endian) and a data file of the members' bytes
// in index order. It packs the data files the earlier writers wrote (so
// nothing else lying in the directory, such as a log, ends up in it); the
// ini files stay loose (they are read by name).
#include "tools/mkdemo/mkdemo.h"
#include "tools/mkdemo/writers.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace mkdemo
{
namespace
{
constexpr std::size_t k_name_field = 20; // terminator included
constexpr const char* k_note = "Demo data written by mkdemo.\n";

std::string lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool packed(const std::string& name)
{
    std::string l = lower(name);
    std::string base = lower(RESOURCE_ARCHIVE_BASE);
    bool ini = l.size() > 4 && l.compare(l.size() - 4, 4, ".ini") == 0;
    // The image archive is opened by its own name, never as a member.
    return !(ini || l == base + ".ind" || l == base + ".img" || l == "rc.ind" || l == "rc.img");
}

void le(std::string& out, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
} // namespace

bool write_resource_archive(const std::string& dir)
{
    // The archive needs one member at least; this note is always there.
    if (!write_file(dir, "readme.txt", k_note)) return false;
    std::vector<std::string> names;
    for (const std::string& n : written_files())
        if (packed(n)) names.push_back(n);
    std::sort(names.begin(), names.end());
    if (names.size() > 32767)
    {
        std::fprintf(stderr, "mkdemo: too many archive members (%zu)\n", names.size());
        return false;
    }
    std::string index, data;
    le(index, static_cast<std::uint32_t>(names.size()), 2);
    for (const std::string& n : names)
    {
        if (n.size() >= k_name_field)
        {
            std::fprintf(stderr, "mkdemo: archive member name too long: %s\n", n.c_str());
            return false;
        }
        std::ifstream in(dir + "/" + n, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        std::string field = n;
        field.resize(k_name_field, '\0');
        index += field;
        le(index, static_cast<std::uint32_t>(data.size()), 4);
        data += bytes.str();
    }
    std::string base = RESOURCE_ARCHIVE_BASE;
    return write_file(dir, base + ".ind", index) && write_file(dir, base + ".img", data);
}
} // namespace mkdemo
