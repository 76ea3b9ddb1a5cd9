// The headless input script (`--input`): lines "TIME_MS down|up KEY".
#include "platform/headless/headless.h"
#include "tests/fuzz/common/fuzz_env.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::start(argc, argv, fuzz::START_FILES);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    fuzz::run(
        [&text]
        {
            std::vector<plat::ScriptEvent> events;
            std::string error;
            if (!plat::parse_input_script(text, events, error))
            {
                if (error.empty()) fuzz::broken("a refused script without a message");
                return;
            }
            for (std::size_t i = 1; i < events.size(); ++i)
                if (events[i].time_ms < events[i - 1].time_ms)
                    fuzz::broken("script events out of time order");
        });
    return 0;
}
