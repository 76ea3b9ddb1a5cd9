// The police settings: "INTEL.INI" (limits and speed limits, and the name of
// the track's intel file) and that file's police sections (cop names, default
// tactics and the tactics of each cop type), a pair of files (fuzz_pair.h).
// Every speed limit that loads is finite and one a car can drive, and every
// count stays within the table it fills.
#include "game/ai_cops.h"
#include "game/gm_settings.h"
#include "tests/fuzz/common/fuzz_env.h"

#include <cmath>

namespace
{
void check_limits()
{
    const t_violation_limits& v = g_violation_limits;
    for (float limit : {v.m_max_speed60, v.m_max_speed80, v.m_max_speed120, v.m_no_max_speed})
        if (!(limit >= 0 && limit <= 500)) fuzz::broken("a speed limit no car can drive");
}

void check_table(const t_tactic_table& t)
{
    if (t.m_count < 0 || t.m_count > AI_MAX_TACTICS)
        fuzz::broken("a tactic count beyond its table");
    for (const t_tactic& tactic : t.m_tactics)
    {
        bool ended = false;
        for (const t_tactic_stage& s : tactic.m_stages)
        {
            if (s.m_type < AI_STAGE_END || s.m_type >= AI_STAGE_TYPES)
                fuzz::broken("a tactic stage of no type");
            ended = ended || s.m_type == AI_STAGE_END;
        }
        if (!ended) fuzz::broken("a tactic without its end mark");
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::start(argc, argv, fuzz::START_FILES);
    g_etappe = 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzz::t_pair files = fuzz::split_pair(data, size);
    fuzz::write_file("INTEL.INI", files.first);
    fuzz::write_file("ETAPPE0.INI", files.second);
    if (fuzz::run([] { load_intel_info(); })) check_limits();
    g_cop_name_count = -1;
    if (fuzz::run([] { ai_cops_read_cop_names(); }) &&
        (g_cop_name_count < 0 || g_cop_name_count >= AI_MAX_COP_NAMES))
        fuzz::broken("a cop name count beyond its table");
    if (fuzz::run([] { ai_cops_read_tactic_tables(); }))
    {
        check_table(g_default_tactics);
        for (const t_tactic_table& t : g_cop_type_tactics)
            check_table(t);
    }
    return 0;
}
