// Display drivers and their choice, the screen modes a driver offers, and the
// machine description written to the log at start-up.
#pragma once
#include "platform/surface/display.h"

#include <cstdint>

struct t_dd_driver_info
{
    plat::Guid guid; // zero for the primary display driver
    char description[100];
    char name[100];
};
static_assert(sizeof(t_dd_driver_info) == 216);

extern t_dd_driver_info* dd_driver_list;
extern int dd_driver_count;
extern int dd_driver_capacity;
extern int dd_3d_board_driver;  // -1 until found
extern int dd_secondary_driver; // -1 until found
extern int dd_user_driver;      // -1 until registered

// Kept by log_system_info.
extern std::uint64_t total_physical_memory; // bytes
extern std::uint64_t available_physical_memory;
extern int memory_load;
extern int processor_type;
extern int boot_mode; // 0 normal, 1 safe mode, 2 safe mode with network
extern int mouse_present;
extern int network_present;
extern int slow_machine;

int alloc_dd_driver_list(int count);
void add_dd_driver(const plat::Guid* guid, const char* description, const char* name);
void enumerate_dd_drivers();
// The chosen record, or null for the primary display driver.
t_dd_driver_info* select_dd_driver(int choice);
void enumerate_screen_modes();
int screen_mode_available(int mode);
int find_screen_mode(int width, int height, int bpp);
void log_system_info();
