// Two files in one fuzz input: the first file's length as 4 little-endian
// bytes, the first file, then the second (the rest of the input). Shared by
// the targets that read a pair and by the seed writer that packs them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fuzz
{
struct t_pair
{
    std::string_view first;
    std::string_view second;
};

// A length beyond the input takes what there is: every input is some pair.
inline t_pair split_pair(const std::uint8_t* data, std::size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    if (size < 4) return {std::string_view(bytes, size), {}};
    std::size_t first = 0;
    for (int i = 0; i < 4; ++i)
        first |= static_cast<std::size_t>(data[i]) << (8 * i);
    const std::size_t rest = size - 4;
    if (first > rest) first = rest;
    return {std::string_view(bytes + 4, first), std::string_view(bytes + 4 + first, rest - first)};
}

inline std::string pack_pair(const std::string& first, const std::string& second)
{
    std::string out;
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((first.size() >> (8 * i)) & 0xFF);
    return out + first + second;
}
} // namespace fuzz
