/*
 * Keeps a table of numbered image slots and fills it from an archive file, converting pixels to
 * the screen's format while they are read. open_image_archive sizes the table from the file's
 * header and can load every record in file order; load_archive_images later fetches chosen records
 * through a separate index file. Both go through read_image_record, which sets a slot's size and
 * then allocates, locks, fills and unlocks it, so the table and the pixel conversion mode must be
 * set up before any load. add_needed_images gathers image numbers into a list ended by -1, the
 * form load_archive_images and free_image_list walk.
 */
#include "libraries/dxdraw/sprite.h"
#include "libraries/dxdraw/fileio.h"
#include "libraries/dxdraw/lefile.h"
#include "libraries/dxdraw/msg.h"
#include "libraries/dxdraw/pformat.h"
#include "libraries/dxdraw/surface.h"
#include "platform/core/files.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

t_mem_image* mem_image = nullptr;
int maxmemimages = -1;
int mem_images_present = 0;
int mem_images_allocated = 0;
// A heap copy made by init_animations; the frame arrays it points to still belong to the caller.
t_xvga_anim* xvga_anims = nullptr;
int xvga_anim_count = 0;
int needed_images[MAX_NEEDED_IMAGES + 1];
int nr_needed_images = 0;

namespace
{
// The needed list is a list ended by -1 from the start.
const bool s_needed_cleared = (clear_needed_images(), true);

// Callers index the table straight after this check, so a bad number or a missing table has to end
// in the fatal error here.
void check_index(int image)
{
    if (image < 0 || image >= maxmemimages || !mem_image)
        fatal_error(" %s(%d) : index out of mem_image array failure %d\n", SRC_FILE, __LINE__,
                    image);
}

// The value is signed: the bytes FF FF give -1, not 65535. On a failed read *out keeps its old
// value.
bool read_le16(std::FILE* f, int* out)
{
    std::int16_t v = 0;
    if (!c_le_file(f).i16(v)) return false;
    *out = v;
    return true;
}

// Reads an image record's size and hot spot into its slot, allocates the
// slot and reads its pixels. 0, or 1001 on a read error.
int read_image_record(std::FILE* f, int image)
{
    // The stored order is width, height, hot spot x, hot spot y. A width or height below 1 passes
    // by the length check and is stopped as fatal in alloc_mem_image.
    t_mem_image& m = mem_image[image];
    int v[4];
    for (int& x : v)
        if (!read_le16(f, &x)) return 1001;
    m.mem_xsize = v[0];
    m.mem_ysize = v[1];
    m.hot_x = v[2];
    m.hot_y = v[3];
    // The pixels must be in the file before the image is sized from its header.
    if (m.mem_xsize > 0 && m.mem_ysize > 0 &&
        !c_le_file(f).holds(static_cast<long long>(m.mem_xsize) * m.mem_ysize,
                            archive_pixel_bytes()))
        return 1001;
    alloc_mem_image(image);
    int pitch = 0;
    // The pitch has to come from the lock, because a surface's rows may be longer than its pixels.
    // If memory ran out above, the slot is still unallocated and this lock is fatal.
    auto* rows = static_cast<unsigned char*>(lock_mem_image(image, &pitch));
    const int result = read_converted_rows(f, rows, pitch, m.mem_xsize, m.mem_ysize);
    // Unlocked before the result is looked at, so a read error does not leave the surface locked.
    // The slot then stays allocated with the rows read so far.
    unlock_mem_image(image);
    return result;
}

void log_conversion_mode()
{
    switch (xvga_pixel_format.conversion_mode)
    {
    case PIXCONV_NONE:
        log_printf("pf none\n");
        break;
    case PIXCONV_8_TO_16:
        log_printf("converting to 16 bits\n");
        break;
    case PIXCONV_8_TO_24:
        log_printf("converting to 24 bits\n");
        break;
    case PIXCONV_24_TO_16:
        log_printf("converting from 24 to 16 bits\n");
        break;
    default:
        break;
    }
}
} // namespace

