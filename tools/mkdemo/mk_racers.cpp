// The racers and the road traffic of the demo track: the intel file's racer
// types (one skill each, a mix of attack habits and boosts), the largest gaps
// between neighbouring race positions, and the traffic types with their
// shares of the "car_cfg.ini" [traffic] models.
#include "tools/mkdemo/mk_stage.h"
#include "tools/mkdemo/writers.h"

#include <cstddef>
#include <string>
#include <vector>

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
const int k_racer_distances[6] = {40, 36, 36, 36, 36, 40};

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
void add_stop_lines(Stage& s)
{
    const int n = static_cast<int>(s.chunks.size());
    // At the traffic lights of the track objects: right-side traffic stops in
    // their chunk, left-side traffic (driving against the chunk order) one on.
    // The outer lane of each side has no stop line, so that the cars waiting
    // at red never close the whole road to the racers and police.
    const int at = k_traffic_light_chunk * n / 150;
    const std::vector<std::int32_t>& right = s.chunks[at].right;
    const std::vector<std::int32_t>& left = s.chunks[at + 1].left;
    for (std::size_t lane = 0; lane + 1 < right.size(); ++lane)
        s.waypoints[right[lane]].trigger = 10;
    for (std::size_t lane = 0; lane + 1 < left.size(); ++lane)
        s.waypoints[left[lane]].trigger = 10;
}
} // namespace mkdemo
