// Bitmap fonts (".fnt").
#include "libraries/dxdraw/font.h"
#include "tests/fuzz/common/fuzz_env.h"

#include <cstdio>
#include <cstdlib>

namespace
{
// A loaded set belongs to its caller, who never gives it back in the game
// (fonts live as long as the program): here each input's set goes again.
void release_set(t_ascii_set& set)
{
    if (!set.chars) return;
    for (int i = 0; i < ASCII_CHAR_COUNT; ++i)
        if (t_ascii_glyph* g = set.chars[i].glyph)
        {
            if (g->surface) g->surface->release();
            std::free(g);
        }
    std::free(set.chars);
    set.chars = nullptr;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::start(argc, argv, fuzz::START_DISPLAY);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::write_file("FUZZ.fnt", data, size);
    static t_ascii_set set;
    set = t_ascii_set{};
    std::snprintf(set.file_name, sizeof set.file_name, "%s", "FUZZ.fnt");
    fuzz::run(
        []
        {
            const int result = Load_new_ascii_set(&set);
            // A set that failed keeps no half-made characters.
            if (result != 0 && set.chars != nullptr) fuzz::broken("a failed font kept storage");
            if (result == 0 && set.chars == nullptr) fuzz::broken("a font without characters");
        });
    release_set(set);
    return 0;
}
