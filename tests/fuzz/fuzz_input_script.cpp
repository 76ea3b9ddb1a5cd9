// The headless input script (`--input`): lines "TIME_MS down|up KEY".
#include "platform/headless/headless.h"
#include "tests/fuzz/common/fuzz_env.h"

#include <cmath>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::start(argc, argv, fuzz::START_FILES);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The length goes with the bytes, so a NUL in the input reaches the parser instead of ending
    // the text.
    const std::string text(reinterpret_cast<const char*>(data), size);
    fuzz::run(
        [&text]
        {
            std::vector<plat::ScriptEvent> events;
            std::string error;
            if (!plat::parse_input_script(text, events, error, "keys.txt"))
            {
                // rfind from position 0 matches only at the start, so this is a prefix test on the
                // name passed above.
                if (error.rfind("input script 'keys.txt' line ", 0) != 0)
                    fuzz::broken("a refused script whose message does not name it");
                return;
            }
            for (std::size_t i = 0; i < events.size(); ++i)
            {
                // A NaN is neither below 0 nor above the maximum, so the two range tests need the
                // finite test beside them.
                const plat::ScriptEvent& e = events[i];
                // Every event must fire: a time the tick count reaches, in order.
                if (!std::isfinite(e.time_ms) || e.time_ms < 0 || e.time_ms > plat::k_script_max_ms)
                    fuzz::broken("a script time that never comes");
                // Equal times are in order: 100, 100, 50 breaks only at the third event.
                if (i > 0 && e.time_ms < events[i - 1].time_ms)
                    fuzz::broken("script events out of time order");
                if (e.vk < 0 || e.vk > 255) fuzz::broken("a script key outside the key table");
            }
        });
    return 0;
}
