// Textures: PCX or TGA pictures in the selected texture format, whole on
// the device, or packed as cells of the main accumulator texture (slot 0)
// for the software renderer.
#pragma once
#include "libraries/dx3d/array.hpp"
#include "libraries/dx3d/material.h"
#include "libraries/dx3d/str.h"
#include "platform/surface/surface.h"

#include <cstdint>

constexpr int TEXT_SOURCE_PCX = 0;
constexpr int TEXT_SOURCE_TGA = 1;

constexpr int TEXT_LOAD_NORMAL = 0;
constexpr int TEXT_LOAD_SYSMEM = 4;

// Characters of a texture's base name that the file name keeps.
constexpr int TEXT_BASE_NAME_MAX = 14;

enum
{
    CELL_LEFT,
    CELL_TOP,
    CELL_RIGHT,
    CELL_BOTTOM,
};

class c_texture
{
  public:
    c_texture();
    ~c_texture();
    c_texture(const c_texture&) = delete;
    c_texture& operator=(const c_texture&) = delete;

    void load(const char* name, int mode, int force_square);
    void load_software(const char* name);
    void reload();
    void release();

    D3DTEXTUREHANDLE m_handle;
    plat::Surface* m_system_surface;
    plat::Surface* m_device_surface;
    std::uint32_t m_system_texture; // device handles of the two surfaces, 0 none
    std::uint32_t m_device_texture;
    c_string m_name;
    int m_width;
    int m_height;
    int m_load_mode;
    int m_loaded;
    float m_cell[4];
    int m_software;

  private:
    void read_image(const char* name);
    void square();
};

extern T_ARRAY<c_texture> _d3d_texture_ptr;
extern float accumulator_step_u;
extern float accumulator_step_v;

void text_set_source_type(int type);
void text_set_square_textures(int flag);
void text_set_partition(float cells_per_side);
void text_init(int count);
int text_add_main_texture(const char* name);
int text_add_texture(const char* name);
int text_add_texture_sysmem(const char* name);
int text_add_software_texture(const char* name);
void text_reload_texture(int slot);
void text_restore_lost();

// The file a texture name is read from: cut at its first ".", then to 14
// characters, with ".pcx" or ".tga" by the source type.
void text_file_name(const char* name, char* out, int out_size);
// The side of the square an image of that size becomes.
int text_square_side(int width, int height);
