/*
 * Loads bitmap fonts into records owned by the caller and keeps track of the current one. A font
 * file starts with a directory of 256 characters, and each character's pixels are read into a
 * colour-keyed surface of its own. Locking, unlocking and spacing act on the current set, not on
 * one passed in. The loader therefore makes the new set current while it reads the pixels and
 * afterwards puts the previous one back. The two global spacings mirror those of the current set.
 */
#include "libraries/dxdraw/font.h"
#include "libraries/dxdraw/lefile.h"
#include "libraries/dxdraw/fileio.h"
#include "libraries/dxdraw/msg.h"
#include "libraries/dxdraw/pformat.h"
#include "libraries/dxdraw/sprite.h"
#include "libraries/dxdraw/surface.h"

#include <cstdint>
#include <cstdlib>

t_ascii_set* current_ascii_set = nullptr;
// 1 exactly while a set is selected; select_ascii_set writes it together with the pointer.
int current_ascii_flag = 0;
int current_char_spacing = 0;
int current_line_spacing = 0;

namespace
{
// Eight bytes per character: 16-bit width, 16-bit height and 32-bit offset, 2048 bytes in all.
constexpr int DIRECTORY_SIZE = ASCII_CHAR_COUNT * 8;

struct t_fnt_entry
{
    int width;
    int height;
    // Counted from the start of the font file.
    long offset;
};

// The gate for locking and unlocking: a set must be current, the code inside it and the character
// must have pixels, otherwise the program ends. The action is just a word for the message.
t_ascii_char& checked_char(int code, const char* action)
{
    if (!current_ascii_set)
        fatal_error(" %s(%d) : current ascii set not defined\n", SRC_FILE, __LINE__);
    if (code < 0 || code >= current_ascii_set->char_count)
        fatal_error(" %s(%d) : index out of mem_image array failure %d\n", SRC_FILE, __LINE__,
                    code);
    t_ascii_char& c = current_ascii_set->chars[code];
    if (c.kind == ASCII_CHAR_UNAVAILABLE)
        fatal_error(" %s(%d) : %s ascii char that is unavailable %d\n", SRC_FILE, __LINE__, action,
                    code);
    return c;
}

// Copes with a half-built set: the arrays start zeroed, so a glyph or surface that was never made
// is null and is skipped. Clearing chars makes a second call harmless.
void free_set_storage(t_ascii_set* set)
{
    if (!set->chars) return;
    for (int i = 0; i < ASCII_CHAR_COUNT; ++i)
        if (t_ascii_glyph* g = set->chars[i].glyph)
        {
            if (g->surface) g->surface->release();
            std::free(g);
        }
    std::free(set->chars);
    set->chars = nullptr;
}

// Makes the character's keyed surface and reads its pixels. 0 or 1001.
int import_char(std::FILE* f, t_ascii_set* set, int code, const t_fnt_entry& e)
{
    t_ascii_char& c = set->chars[code];
    // An empty character is normal in a font and counts as success; only locking it later is
    // fatal.
    if (e.width < 1 || e.height < 1)
    {
        c.kind = ASCII_CHAR_UNAVAILABLE;
        c.glyph->width = 0;
        c.glyph->height = 0;
        return 0;
    }
    // Must be set before the lock below, since the zeroed kind means unavailable and checked_char
    // would refuse it.
    c.kind = ASCII_CHAR_SURFACE;
    c.glyph->width = e.width;
    c.glyph->height = e.height;
    if (rc_fseek(f, e.offset, SEEK_SET) != 0) return 1001;
    // The glyph's pixels must be in the file before its surface is sized.
    if (!c_le_file(f).holds(static_cast<long long>(e.width) * e.height, archive_pixel_bytes()))
        return 1001;
    c.glyph->surface = make_keyed_mem_surface(e.width, e.height);
    int pitch = 0;
    // Finds the character through the current set, so the set being loaded must already be
    // selected.
    auto* rows = static_cast<unsigned char*>(lock_ascii_char(code, &pitch));
    // The result is kept rather than returned at once, so that the surface is unlocked after a
    // failed read too.
    const int result = read_converted_rows(f, rows, pitch, e.width, e.height);
    unlock_ascii_char(code, rows);
    return result;
}

// Everything after the file is open: 0, 1000, 1001 or 2000.
int load_from(std::FILE* f, t_ascii_set* set)
{
    // The extra 8 bytes hold the four 16-bit header values behind the directory.
    unsigned char dir[DIRECTORY_SIZE + 8];
    if (std::fread(dir, 1, sizeof dir, f) != sizeof dir) return 1001;
    t_fnt_entry entries[ASCII_CHAR_COUNT];
    int largest = -1;
    long largest_size = 0;
    for (int i = 0; i < ASCII_CHAR_COUNT; ++i)
    {
        // Character 65, for example, has its width at byte 520, its height at 522 and its offset
        // at 524.
        entries[i] = {le_i16(dir + 8 * i), le_i16(dir + 8 * i + 2), le_i32(dir + 8 * i + 4)};
        const long size = static_cast<long>(entries[i].width) * entries[i].height;
        // Width and height are tested one by one because two negative values would give a positive
        // product. Of equally large characters the first is kept.
        if (entries[i].width > 0 && entries[i].height > 0 && size > largest_size)
        {
            largest = i;
            largest_size = size;
        }
    }
    if (largest < 0) return 1000;
    log_printf("\tLargest buffer size of character set found, %ld of char %d.\n", largest_size,
               largest);
    for (int i = 0; i < 4; ++i)
        set->header[i] = le_i16(dir + DIRECTORY_SIZE + 2 * i);
    set->char_spacing = 0;
    set->line_spacing = 0;
    set->kind = ASCII_SET_KIND;
    // Needed before the import, because checked_char compares each code with it.
    set->char_count = ASCII_CHAR_COUNT;
    set->largest_width = entries[largest].width;
    set->largest_height = entries[largest].height;
    // Zeroed memory makes every character unavailable and every glyph pointer null, which
    // free_set_storage relies on if a later step fails.
    set->chars = static_cast<t_ascii_char*>(std::calloc(ASCII_CHAR_COUNT, sizeof(t_ascii_char)));
    if (!set->chars) return 2000;
    for (int i = 0; i < ASCII_CHAR_COUNT; ++i)
        if (!(set->chars[i].glyph =
                  static_cast<t_ascii_glyph*>(std::calloc(1, sizeof(t_ascii_glyph)))))
            return 2000;
    select_ascii_set(set);
    log_printf("\tImporting char data\n");
    for (int i = 0; i < ASCII_CHAR_COUNT; ++i)
        if (import_char(f, set, i, entries[i]) != 0) return 1001;
    return 0;
}
} // namespace

