// The chunk data of a stage (".pmp"), read with the demo's drawing file.
#include "tests/fuzz/fuzz_stage_chunks.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::start_chunks(argc, argv, "DEMORING.rmp", "FUZZ.rmp");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::write_file("FUZZ.pmp", data, size);
    fuzz::load_fuzzed_chunks();
    return 0;
}
