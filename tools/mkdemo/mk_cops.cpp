// The police of the demo track: the intel file's cop names and tactics. The
// first name is the police car the stage places, the second the roadblock car;
// both are "car_cfg.ini" [traffic] models.
#include "tools/mkdemo/writers.h"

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
} // namespace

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
