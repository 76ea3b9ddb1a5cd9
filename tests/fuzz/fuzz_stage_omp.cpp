// The placed objects of a stage (".omp"). The creator stands for the game's:
// it checks what the loader hands over.
#include "engine/rceng_main.h"
#include "engine/rd_main.h"
#include "tests/fuzz/common/fuzz_env.h"

#include <cstring>

namespace
{
void check_object(int, char* name, char* path, float, float, float, float, float, float, int, int,
                  int)
{
    if (!std::memchr(name, 0, 33)) fuzz::broken("an object name without its terminator");
    if (std::strcmp(path, "FUZZ.omp") != 0) fuzz::broken("the object path is not the file's");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::start(argc, argv, fuzz::START_FILES);
    rceng_set_track_object_creator(check_object);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::write_file("FUZZ.omp", data, size);
    fuzz::run([] { g_road.load_objects("FUZZ.omp"); });
    return 0;
}
