// The racers and the road traffic of the demo track: the intel file's racer
// types (one skill each, a mix of attack habits and boosts), the largest gaps
// between neighbouring race positions, and the traffic types with their
// shares of the "car_cfg.ini" [traffic] models.
#include "tools/mkdemo/mk_stage.h"
#include "tools/mkdemo/writers.h"

#include <string>

namespace mkdemo
{
namespace
{
// Racer 0 drives "RACER_5", racer 5 "RACER_0".
const char* const k_racer_types[6] = {
    "NOVICE,SLOW_START",
    "NORMAL,IRRITATING",
    "NORMAL,AGGRESSIVE,BOOST,40,4",
    "SKILLED,PUSHING",
    "SKILLED,FINAL_LAP,BOOST,25,3",
    "SKILLED,IRRITATING,AGGRESSIVE,BOOST,60,5,BOOST,85,3",
};
// Chunks between the racers in positions p and p + 1.
const int k_racer_distances[6] = {12, 10, 10, 10, 10, 12};

// Keywords, the vehicle, the share in percent.
const char* const k_traffic_types[] = {
    "TOO_SLOW,GRANNY,VAN,30",
    "SEDAN,45",
    "TOO_FAST,BLIND,SEDAN,15",
    "SLOPPY,RED_LIGHT,VAN,10",
};
} // namespace

std::string racer_intel_sections()
{
    std::string s = "[RACER TYPES]\n";
    for (int i = 0; i < 6; ++i)
        s += std::to_string(i) + "=" + k_racer_types[i] + "\n";
    s += "\n[RACER DISTANCES]\n";
    for (int p = 0; p < 6; ++p)
        s += "DISTANCE" + std::to_string(p) + std::to_string(p + 1) + "=" +
             std::to_string(k_racer_distances[p]) + "\n";
    return s + "\n";
}

std::string traffic_intel_sections()
{
    constexpr int count = sizeof k_traffic_types / sizeof k_traffic_types[0];
    std::string s = "[TRAFFIC TYPES]\nRANDOM=1\nCOUNT=" + std::to_string(count) + "\n";
    s += "MAX_TRAFFIC_RIGHT=" + std::to_string(k_max_traffic_right) + "\n";
    s += "MAX_TRAFFIC_LEFT=" + std::to_string(k_max_traffic_left) + "\n";
    for (int i = 0; i < count; ++i)
        s += std::to_string(i) + "=" + k_traffic_types[i] + "\n";
    return s + "\n";
}
} // namespace mkdemo

namespace mkdemo
{
void add_traffic_lights(Stage& s)
{
    const int n = static_cast<int>(s.chunks.size());
    // On the far straight, away from the start: right-side traffic stops at
    // chunk `at`, left-side traffic (driving against the chunk order) one on.
    const int at = 2 * n / 3;
    for (std::int32_t w : s.chunks[at].right)
        s.waypoints[w].trigger = 10;
    for (std::int32_t w : s.chunks[at + 1].left)
        s.waypoints[w].trigger = 10;
    float sx = 0, sz = 0;
    chunk_side(s, at, sx, sz);
    // Half way along the chunk, on the land beyond the right rail.
    const StageChunk& a = s.chunks[at];
    const StageChunk& b = s.chunks[at + 1];
    StageObject o;
    o.chunk = at;
    o.type = 4;
    o.name = "TRAFLITE";
    o.position[0] = (a.x + b.x) / 2 + 150.0f * sx;
    o.position[1] = (a.y + b.y) / 2;
    o.position[2] = (a.z + b.z) / 2 + 150.0f * sz;
    s.objects.push_back(o);
    s.definitions.push_back({"PILON.MSH", "RLIGHT.PCX", "TRAFLITE"});
}
} // namespace mkdemo
