/*
 * Fills the drive map from a dmp file: a count, then one fixed-size record per waypoint, with each
 * link checked as it is read. It has to run before the chunks load, since c_chunk::load tests
 * waypoint ids against the size of g_driver_map.
 */
#include "engine/rd_drmap.h"

#include "engine/rd_file.h"
#include "libraries/dxdraw/msg.h"

#include <initializer_list>

T_ARRAY<c_waypoint> g_driver_map("g_driver_map", "c_waypoint");

namespace
{
// A link must name a waypoint of this map (or none): the drivers follow
// links without checking them.
void check_link(int waypoint, int link, int count, const char* path)
{
    if (link < -1 || link >= count)
        fatal_error("%s(%d) - Waypoint %d links to %d outside the drive map [0..%d] in %s.\n",
                    SRC_FILE, __LINE__, waypoint, link, count, path);
}
} // namespace

void load_driver_map(const char* path)
{
    c_stage_file file(path);
    if (!file.is_open())
        fatal_error("%s(%d) - File open failed for file %s.\n", SRC_FILE, __LINE__, path);
    const int count = file.read_int32();
    // A record is nine 4-byte fields, 36 bytes. Checking the file's length first stops an
    // oversized count before the table is allocated.
    file.expect_records(count, 36);
    g_driver_map.alloc(count);
    for (int i = 0; i < count; ++i)
    {
        const int slot = g_driver_map.get_new();
        c_waypoint& w = g_driver_map[slot];
        // Clears the obstacle list too, which the file does not supply.
        w = c_waypoint{};
        w.m_type = file.read_int32();
        w.m_trigger = file.read_int32();
        w.m_position.x = file.read_float();
        w.m_position.y = file.read_float();
        w.m_position.z = file.read_float();
        w.m_next = file.read_int32();
        w.m_side_b = file.read_int32(); // side B is stored before side A
        w.m_side_a = file.read_int32();
        w.m_previous = file.read_int32();
        // Links are tested against the count, not the slots filled so far, because m_next may name
        // a later record.
        for (int link : {w.m_next, w.m_side_b, w.m_side_a, w.m_previous})
            check_link(slot, link, count, path);
        log_printf("Loaded type %d and trigger: %d on waypoint %d\n", w.m_type, w.m_trigger, slot);
    }
}
