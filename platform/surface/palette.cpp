/*
 * Holds the 256 colours of indexed surfaces. Reading and writing share one range check and copy
 * nothing when it fails; to_rgb packs the table for presentation.
 */
#include "platform/surface/surface.h"

#include <algorithm>

namespace plat
{
Palette::Palette(std::uint32_t caps, const PaletteEntry* entries) : m_caps(caps)
{
    if (entries) std::copy(entries, entries + 256, m_entries);
}

namespace
{
// Base 250 with count 6 ends at 256 and passes, count 7 does not; a count of 0 passes and copies
// nothing.
bool valid_range(int base, int count)
{
    return base >= 0 && count >= 0 && base + count <= 256;
}
} // namespace

HRESULT Palette::set_entries(std::uint32_t, int base, int count, const PaletteEntry* entries)
{
    if (!entries || !valid_range(base, count)) return DDERR_INVALIDPARAMS;
    // entries[0] goes to slot base: the caller's array starts at the range, not at slot 0.
    std::copy(entries, entries + count, m_entries + base);
    return DD_OK;
}

HRESULT Palette::get_entries(std::uint32_t, int base, int count, PaletteEntry* out) const
{
    if (!out || !valid_range(base, count)) return DDERR_INVALIDPARAMS;
    std::copy(m_entries + base, m_entries + base + count, out);
    return DD_OK;
}

HRESULT Palette::get_caps(std::uint32_t& out) const
{
    out = m_caps;
    return DD_OK;
}

// Packs red 0x12, green 0x34, blue 0x56 as 0x123456; the top byte stays 0.
void Palette::to_rgb(std::uint32_t out[256]) const
{
    for (int i = 0; i < 256; ++i)
        out[i] = static_cast<std::uint32_t>(m_entries[i].red) << 16 |
                 static_cast<std::uint32_t>(m_entries[i].green) << 8 | m_entries[i].blue;
}
} // namespace plat
