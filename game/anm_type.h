// Animated-object types: "anmtypes.ini" lists types, each a set of animation
// names with a frame sequence and per-frame durations; a track object whose
// animation belongs to a type is stepped through that sequence in real time.
#pragma once
#include "libraries/dx3d/str.h"

constexpr int ANM_MAX_TYPE_OBJECTS = 64;

struct t_anim_type_frame
{
    int m_frame;    // animation frame to show
    int m_duration; // ms
};

class c_anim_type
{
  public:
    c_anim_type() = default;
    ~c_anim_type();
    c_anim_type(const c_anim_type&) = delete;
    c_anim_type& operator=(const c_anim_type&) = delete;

    c_string* m_names = nullptr; // animation names of the type
    int m_name_count = 0;
    t_anim_type_frame* m_frames = nullptr;
    int m_frame_count = 0;
};

struct t_anim_type_object
{
    int m_object = 0;     // main object
    int m_elapsed = 0;    // ms shown of the current frame
    int m_anim_type = -1; // index into the types
    int m_frame = 0;      // place in the type's frame sequence
};

class c_anim_type_manager
{
  public:
    c_anim_type_manager() = default;
    ~c_anim_type_manager();
    c_anim_type_manager(const c_anim_type_manager&) = delete;
    c_anim_type_manager& operator=(const c_anim_type_manager&) = delete;

    // Reads the types of the ini file (a name in the current directory),
    // replacing the types read before.
    void anm_load_anim_types(const char* file);
    // Registers a main object under the type of its 3D object's animation.
    void anm_add_type_object(int object);
    // Advances the object by this frame's time; true on the type's last frame.
    bool anm_step_type_object(int object);

    c_anim_type* m_anim_types = nullptr;
    int m_NrAnimTypes = 0;
    t_anim_type_object m_objects[ANM_MAX_TYPE_OBJECTS];
    int m_NrAnimTypeObjects = 0;

  private:
    void release_types();
    void read_type(int type);
    void read_type_frame(int type, int frame);
    int find_type(int anim) const;
    void check_type_frames(int type, int anim, int object) const;
};

extern c_anim_type_manager g_anim_type_manager;
