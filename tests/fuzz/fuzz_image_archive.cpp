// The image archive of the 2D graphics: its index ("rc.ind") and data
// ("rc.img") as one input (see fuzz_pair.h), opened as the game opens it and
// read whole and image by image, as surfaces and as memory images.
#include "libraries/dxdraw/sprite.h"
#include "tests/fuzz/common/fuzz_env.h"

#include <algorithm>
#include <vector>

namespace
{
constexpr int k_most_images = 256; // enough to reach every kind of record

void read_archive(int alloc_type)
{
    if (open_image_archive("FUZZ.img", alloc_type) != 0) return;
    std::vector<int> images;
    for (int i = 0; i < std::min(maxmemimages, k_most_images); ++i)
        images.push_back(i);
    images.push_back(-1);
    load_archive_images("FUZZ.img", "FUZZ.ind", images.data());
    free_all_mem_images();
    if (open_image_archive("FUZZ.img", alloc_type | IMGARC_LOAD_ALL) == 0) free_all_mem_images();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::start(argc, argv, fuzz::START_DISPLAY);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzz::t_pair pair = fuzz::split_pair(data, size);
    fuzz::write_file("FUZZ.ind", pair.first);
    fuzz::write_file("FUZZ.img", pair.second);
    for (int type : {MEMIMG_SURFACE_IMAGE, MEMIMG_MEMORY_IMAGE})
    {
        fuzz::run([type] { read_archive(type); });
        free_all_mem_images();
    }
    return 0;
}