// Only the 24 to 16 bit mode reads three-byte pixels; in the other modes a stored pixel is one
// palette index.
int archive_pixel_bytes()
{
    return xvga_pixel_format.conversion_mode == PIXCONV_24_TO_16 ? 3 : 1;
}

// Works through a buffer of one stored row, since stored and converted pixels can differ in size.
// In the 24 to 16 bit mode a row 10 pixels wide takes 30 bytes from the stream and writes 20. On a
// short read the rows already converted stay in place.
int read_converted_rows(std::FILE* stream, unsigned char* rows, int pitch, int width, int height)
{
    const int mode = xvga_pixel_format.conversion_mode;
    std::vector<unsigned char> in(static_cast<size_t>(width) * archive_pixel_bytes());
    for (int y = 0; y < height; ++y)
    {
        if (std::fread(in.data(), 1, in.size(), stream) != in.size()) return 1001;
        // Rows start a pitch apart, not a width apart; bytes between the last pixel and the next
        // row are left untouched.
        unsigned char* row = rows + static_cast<long>(y) * pitch;
        for (int x = 0; x < width; ++x)
            switch (mode)
            {
            case PIXCONV_NONE:
                row[x] = in[x];
                break;
            case PIXCONV_8_TO_16:
            {
                const auto p = static_cast<std::uint16_t>(convert_color(in[x], 8));
                // Copied as bytes, so the row need not be aligned for 16-bit writes.
                std::memcpy(row + 2 * x, &p, 2);
                break;
            }
            case PIXCONV_8_TO_24:
                write_converted_pixel(in[x], 8, row + 3 * x);
                break;
            case PIXCONV_24_TO_16:
            {
                // The first byte goes lowest: FF 80 00 becomes 0x0080FF.
                const std::uint32_t c = in[3 * x] | (in[3 * x + 1] << 8) | (in[3 * x + 2] << 16);
                const auto p = static_cast<std::uint16_t>(convert_color(c, 24));
                std::memcpy(row + 2 * x, &p, 2);
                break;
            }
            // An unknown mode still consumes the row from the stream but writes nothing.
            default:
                break;
            }
    }
    return 0;
}

// Replaces the whole table. A count below 1 returns 2000 before anything is freed, so the old
// table survives that case; when the new allocation fails the old one is already gone.
int alloc_mem_images(int count, int alloc_type)
{
    if (count <= 0) return 2000;
    if (alloc_type != MEMIMG_SURFACE_IMAGE && alloc_type != MEMIMG_MEMORY_IMAGE)
        fatal_error(" %s(%d) : alloc_mem_images : unkown alloc type %d\n", SRC_FILE, __LINE__,
                    alloc_type);
    // The slots own their surfaces and pixels, so these must go before the table that holds the
    // only pointers to them.
    free_all_mem_images();
    std::free(mem_image);
    // Zeroed memory matters: it makes each new slot count as unallocated, with null pointers.
    mem_image =
        static_cast<t_mem_image*>(std::calloc(static_cast<size_t>(count), sizeof(t_mem_image)));
    if (!mem_image)
    {
        maxmemimages = -1;
        return 2000;
    }
    maxmemimages = count;
    for (int i = 0; i < count; ++i)
        mem_image[i].alloc_type = alloc_type;
    mem_images_allocated = 1;
    return 0;
}

// Takes the size from the slot, so mem_xsize and mem_ysize must be set first. Returns 2000 when
// pixel memory runs out, leaving the slot unallocated; a surface that cannot be created is fatal
// instead.
int alloc_mem_image(int image)
{
    check_index(image);
    t_mem_image& m = mem_image[image];
    if (m.mem_xsize < 1)
        fatal_error(" %s(%d) : illegal mem_xsize ( %d ) = %d\n", SRC_FILE, __LINE__, image,
                    m.mem_xsize);
    if (m.mem_ysize < 1)
        fatal_error(" %s(%d) : illegal mem_ysize ( %d ) = %d\n", SRC_FILE, __LINE__, image,
                    m.mem_ysize);
    if (m.allocated) // loading a slot again replaces its pixels
        free_mem_image(image);
    if (m.alloc_type == MEMIMG_SURFACE_IMAGE)
    {
        m.surface = make_keyed_mem_surface(m.mem_xsize, m.mem_ysize);
    }
    else if (m.alloc_type == MEMIMG_MEMORY_IMAGE)
    {
        // Sized by the loaded pixel, so that loading on a deeper screen stays inside.
        const long size = static_cast<long>(m.mem_xsize) * m.mem_ysize;
        m.pixels =
            std::calloc(static_cast<size_t>(size), static_cast<size_t>(conversion_pixel_bytes()));
        if (!m.pixels) return 2000;
    }
    else
        fatal_error(" %s(%d) : illegal alloc type %d for mem image #%d\n", SRC_FILE, __LINE__,
                    m.alloc_type, image);
    m.allocated = 1;
    return 0;
}

