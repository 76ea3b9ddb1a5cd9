// Memory images: the numbered images of the game's 2D graphics (HUD pieces,
// animated symbols, pointer frames) in one table, loaded from the image
// archive; the animation table and the list of images a set of animations
// needs. Images are drawn with blit_mem_image.
#pragma once
#include "platform/surface/surface.h"

#include <cstdio>

// Alloc types of a mem image slot.
constexpr int MEMIMG_SURFACE_IMAGE = 2; // a system-memory surface with the library's colour key
constexpr int MEMIMG_MEMORY_IMAGE = 4;  // pixel memory, one byte per pixel (8-bit screens)

struct t_mem_image
{
    void* pixels;           // memory image: its pixels; surface image: the pointer of the last lock
    plat::Surface* surface; // surface image
    int mem_xsize;
    int mem_ysize;
    int hot_x; // subtracted from the drawing position
    int hot_y;
    int alloc_type;
    int allocated; // 1 while the slot holds its surface or memory
};

extern t_mem_image* mem_image;
extern int maxmemimages; // -1 before any allocation
extern int mem_images_present;
extern int mem_images_allocated;

struct t_xvga_frame
{
    int value; // kept for the caller
    int image; // mem image number
};
struct t_xvga_anim
{
    int frame_count;
    int value; // kept for the caller
    t_xvga_frame* frames;
};
extern t_xvga_anim* xvga_anims;
extern int xvga_anim_count;

// The images a set of animations needs, ended by -1 (the entry after the
// last one is always -1, so a full list still ends).
constexpr int MAX_NEEDED_IMAGES = 10000;
extern int needed_images[MAX_NEEDED_IMAGES + 1];
extern int nr_needed_images;

// Bit 0 of the open flags: load every image at once.
constexpr int IMGARC_LOAD_ALL = 1;

int alloc_mem_images(int count, int alloc_type);
int alloc_mem_image(int image);
void free_mem_image(int image);
void* lock_mem_image(int image, int* pitch);
void unlock_mem_image(int image);
void free_image_list(const int* images);
void free_all_mem_images();

int open_image_archive(const char* data_path, int flags);
int load_archive_images(const char* data_path, const char* index_path, const int* images);

int init_animations(const t_xvga_anim* animations);
void clear_needed_images();
void add_needed_images(const t_xvga_anim* table, const int* animations);

// Reads `height` rows of `width` stored pixels (one palette index each, or
// three bytes red, green, blue in conversion mode 4) into rows `pitch` bytes
// apart, converted by the pixel conversion mode. 0, or 1001 on a read error.
int read_converted_rows(std::FILE* stream, unsigned char* rows, int pitch, int width, int height);
// Bytes of one stored pixel in the files read_converted_rows reads (1 or 3).
int archive_pixel_bytes();
