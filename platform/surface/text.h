// Developer text on a surface: a small built-in bitmap font, in place of the
// graphics interface's text output on a surface's device context.
#pragma once
#include "platform/surface/surface.h"

#include <cstdint>
#include <string_view>

namespace plat
{
constexpr int TEXT_CHAR_WIDTH = 6;
constexpr int TEXT_CHAR_HEIGHT = 8;

// Writes `text` with its top left at x, y in `pixel` (a value of the
// surface's format), clipped to the surface; newlines start a new row.
HRESULT draw_text(Surface* surface, int x, int y, std::string_view text, std::uint32_t pixel);
} // namespace plat
