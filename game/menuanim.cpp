/*
 * Builds the HUD animation table from lists of image numbers, and loads or frees the archive
 * images that one HUD set needs. init_anims must run first, as the load and free calls are fatal
 * without it. Both work through the shared needed_images list, which is cleared and refilled from
 * the set's animation numbers.
 */
#include "game/menuanim.h"
#include "libraries/dxdraw/filepath.h"
#include "libraries/dxdraw/msg.h"

#include <array>
#include <vector>

// Each number is a row of k_hud_images: 5 selects the row {71} and 43 the row {64, 65, 66}. Adding
// or moving rows there means renumbering both sets.
const int g_hud_set_8bit[] = {5, 1, 13, 8, 10, 2, 7, 43, 15, 16, 18, 22, 20, -1};
const int g_hud_set_16bit[] = {0, 44, 3, 4, 6, 9, 11, 12, 14, 17, 19, 23, 21, -1};

namespace
{
// The image numbers of each animation's frames, in frame order.
const std::vector<int> k_hud_images[HUD_ANIM_COUNT] = {
    {30},
    {63},
    {59, 60, 61, 62},
    {3, 2, 1, 4},
    {75},
    {71},
    {74},
    {70},
    {67},
    {73},
    {76, 68},
    {77, 78},
    {72},
    {69},
    {6},
    {35},
    {47},
    {18},
    {34},
    {5},
    {48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58},
    {19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29},
    {37, 38, 39, 40, 41, 42, 43, 44, 45, 46},
    {7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17},
    {155, 156, 152, 154, 153},
    {160, 161, 158, 159, 157},
    {121, 122, 109, 110, 111, 112, 113, 114, 119, 120, 115, 116, 117, 118},
    {135, 136, 123, 124, 125, 126, 127, 128, 133, 134, 129, 130, 131, 132},
    {162, 163, 164, 165},
    {174, 175, 176, 177},
    {166, 167, 168, 169},
    {178, 179, 180, 181},
    {170, 171, 172, 173},
    {182, 183, 184, 185},
    {80, 79, 81, 82},
    {91, 92, 93, 94},
    {83, 84, 85, 86},
    {95, 96, 97, 98},
    {87, 88, 89, 90},
    {99, 100, 101, 102},
    {186, 107},
    {106, 108},
    {104, 103, 105},
    {64, 65, 66},
    {31, 32, 33},
};

// Every frame is {2, image number}; the frame lists live as long as the table.
std::array<std::vector<t_xvga_frame>, HUD_ANIM_COUNT> g_frames;
int g_anims_initialised = 0;

void build_table()
{
    for (int a = 0; a < HUD_ANIM_COUNT; ++a)
    {
        g_frames[a].clear();
        for (int image : k_hud_images[a])
            g_frames[a].push_back({2, image});
        // The frame pointer is taken only after the row is filled, because push_back may move the
        // frames. Changing g_frames later would leave this pointer stale.
        g_hud_anims[a] = {static_cast<int>(g_frames[a].size()), 1, g_frames[a].data()};
    }
    g_hud_anims[HUD_ANIM_COUNT] = {-1, -1, nullptr};
}

void check_initialised()
{
    if (!g_anims_initialised)
        fatal_error(" %s(%d) : please call init_anims () first", SRC_FILE, __LINE__);
}

void need_set(const int* set)
{
    clear_needed_images();
    add_needed_images(g_hud_anims, set);
}

int load_set(const int* set)
{
    check_initialised();
    // The list still describes the set handled last. Its images are freed before need_set replaces
    // the list, since afterwards the list no longer names them.
    free_image_list(needed_images);
    need_set(set);
    char data[DATA_PATH_MAX], index[DATA_PATH_MAX];
    find_data_file(data, "rc.img");
    find_data_file(index, "rc.ind");
    if (load_archive_images(data, index, needed_images) != 0)
    {
        // A failed load may have filled part of the list, so it is released before the error is
        // returned.
        free_image_list(needed_images);
        return 2000;
    }
    return 0;
}

int free_set(const int* set)
{
    check_initialised();
    // Rebuilds the list from the given set, so what is freed depends on the argument and not on
    // which set was loaded last.
    need_set(set);
    free_image_list(needed_images);
    return 0;
}
} // namespace

t_xvga_anim g_hud_anims[HUD_ANIM_COUNT + 1] = {};

void init_anims(int alloc_type)
{
    // The table has to be filled, end entry included, before init_animations receives it.
    build_table();
    if (init_animations(g_hud_anims) != 0) fatal_error("not enough memory for animations");
    char path[DATA_PATH_MAX];
    find_data_file(path, "rc.img");
    const int result = open_image_archive(path, alloc_type);
    if (result != 0) fatal_error("not enough memory for animation data (%d)", result);
    // Starts with an empty list, so the first load_set has no earlier images to free.
    clear_needed_images();
    g_anims_initialised = 1;
}

int menuanim_load_hud_set_8bit()
{
    return load_set(g_hud_set_8bit);
}
int menuanim_load_hud_set_16bit()
{
    return load_set(g_hud_set_16bit);
}
int menuanim_free_hud_set_8bit()
{
    return free_set(g_hud_set_8bit);
}
int menuanim_free_hud_set_16bit()
{
    return free_set(g_hud_set_16bit);
}