// Freeing an unallocated slot does nothing, so repeats are harmless. Size, hot spot and alloc type
// remain, and the slot can be allocated again.
void free_mem_image(int image)
{
    check_index(image);
    t_mem_image& m = mem_image[image];
    if (m.alloc_type != MEMIMG_SURFACE_IMAGE && m.alloc_type != MEMIMG_MEMORY_IMAGE)
        fatal_error(" %s(%d) : illegal alloc type %d for mem image #%d\n", SRC_FILE, __LINE__,
                    m.alloc_type, image);
    if (!m.allocated) return;
    if (m.alloc_type == MEMIMG_SURFACE_IMAGE)
    {
        if (m.surface) m.surface->release();
        m.surface = nullptr;
    }
    else
        std::free(m.pixels);
    // For a surface image this is just the pointer of the last lock, which is dropped and not
    // freed.
    m.pixels = nullptr;
    m.allocated = 0;
}

void* lock_mem_image(int image, int* pitch)
{
    check_index(image);
    t_mem_image& m = mem_image[image];
    if (!m.allocated)
        fatal_error(" %s(%d) : locking unallocated mem image %d\n", SRC_FILE, __LINE__, image);
    // The surface's pointer is kept in the slot because unlock_mem_image has to hand the same one
    // back. A memory image has no padding, so its pitch is simply width times pixel size.
    if (m.alloc_type == MEMIMG_SURFACE_IMAGE)
        m.pixels = lock_surface(m.surface, pitch);
    else
        *pitch = m.mem_xsize * conversion_pixel_bytes();
    return m.pixels;
}

// Needed after each lock of a surface image; for a memory image it does nothing.
void unlock_mem_image(int image)
{
    check_index(image);
    t_mem_image& m = mem_image[image];
    if (m.alloc_type == MEMIMG_SURFACE_IMAGE) unlock_surface(m.surface, m.pixels);
}

// Stops at the first negative entry. A number listed twice is freed once.
void free_image_list(const int* images)
{
    if (!mem_image) return;
    for (; *images >= 0; ++images)
        free_mem_image(*images);
}

void free_all_mem_images()
{
    if (!mem_image) return;
    for (int i = 0; i < maxmemimages; ++i)
        if (mem_image[i].allocated) free_mem_image(i);
}

int open_image_archive(const char* data_path, int flags)
{
    // The flags carry the alloc type and the load bit together: 3 means surface images (2) loaded
    // at once (1), and 5 means memory images loaded at once.
    const int alloc_type = flags & ~IMGARC_LOAD_ALL;
    std::FILE* f = plat::open_file(data_path, "rb");
    if (!f) rc_refuse_irregular_file(data_path);
    if (!f) return 1000;
    // The header stores the highest image number, not the count: 99 gives 100 slots. A header of
    // -1 gives a count of 0, which alloc_mem_images refuses.
    int last = 0;
    if (std::fseek(f, 0, SEEK_SET) != 0 || !read_le16(f, &last))
    {
        std::fclose(f);
        return 1001;
    }
    log_printf("%s maxmemimages = %d\n", data_path, last + 1);
    if (alloc_mem_images(last + 1, alloc_type) != 0)
    {
        std::fclose(f);
        return 2000;
    }
    if (flags & IMGARC_LOAD_ALL)
    {
        log_printf("%s allocating images\n", data_path);
        // No seeking is needed, as the records follow the header in image order and each read ends
        // where the next begins.
        for (int i = 0; i <= last; ++i)
        {
            log_printf("%s allocating image %d\n", data_path, i);
            if (read_image_record(f, i) != 0)
            {
                mem_images_present = 0;
                std::fclose(f);
                return 1001;
            }
        }
        log_printf("%s allocating images done\n", data_path);
    }
    std::fclose(f);
    // Set even when no pixels were loaded: it then means that the table is ready for
    // load_archive_images.
    mem_images_present = 1;
    return 0;
}

