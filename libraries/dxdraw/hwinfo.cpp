/*
 * Collects the display drivers the platform reports, chooses one for the display object, marks
 * which table modes a display offers, and logs the machine's data. Driver records sit in one
 * fixed-size array that has to be allocated before anything is added. While records are added, the
 * indexes of notable ones are kept in globals, and select_dd_driver later turns one of them back
 * into a record. The mode functions work on xvga_screen_modes instead and need xvga_dd2 to exist
 * before enumeration.
 */
#include "libraries/dxdraw/hwinfo.h"
#include "libraries/dxdraw/initlib.h"
#include "libraries/dxdraw/msg.h"
#include "libraries/dxdraw/surface.h"
#include "platform/core/sysinfo.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

// Records 0 to dd_driver_count - 1 are in use. The array never grows, so indexes and record
// pointers stay valid while drivers are added.
t_dd_driver_info* dd_driver_list = nullptr;
int dd_driver_count = 0;
int dd_driver_capacity = 0;
int dd_3d_board_driver = -1;
int dd_secondary_driver = -1;
int dd_user_driver = -1;

std::uint64_t total_physical_memory = 0;
std::uint64_t available_physical_memory = 0;
int memory_load = 0;
int processor_type = 0;
int boot_mode = 0;
int mouse_present = 0;
int network_present = 0;
int slow_machine = 0;

namespace
{
struct t_board_prefix
{
    const char* prefix;
    // Format string that must take exactly one int, the driver index.
    const char* log;
};
const t_board_prefix k_3d_boards[] = {
    {"3DFX", "3dfx driver found %d\n"},
    {"DD3Dfx", "dd3ddfx driver found %d\n"},
    {"R3D", "Righteous dd3ddfx driver found %d\n"},
    {"mnstr2", "Monster 2 driver found %d\n"},
};

// out must hold 100 bytes. strncpy writes no terminator when the text has 99 characters or more,
// so the last byte is set by hand; null text becomes an empty string.
void copy_text(char* out, const char* text)
{
    std::strncpy(out, text ? text : "", 99);
    out[99] = 0;
}

// Hands out the next zeroed record and counts it at once. Before allocation both count and
// capacity are 0, so the result is null, just as for a full list.
t_dd_driver_info* next_record()
{
    if (dd_driver_count >= dd_driver_capacity) return nullptr;
    return &dd_driver_list[dd_driver_count++];
}

// Enumeration callback: stores one driver and notes its index if its name is of interest. It
// returns false only when the list is full.
bool add_enumerated(const plat::Guid* guid, const char* description, const char* name)
{
    t_dd_driver_info* r = next_record();
    if (!r) return false;
    const int index = static_cast<int>(r - dd_driver_list);
    log_printf("%s, %s\n", description, name);
    copy_text(r->description, description);
    copy_text(r->name, name);
    // Case is ignored and only the start of the name counts, so "3dfx.drv" matches "3DFX". If
    // several drivers match, the last one enumerated wins.
    for (const t_board_prefix& b : k_3d_boards)
        if (strncasecmp(r->name, b.prefix, std::strlen(b.prefix)) == 0)
        {
            log_printf(b.log, index);
            dd_3d_board_driver = index;
        }
    // Only the text after the last dot is tested, in any case. This check is independent of the
    // prefixes, so one driver can set both indexes.
    if (const char* dot = std::strrchr(r->name, '.'); dot && strcasecmp(dot, ".VXD") == 0)
    {
        log_printf("secondary driver found %d\n", index);
        dd_secondary_driver = index;
    }
    // A null guid leaves the zeros from calloc in place, which is how the primary driver is
    // marked.
    if (guid) r->guid = *guid;
    return true;
}
} // namespace

// Does nothing when a list already exists, so an earlier allocation keeps its size and records. A
// count of 0 still allocates one record, because calloc of nothing may return null, but the
// capacity stays 0 and no driver can be added.
int alloc_dd_driver_list(int count)
{
    if (dd_driver_list) return 0;
    dd_driver_list = static_cast<t_dd_driver_info*>(
        std::calloc(count > 0 ? count : 1, sizeof(t_dd_driver_info)));
    if (!dd_driver_list)
    {
        fatal_error(" %s(%d) : not enough memory to retrieve driver info\n", SRC_FILE, __LINE__);
        return 2000;
    }
    dd_driver_capacity = count;
    dd_driver_count = 0;
    return 0;
}

// Registers a driver by hand for choice 4. The list must have been allocated with room left,
// otherwise the program ends here; a second call moves dd_user_driver to the newer record.
void add_dd_driver(const plat::Guid* guid, const char* description, const char* name)
{
    t_dd_driver_info* r = next_record();
    if (!r)
        fatal_error("%s[%d] : Unable to allocate new DD-driver info struct\n", SRC_FILE, __LINE__);
    if (guid) r->guid = *guid;
    copy_text(r->description, description);
    copy_text(r->name, name);
    dd_user_driver = static_cast<int>(r - dd_driver_list);
}

void enumerate_dd_drivers()
{
    // Has no effect if a caller allocated the list earlier to register its own driver; enumerated
    // drivers then follow in the space that remains.
    alloc_dd_driver_list(20);
    plat::enumerate_display_drivers(add_enumerated);
}

