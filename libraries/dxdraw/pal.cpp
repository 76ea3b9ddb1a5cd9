/*
 * Creates the palette of an 8-bit screen, attaches it to the focus surfaces and reads or changes
 * its entries. init_xvga_palette comes first and settles one of two states: palette made, or
 * palette ignored because the screen has another depth. The attach, entry and flag operations ask
 * check_palette, which lets them return early when ignored and ends the process when neither state
 * was reached. release_xvga_palette clears both states, so the next init decides again.
 */
#include "libraries/dxdraw/pal.h"
#include "libraries/dxdraw/initlib.h"
#include "libraries/dxdraw/msg.h"
#include "libraries/dxdraw/surface.h"

#include <algorithm>
#include <iterator>

plat::Palette* xvga_palette = nullptr;
// The pixel conversions look up 8-bit colours here, also on 16 and 24-bit screens where no palette
// object exists.
plat::PaletteEntry xvga_palette_entries[256] = {};

namespace
{
int g_palette_made = 0;
int g_palette_ignored = 0; // screens above 8 bits per pixel

// 1 when the operation goes on; 0 when the palette is ignored.
int check_palette(int line)
{
    // Tested first, because g_palette_made stays 0 in the ignored state and would look like a
    // forgotten init.
    if (g_palette_ignored) return 0;
    if (!g_palette_made) fatal_error(" %s(%d) : palette was not initialized\n", SRC_FILE, line);
    return 1;
}

void check_range(int base, int count, int line)
{
    if (base < 0) fatal_error(" %s(%d) : illegal palette base entry (%d)\n", SRC_FILE, line, base);
    // Base 250 with count 6 ends at 256 and passes; count 7 gives 257 and ends the process. A
    // count of 0 is accepted.
    if (count < 0 || base + count > 256)
        fatal_error(" %s(%d) : trying to reference an illegal palette entry (%d)\n", SRC_FILE, line,
                    base + count);
}
} // namespace

int init_xvga_palette()
{
    // A repeated call returns before the entries are cleared. The first call does clear them, on
    // every screen depth, so colours must be filled in after it.
    if (g_palette_made || g_palette_ignored) return 0;
    std::fill(std::begin(xvga_palette_entries), std::end(xvga_palette_entries),
              plat::PaletteEntry{});
    if (xvga_bpp != 8)
    {
        log_printf(" %s(%d) : 16 bit screen mode -> ignore palette\n", SRC_FILE, __LINE__);
        g_palette_ignored = 1;
        return 0;
    }
    plat::HRESULT hr = xvga_dd->create_palette(plat::DDPCAPS_8BIT | plat::DDPCAPS_ALLOW256,
                                               xvga_palette_entries, &xvga_palette);
    if (plat::failed(hr))
        fatal_error(" %s(%d) : could not create a palette (%s)\n", SRC_FILE, __LINE__,
                    dd_error_name(hr));
    // Must be set before the loop, since attach_palette_to_focus goes through check_palette, which
    // would otherwise end the process.
    g_palette_made = 1;
    for (int focus = 0; focus < FOCUS_COUNT; ++focus)
        attach_palette_to_focus(focus);
    return 0;
}

int attach_palette_to_focus(int focus)
{
    if (!check_palette(__LINE__)) return 0;
    plat::Surface* s = focus_surface(focus);
    if (focus < 0 || focus >= FOCUS_COUNT)
        fatal_error(" %s(%d) : unknown focus defined\n", SRC_FILE, __LINE__);
    // A focus without a surface is treated like a failed call and ends the process, so in 8-bit
    // mode the surfaces must exist before init_xvga_palette runs.
    plat::HRESULT hr = s ? s->set_palette(xvga_palette) : plat::DDERR_INVALIDOBJECT;
    if (plat::failed(hr))
        fatal_error(" %s(%d) : could not set the palette (%s)\n", SRC_FILE, __LINE__,
                    dd_error_name(hr));
    return 0;
}

int set_palette_entries(const plat::PaletteEntry* table, int base, int count)
{
    if (!check_palette(__LINE__)) return 0;
    check_range(base, count, __LINE__);
    plat::HRESULT hr = xvga_palette->set_entries(0, base, count, table);
    if (plat::failed(hr))
        fatal_error(" %s(%d) : could set entries (%s)\n", SRC_FILE, __LINE__, dd_error_name(hr));
    return 0;
}

int get_palette_entries(plat::PaletteEntry* buffer, int base, int count)
{
    if (!check_palette(__LINE__)) return 0;
    check_range(base, count, __LINE__);
    plat::HRESULT hr = xvga_palette->get_entries(0, base, count, buffer);
    if (plat::failed(hr))
        fatal_error(" %s(%d) : could set entries (%s)\n", SRC_FILE, __LINE__, dd_error_name(hr));
    return 0;
}

int set_palette_flags(plat::PaletteEntry* table, int base, int count, int flag, int apply)
{
    if (!check_palette(__LINE__)) return 0;
    if (flag != D3DPAL_FREE && flag != D3DPAL_READONLY && flag != D3DPAL_RESERVED)
        fatal_error(" %s(%d) : illegal flag value %d\n", SRC_FILE, __LINE__, flag);
    check_range(base, count, __LINE__);
    // The table is indexed by palette entry number: base 10 with count 5 changes table[10] to
    // table[14]. When the palette is ignored, the table is left untouched.
    for (int i = base; i < base + count; ++i)
        table[i].flags = static_cast<std::uint8_t>(flag);
    if (apply == 1) set_palette_entries(table, base, count);
    return 0;
}

void release_xvga_palette()
{
    // Clearing the pointer keeps a second call from releasing the same palette twice.
    if (xvga_palette) xvga_palette->release();
    xvga_palette = nullptr;
    g_palette_made = g_palette_ignored = 0;
}
