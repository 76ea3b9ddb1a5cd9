// TGA pictures: the 16-bit wait screens and textures.
#include "libraries/dx3d/tga.h"
#include "libraries/dxdraw/pformat.h"
#include "tests/fuzz/common/fuzz_env.h"

// With the display started once, each input goes through FUZZ.tga into load_tga, which is given
// the display's pixel format.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::start(argc, argv, fuzz::START_DISPLAY);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::write_file("FUZZ.tga", data, size);
    fuzz::run(
        []
        {
            int w = 0, h = 0;
            plat::Surface* s = load_tga("FUZZ.tga", &w, &h, plat::DDSCAPS_SYSTEMMEMORY,
                                        xvga_pixel_format.pixel_format);
            // A null surface is skipped; others are released, so they don't pile up across inputs.
            if (s) s->release();
        });
    return 0;
}
