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
// Every tactic ends with a long FRONT stage: a police car that is behind its
// target catches up with it there, so a target that stops is arrested. The
// police model of the demo (cop type 0) follows, talks through the megaphone
// and sets up a roadblock; one default tactic also drives beside the target,
// pushes it, drives into its lane and spins across the road before it.
const char* const k_default_tactics[] = {
    "SIGN,2,MEGAPHONE,2,ROAD_BLOCK,0,FRONT,60",
    "MEGAPHONE,2,SIGN,2,FRONT,60",
    "SIGN,1,BESIDE,3,PUSHING,3,INTO,2,HANDBRAKE,2,STATUS,2,FRONT,60",
};
const char* const k_coptype0_tactics[] = {
    "SIGN,2,MEGAPHONE,2,ROAD_BLOCK,0,FRONT,60",
    "MEGAPHONE,2,SIGN,2,ROAD_BLOCK,0,FRONT,60",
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
// player and the racers start in and of the outer lanes the drive tests use:
// two in the 60 km/h section after the start, one in the one on the fourth
// straight. A police car that has arrested the player leaves the race once it
// is left behind, so it takes three of them to arrest the player three times.
const double k_police_at[] = {0.11, 0.18, 0.76};
constexpr float k_waiting_lane = -0.5f * RoadLayout::lane_width;

// The placement's rotation in degrees that turns an object to the direction
// (dx, dz): a heading of 0 faces +z, and the angle grows clockwise seen
// from above.
float heading_degrees(double dx, double dz)
{
    return static_cast<float>(90 - std::atan2(dz, dx) * 180 / k_pi);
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
