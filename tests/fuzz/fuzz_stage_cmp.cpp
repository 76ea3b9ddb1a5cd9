// The rails of a stage (".cmp").
#include "engine/rd_rail.h"
#include "libraries/dx3d/math3d.h"
#include "tests/fuzz/common/fuzz_env.h"

// Setup runs once and includes math3d_init; after that each input is written to FUZZ.cmp and
// loaded by load_rails inside fuzz::run.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::start(argc, argv, fuzz::START_FILES);
    math3d_init(4096);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::write_file("FUZZ.cmp", data, size);
    fuzz::run([] { load_rails("FUZZ.cmp"); });
    return 0;
}