int Load_new_ascii_set(t_ascii_set* set)
{
    t_ascii_set* previous = current_ascii_set;
    log_printf("Load_new_ascii_set(%s) \n", set->file_name);
    std::FILE* f = rc_fopen(set->file_name);
    if (!f) return 1000;
    set->loaded = 0;
    // Cleared before anything can fail, since free_set_storage looks at this pointer even when
    // load_from gave up before allocating.
    set->chars = nullptr;
    const int result = load_from(f, set);
    rc_fclose(f);
    // Whatever happened, the set that was current before stays current; a
    // set that failed to load keeps no half-made characters.
    select_ascii_set(previous);
    if (result != 0)
    {
        free_set_storage(set);
        return result;
    }
    set->loaded = ASCII_SET_LOADED;
    return 0;
}

void select_ascii_set(t_ascii_set* set)
{
    // Selecting the current set again changes nothing. Null gets past this test and clears the
    // pointer, the flag and both spacings.
    if (set && set == current_ascii_set && current_ascii_flag) return;
    current_ascii_set = set;
    current_ascii_flag = set != nullptr;
    current_char_spacing = set ? set->char_spacing : 0;
    current_line_spacing = set ? set->line_spacing : 0;
}

t_ascii_set* get_current_ascii_set()
{
    return current_ascii_set;
}

void set_ascii_spacing(int char_spacing, int line_spacing)
{
    if (!current_ascii_set)
        fatal_error(" %s(%d) : current ascii set not defined\n", SRC_FILE, __LINE__);
    // Written to the set as well as to the global, so the spacing is still there when the set is
    // selected again after another one.
    current_ascii_set->char_spacing = current_char_spacing = char_spacing;
    current_ascii_set->line_spacing = current_line_spacing = line_spacing;
}

// Gives the address of the pixels and, through pitch, the distance between rows. Pair it with
// unlock_ascii_char for the same code while the same set is current.
void* lock_ascii_char(int code, int* pitch)
{
    t_ascii_char& c = checked_char(code, "locking");
    if (c.kind == ASCII_CHAR_MEM_IMAGE) return lock_mem_image(c.mem_image, pitch);
    return lock_surface(c.glyph->surface, pitch);
}

void unlock_ascii_char(int code, void* memory)
{
    t_ascii_char& c = checked_char(code, "unlocking");
    // A mem image is unlocked by its number alone, whereas a surface also needs the address that
    // the lock gave.
    if (c.kind == ASCII_CHAR_MEM_IMAGE)
        unlock_mem_image(c.mem_image);
    else
        unlock_surface(c.glyph->surface, memory);
}