// Without a table this reports success and opens nothing. Loading ends at the first error, and
// images loaded before it stay in their slots.
int load_archive_images(const char* data_path, const char* index_path, const int* images)
{
    if (!mem_image) return 0;
    std::FILE* data = plat::open_file(data_path, "rb");
    if (!data) rc_refuse_irregular_file(data_path);
    if (!data) return 1000;
    std::FILE* index = plat::open_file(index_path, "rb");
    if (!index)
    {
        rc_refuse_irregular_file(index_path);
        std::fclose(data);
        return 1000;
    }
    log_conversion_mode();
    int result = 0;
    for (; result == 0 && *images >= 0; ++images)
    {
        const int n = *images;
        check_index(n);
        // Image 0's record follows the data file's 2-byte header; the index
        // holds the offsets of images 1 on.
        long offset = 2;
        if (n > 0)
        {
            // Offsets are 4 bytes each, starting at byte 2: image 1 is at 2, image 2 at 6, image 3
            // at 10.
            if (std::fseek(index, 4L * n - 2, SEEK_SET) != 0)
                fatal_error("%s(%d) : index file seek error (probably wrong index %d)", SRC_FILE,
                            __LINE__, n);
            unsigned char b[4];
            if (std::fread(b, 1, 4, index) != 4)
            {
                // Leaves the loop instead of returning, so that both files are closed below.
                result = 1001;
                break;
            }
            offset = le_i32(b);
        }
        if (std::fseek(data, offset, SEEK_SET) != 0)
            result = 1001;
        else
            result = read_image_record(data, n);
    }
    std::fclose(index);
    std::fclose(data);
    return result;
}

int init_animations(const t_xvga_anim* animations)
{
    int count = 0;
    // Either field being -1 ends the list, so a real animation cannot use -1 as its value.
    while (animations[count].frame_count != -1 && animations[count].value != -1)
        ++count;
    // At least one entry is requested, because calloc of zero entries may return null and would
    // look like a failure.
    auto* table = static_cast<t_xvga_anim*>(
        std::calloc(static_cast<size_t>(count ? count : 1), sizeof(t_xvga_anim)));
    if (!table) return 2000;
    // Copies the frames pointers, not the frames, so the caller's frame arrays must outlive the
    // table.
    for (int i = 0; i < count; ++i)
        table[i] = animations[i];
    // The old table is freed only once the new one is complete; after a failure it is still in
    // use.
    std::free(xvga_anims);
    xvga_anims = table;
    xvga_anim_count = count;
    return 0;
}

// Filling every entry, not just resetting the count, is what keeps the list ended by -1 while
// add_needed_images appends.
void clear_needed_images()
{
    for (int& n : needed_images)
        n = -1;
    nr_needed_images = 0;
}

// Adds to what is already listed, so call clear_needed_images first for a fresh set. The numbers
// in animations index table without a range check.
void add_needed_images(const t_xvga_anim* table, const int* animations)
{
    for (; *animations != -1; ++animations)
    {
        const t_xvga_anim& a = table[*animations];
        for (int f = 0; f < a.frame_count; ++f)
        {
            const int image = a.frames[f].image;
            bool present = false;
            for (int i = 0; i < nr_needed_images && !present; ++i)
                present = needed_images[i] == image;
            // Frames showing images 5, 6, 5 add just 5 and 6. Once the list is full, further
            // images are left out silently.
            if (!present && nr_needed_images < MAX_NEEDED_IMAGES)
                needed_images[nr_needed_images++] = image;
        }
    }
}
