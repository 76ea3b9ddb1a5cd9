// The police of the demo track: the intel file's cop names and tactics. The
// first name is the police car the stage places, the second the roadblock car;
// both are "car_cfg.ini" [traffic] models.
#include "tools/mkdemo/mk_stage.h"
#include "tools/mkdemo/writers.h"

#include <cmath>
#include <string>

namespace mkdemo
{
namespace
{
// Every tactic starts close to the target and ends with a stage that keeps
// the police car behind it, so a target that stops can be arrested.
const char* const k_default_tactics[] = {
    "SIGN,3,BESIDE,4,MEGAPHONE,3,FRONT,4,ROAD_BLOCK,0,PUSHING,3,STATUS,30",
    "BESIDE,3,INTO,3,SIGN,3,HANDBRAKE,4,STATUS,30",
    "MEGAPHONE,4,SIGN,4,STATUS,30",
};
const char* const k_coptype0_tactics[] = {
    "SIGN,3,BESIDE,4,MEGAPHONE,3,FRONT,4,ROAD_BLOCK,0,PUSHING,3,STATUS,30",
    "SIGN,2,MEGAPHONE,3,INTO,3,STATUS,30",
};

std::string tactic_section(const std::string& name, const char* const* lines, int count)
{
    std::string s = "[" + name + "]\nCOUNT=" + std::to_string(count) + "\n";
    for (int i = 0; i < count; ++i)
        s += std::to_string(i) + "=" + lines[i] + "\n";
    return s + "\n";
}
constexpr double k_pi = 3.14159265358979323846;
constexpr int k_police_car_type = 9;
// The police cars wait in the inner oncoming lane, clear of the lanes the
// player and the racers start in and of the outer lanes the drive tests use: one on the first straight, one on the
// fourth, both in 60 km/h sections.
const double k_police_at[] = {0.11, 0.74};
constexpr float k_waiting_lane = -0.5f * RoadLayout::lane_width;

// Heading in degrees of the direction (dx, dz), as the engine turns objects
// (a quarter turn from the x axis).
float heading_degrees(double dx, double dz)
{
    if (dx == 0) dx = 0.1;
    return static_cast<float>(std::atan(dz / dx) * 180 / k_pi + (dx > 0 ? 270 : 90));
}
} // namespace

void add_police_cars(Stage& s)
{
    const int n = static_cast<int>(s.chunks.size());
    s.definitions.push_back({"COPCBODY.MSH", "COPC.PCX", "POLICE_CAR"});
    for (double at : k_police_at)
    {
        const int chunk = static_cast<int>(at * n);
        const StageChunk& a = s.chunks[chunk];
        const StageChunk& b = s.chunks[(chunk + 1) % n];
        float sx, sz;
        chunk_side(s, chunk, sx, sz);
        StageObject o;
        o.chunk = chunk;
        o.type = k_police_car_type;
        o.name = "POLICE_CAR";
        o.position[0] = a.x + 0.3f * (b.x - a.x) + sx * k_waiting_lane;
        o.position[2] = a.z + 0.3f * (b.z - a.z) + sz * k_waiting_lane;
        o.rotation[1] = heading_degrees(b.x - a.x, b.z - a.z);
        o.sound_type = -1;
        s.objects.push_back(o);
    }
}

std::string cop_intel_sections()
{
    std::string s = "[COP NAMES]\nCOUNT=2\n0=" + std::string(k_cop_car_name) +
                    "\n1=" + k_roadblock_car_name + "\n\n";
    s += tactic_section("DEFAULT TACTICS", k_default_tactics, 3);
    s += tactic_section("COPTYPE_0 TACTICS", k_coptype0_tactics, 2);
    s += "[COPTYPE_1 TACTICS]\nCOUNT=0\n\n[COPTYPE_2 TACTICS]\nCOUNT=0\n\n";
    return s;
}
} // namespace mkdemo
