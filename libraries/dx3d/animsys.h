// The animation system: named animations of frames, each frame a mesh and a
// texture loaded once however many frames use them.
#pragma once
#include "libraries/dx3d/array.hpp"

#include <cstdint>

constexpr int ANIM_NAME_MAX = 24; // characters of an animation name
constexpr int ANIM_FILE_MAX = 12; // characters of a mesh or texture file name

struct anim3d_t
{
    int frame_count;
    int* frames; // frame slot per place, -1 for an empty place
    std::uint8_t loaded;
};

struct frame3d_t
{
    int mesh;
    int texture;
    int mesh_list_index;
    int texture_list_index;
};

struct meshes_t
{
    char name[ANIM_FILE_MAX + 1];
    int mesh;
    int use_count;
};

struct textures_t
{
    char name[ANIM_FILE_MAX + 1];
    int texture;
    int use_count;
};

struct anim_name_t
{
    char name[ANIM_NAME_MAX + 1];
};

extern T_ARRAY<anim3d_t> anims3d_ptr;
extern T_ARRAY<frame3d_t> frame3d_ptr;

class c_animsys
{
  public:
    c_animsys();
    ~c_animsys();
    c_animsys(const c_animsys&) = delete;
    c_animsys& operator=(const c_animsys&) = delete;

    void animsys_init(int meshes, int textures, int frames, int animations);
    void animsys_set_software_textures(int flag);
    int animsys_add_anim(const char* name, int frame_count);
    int animsys_add_frame(int anim, const char* mesh_file, const char* texture_file);
    int find_anim_name_index(const char* name);
    int animsys_anim_exists(const char* name);
    int find_texture_index(const char* name);
    void animsys_exit();

    int m_initialised;
    int m_animations;
    int m_frames;
    int m_textures;
    int m_meshes;
    int m_software_textures;
    T_ARRAY<meshes_t> Meshlist;
    T_ARRAY<textures_t> Texturelist;
    T_ARRAY<anim_name_t> Animnamelist;

  private:
    void check_initialised(int line) const;
    int mesh_list_entry(const char* name);
    int texture_list_entry(const char* name);
    int find_name(const char* name);
};

// The frame an object shows: the frame slot at `frame` of animation `anim`.
// A frame number outside the animation's places is fatal.
int anim_frame_slot(int anim, int frame);
