// The launcher's pictures (the dialogs' bitmaps and the icon), read as the
// dialogs read them, from memory and from the file. A picture that reads has
// sides within the reader's limits and all of its pixels; one that does not
// is empty.
#include "launcher/ld_bitmap.h"
#include "tests/fuzz/common/fuzz_env.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::start(argc, argv, fuzz::START_FILES);
    return 0;
}

namespace
{
void check(bool read, const ld::c_bitmap& b)
{
    if (!read)
    {
        if (b.m_width != 0 || b.m_height != 0 || !b.m_rgb.empty())
            fuzz::broken("a refused picture is not empty");
        return;
    }
    if (b.m_width < 1 || b.m_height < 1 || b.m_width > ld::k_bitmap_max_side ||
        b.m_height > ld::k_bitmap_max_side ||
        static_cast<long>(b.m_width) * b.m_height > ld::k_bitmap_max_pixels)
        fuzz::broken("a picture's sides are outside the limits");
    if (b.m_rgb.size() != static_cast<std::size_t>(b.m_width) * b.m_height * 3)
        fuzz::broken("a picture's pixels do not fill it");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ld::c_bitmap from_memory, from_file;
    const bool read = ld::ld_decode_bitmap(data, size, from_memory);
    check(read, from_memory);
    fuzz::write_file("FUZZ.bmp", data, size);
    fuzz::run(
        [&]
        {
            const bool file_read = ld::ld_read_bitmap("FUZZ.bmp", from_file);
            check(file_read, from_file);
            if (file_read != read || from_file.m_rgb != from_memory.m_rgb)
                fuzz::broken("the file reads otherwise than its bytes");
        });
    return 0;
}