// Choice 1 prefers a known 3D board and falls back to the .VXD driver; 2, 3 and 4 accept one kind
// only. With board -1 and secondary 3, choice 1 gives record 3 and choice 3 gives null. The result
// points into dd_driver_list and must not be freed by the caller.
t_dd_driver_info* select_dd_driver(int choice)
{
    auto pick = [](int index, const char* log) -> t_dd_driver_info*
    {
        log_printf(log, index);
        return &dd_driver_list[index];
    };
    switch (choice)
    {
    case 1:
        if (dd_3d_board_driver >= 0) return pick(dd_3d_board_driver, "using 3dfx driver %d\n");
        if (dd_secondary_driver >= 0)
            return pick(dd_secondary_driver, "using unknown secondary driver %d\n");
        return nullptr;
    case 2:
        if (dd_secondary_driver >= 0)
            return pick(dd_secondary_driver, "using unknown secondary driver %d\n");
        return nullptr;
    case 3:
        if (dd_3d_board_driver >= 0) return pick(dd_3d_board_driver, "using 3dfx driver %d\n");
        return nullptr;
    case 4:
        if (dd_user_driver >= 0) return pick(dd_user_driver, "using user defined driver %d\n");
        return nullptr;
    default:
        return nullptr;
    }
}

// Needs an exact match on all three values: 640, 480, 8 gives 3, while a depth of 32 gives -1
// because the table has no such entry.
int find_screen_mode(int width, int height, int bpp)
{
    for (int i = 0; i < XVGA_SCREEN_MODE_COUNT; ++i)
        if (xvga_screen_modes[i].width == width && xvga_screen_modes[i].height == height &&
            xvga_screen_modes[i].bpp == bpp)
            return i;
    return -1;
}

void enumerate_screen_modes()
{
    log_printf("getting screen mode info\n");
    plat::HRESULT hr = xvga_dd2->enum_display_modes(
        [](const plat::SurfaceDesc& m)
        {
            const int bpp = static_cast<int>(m.pixel_format.bit_count);
            log_printf("mode %d,%d,%d\n", m.width, m.height, bpp);
            // Modes outside the table are logged and otherwise ignored. The flag is only ever set
            // here, so a mode found by an earlier enumeration stays marked.
            const int index = find_screen_mode(m.width, m.height, bpp);
            if (index >= 0) xvga_screen_modes[index].available = 1;
            return true;
        });
    if (plat::failed(hr))
        fatal_error(" %s(%d) : could not get mode information (%s)\n", SRC_FILE, __LINE__,
                    dd_error_name(hr));
    log_printf("done getting screen mode info\n");
}

// An index out of range ends the program, so a -1 from find_screen_mode must be caught before
// calling this.
int screen_mode_available(int mode)
{
    if (mode < 0 || mode >= XVGA_SCREEN_MODE_COUNT)
        fatal_error(" %s(%d) : illegal mode index, undefined internal mode\n", SRC_FILE, __LINE__);
    return xvga_screen_modes[mode].available;
}

namespace
{
// Each text is a format string that takes the drive root as its one argument.
const char* drive_type_text(plat::DriveType t)
{
    switch (t)
    {
    case plat::DriveType::Floppy:
        return "%s = FLOPPY\n";
    case plat::DriveType::Hdd:
        return "%s = HDD\n";
    case plat::DriveType::Network:
        return "%s = NETWORK\n";
    case plat::DriveType::Cdrom:
        return "%s = CDROM\n";
    case plat::DriveType::Ram:
        return "%s = RAM\n";
    default:
        return "%s = UNAVAILABLE\n";
    }
}
} // namespace

void log_system_info()
{
    log_printf("Getting system information\n");
    const plat::SystemInfo info = plat::system_info();
    if (!info.computer_name.empty())
        log_printf("Computername = %s\n", info.computer_name.substr(0, 39).c_str());
    if (!info.user_name.empty()) log_printf("Username = %s\n", info.user_name.c_str());
    for (char letter = 'A'; letter <= 'Z'; ++letter)
    {
        const char root[4] = {letter, ':', '\\', 0};
        log_printf(drive_type_text(plat::drive_type(letter)), root);
    }
    total_physical_memory = info.total_physical_memory;
    available_physical_memory = info.available_physical_memory;
    memory_load = info.memory_load;
    processor_type = info.processor_type;
    boot_mode = info.boot_mode;
    mouse_present = info.mouse_present;
    network_present = info.network_present;
    slow_machine = info.slow_machine;
    // Dividing before the cast keeps the number within an int for sizes below 2 TB: 67108864 bytes
    // are logged as 65536 Kb.
    log_printf("Total Physical Memory     : %d Kb\n",
               static_cast<int>(total_physical_memory / 1024));
    log_printf("Available Physical Memory : %d Kb\n",
               static_cast<int>(available_physical_memory / 1024));
    log_printf("Memory Load (of total)    : %d\n", memory_load);
    switch (processor_type)
    {
    case 386:
        log_printf("386 processor installed\n");
        break;
    case 486:
        log_printf("486 processor installed\n");
        break;
    case 586:
        log_printf("Pentium processor installed\n");
        break;
    default:
        log_printf("Unknown processor installed\n");
        break;
    }
    switch (boot_mode)
    {
    case 0:
        log_printf("Startup = Normal Boot\n");
        break;
    case 1:
        log_printf("Startup = Safe Mode Boot\n");
        break;
    default:
        log_printf("Startup = Safe Mode Boot With Network\n");
        break;
    }
    if (mouse_present) log_printf("Mouse is present\n");
    if (network_present) log_printf("Network is present\n");
    if (slow_machine) log_printf("Windows 95 thinks this is a slow machine\n");
}
