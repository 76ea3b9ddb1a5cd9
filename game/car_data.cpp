/*
 * Loads vehicle models from an ini file into a list and finds them by name. Each section gives a
 * COUNT and one line of seven fields for each vehicle; loading appends, the league's section
 * before the traffic section. Lookups run from the front, so a league entry hides a traffic entry
 * of the same name. Damaged lines stop the program during loading.
 */
#include "game/car_data.h"
#include "libraries/dxdraw/inifile.h"
#include "libraries/dxdraw/msg.h"

#include <cstdio>
#include <strings.h>

c_vehicle_data_list g_vehicle_data;

namespace
{
constexpr int k_value_size = 255;
constexpr int k_max_mass = 100000; // kg

std::string argument(int i)
{
    char buffer[k_value_size + 1] = {};
    // The buffer is zeroed and one byte longer than the size passed, so the text is terminated
    // even if all 255 characters are used.
    get_ini_argument_string(i, buffer, k_value_size);
    return buffer;
}

// Decimal conversion of the leading digits: "12kg" reads 12, "x" reads 0.
int decimal(int i)
{
    const std::string s = argument(i);
    // Stays 0 when sscanf finds no number, as it then writes nothing.
    int value = 0;
    std::sscanf(s.c_str(), "%d", &value);
    return value;
}

// COUNT 3 asks for the keys 0, 1 and 2, and a gap in the numbering is fatal. Commas, equals signs
// and colons all separate fields, so none of them can be part of a name. The field reads below
// refer to this split line and must come before the next split.
t_vehicle_data read_entry(const char* file_name, const char* section, int i)
{
    char key[16];
    std::snprintf(key, sizeof key, "%d", i);
    char value[k_value_size + 1] = {};
    read_ini_string_setting(section, key, value, k_value_size);
    if (value[0] == 0)
        fatal_error("%s (%d) No settings for vehicle %d, header %s", SRC_FILE, __LINE__, i,
                    section);
    const int n = get_ini_arguments_online(value, ",=:");
    if (n != 7)
        fatal_error("%s (%d) Nr args incorrect. \nIni:%s\nHeader:%s\nCar:%d\nNr args: %d", SRC_FILE,
                    __LINE__, file_name, section, i, n);
    t_vehicle_data d;
    d.RefName = argument(0);
    d.AnimName = argument(1);
    d.DriverName = argument(2);
    d.SoundType = argument(3);
    d.Mass = decimal(4);
    // The physics takes the mass as a float and its inverse: beyond the
    // heaviest vehicle the impulses of a collision leave the int range; a
    // mass of 0 makes a car that does not move.
    if (d.Mass < 0 || d.Mass > k_max_mass)
        fatal_error("%s (%d) Incorrect mass %d for vehicle %d, header %s (allowed 0 to %d)",
                    SRC_FILE, __LINE__, d.Mass, i, section, k_max_mass);
    d.CarType = decimal(5);
    d.Price = decimal(6);
    return d;
}
} // namespace

// Does not clear the list first, which lets several sections build up one list.
void vehicle_data_load_section(c_vehicle_data_list& list, const char* file_name,
                               const char* section)
{
    set_ini_filename(file_name);
    const int count = read_ini_value_setting(section, "COUNT");
    for (int i = 0; i < count; ++i)
        list.append(read_entry(file_name, section, i));
}

void vehicle_data_load(c_vehicle_data_list& list, const char* file_name, int league)
{
    char section[32];
    std::snprintf(section, sizeof section, "league%d", league);
    vehicle_data_load_section(list, file_name, section);
    vehicle_data_load_section(list, file_name, "traffic");
}

int vehicle_data_find(c_vehicle_data_list& list, const char* name)
{
    for (int i = 0; i < list.count(); ++i)
        if (strcasecmp(list[i].RefName.c_str(), name) == 0) return i;
    return -1;
}

// The reference points into the list's growing array: a later append may move the entries and
// leave it dangling, so load everything before keeping one.
t_vehicle_data& vehicle_data_get(c_vehicle_data_list& list, const char* name)
{
    const int i = vehicle_data_find(list, name);
    if (i < 0)
        fatal_error("%s (%d) Cannot find vehicle named %s in vehicle data list!", SRC_FILE,
                    __LINE__, name);
    return list[i];
}
