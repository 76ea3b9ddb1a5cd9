// The chunk drawing of a stage (".rmp": planes and colours), read with the
// demo's chunk data.
#include "tests/fuzz/fuzz_stage_chunks.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::start_chunks(argc, argv, "DEMORING.pmp", "FUZZ.pmp");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::write_file("FUZZ.rmp", data, size);
    fuzz::load_fuzzed_chunks();
    return 0;
}
