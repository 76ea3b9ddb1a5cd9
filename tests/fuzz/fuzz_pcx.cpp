// PCX pictures, read every way the game reads them: size, palette, onto the
// back screen, into a surface and into a texture.
#include "libraries/dxdraw/initlib.h"
#include "libraries/dxdraw/pformat.h"
#include "libraries/dxdraw/rcpcx.h"
#include "tests/fuzz/common/fuzz_env.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::start(argc, argv, fuzz::START_DISPLAY);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::write_file("FUZZ.pcx", data, size);
    fuzz::run(
        []
        {
            int w = 0, h = 0;
            get_pcx_size("FUZZ.pcx", &w, &h);
            load_pcx_palette("FUZZ.pcx", 0);
            load_pcx_to_focus(FOCUS_BACK_SCREEN, "FUZZ.pcx", 25);
            if (plat::Surface* s = load_pcx_surface("FUZZ.pcx", &w, &h)) s->release();
            if (plat::Surface* s = load_pcx_texture("FUZZ.pcx", &w, &h, plat::DDSCAPS_SYSTEMMEMORY,
                                                    xvga_pixel_format.pixel_format))
                s->release();
        });
    return 0;
}
