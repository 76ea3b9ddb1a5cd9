/*
 * Reads the animation types from an ini file and steps registered track objects through their
 * type's frame sequence. Loading replaces the type table. Registering an object finds the type
 * that names the object's animation, checks the sequence against that animation and stores the
 * type's index; stepping then follows durations in milliseconds and writes the frame into the 3D
 * object. The animations and the types therefore have to be loaded before an object is registered,
 * and an object has to be registered before it is stepped.
 */
#include "game/anm_type.h"

#include "engine/obj_main.h"
#include "engine/rceng_main.h"
#include "engine/tmg_main.h"
#include "game/anm_main.h"
#include "libraries/dx3d/object3d.h"
#include "libraries/dxdraw/inifile.h"
#include "libraries/dxdraw/msg.h"

#include <cstdio>
#include <cstring>
#include <new>

c_anim_type_manager g_anim_type_manager;

namespace
{
constexpr int ANM_TEXT_SIZE = 64;       // 63 characters and the terminator
constexpr int k_max_anim_types = 200;   // the animations of the animation system
constexpr int k_max_type_frames = 1000; // a sequence of minutes at 0.1 s a frame

// Builds section names and keys: "Type" with 3 gives "Type3". The array is taken by reference so
// that sizeof yields its real 24 bytes and not the size of a pointer.
void type_key(char (&out)[24], const char* word, int number)
{
    std::snprintf(out, sizeof out, "%s%d", word, number);
}
} // namespace

// The type owns both arrays. Copying is deleted in the class, so no two types can free the same
// memory.
c_anim_type::~c_anim_type()
{
    delete[] m_names;
    delete[] m_frames;
}

c_anim_type_manager::~c_anim_type_manager()
{
    release_types();
}

// Deleting the array runs each type's destructor, which frees its names and frames. Pointer and
// count are reset together, so the function can run again on an empty table and find_type sees no
// types.
void c_anim_type_manager::release_types()
{
    delete[] m_anim_types;
    m_anim_types = nullptr;
    m_NrAnimTypes = 0;
}

void c_anim_type_manager::anm_load_anim_types(const char* file)
{
    release_types();
    set_ini_filename(file);
    const int n = read_ini_value_setting("General", "NrAnims");
    // A negative count would ask for an array of negative size.
    rceng_assert(n >= 0, "%s (%d) Illegal number of anim types: %d", SRC_FILE, __LINE__, n);
    // An object takes the first type one of whose names is its animation, so
    // no more types can be in use than the animation system holds animations.
    rceng_assert(n <= k_max_anim_types, "%s (%d) Too many anim types in %s: NrAnims=%d, at most %d",
                 SRC_FILE, __LINE__, file, n, k_max_anim_types);
    // With NrAnims 0 the table stays null with a count of 0, and find_type then answers -1 for
    // every animation.
    if (n < 1) return;
    m_anim_types = new (std::nothrow) c_anim_type[n];
    rceng_assert(m_anim_types != nullptr, "%s (%d) Could not allocate %d anim types!", SRC_FILE,
                 __LINE__, n);
    m_NrAnimTypes = n;
    for (int t = 0; t < n; ++t)
        read_type(t);
}

// Fills one entry of the table in two passes over the current ini file: first the names, then the
// frame sequence. The names have to be taken out before the frames are read, because
// read_type_frame splits lines of its own and the argument calls refer to the line split last.
void c_anim_type_manager::read_type(int type)
{
    char section[24];
    type_key(section, "Type", type);
    char names[ANM_TEXT_SIZE];
    read_ini_string_setting(section, "AnimNames", names, sizeof names);
    rceng_assert(names[0] != 0, "%s (%d) AnimName not found for animtype %d", SRC_FILE, __LINE__,
                 type);
    c_anim_type& t = m_anim_types[type];
    const int count = get_ini_arguments_online(names);
    t.m_names = new (std::nothrow) c_string[count];
    rceng_assert(t.m_names != nullptr,
                 "%s (%d) Could not allocate nuber of names!Trying to allocate %d names.", SRC_FILE,
                 __LINE__, count);
    t.m_name_count = count;
    for (int i = 0; i < count; ++i)
    {
        char name[ANM_TEXT_SIZE];
        get_ini_argument_string(i, name, sizeof name);
        t.m_names[i] = name;
    }
    const int frames = read_ini_value_setting(section, "NrFrames");
    // Stepping wraps at the frame count: a type without frames could never be shown.
    rceng_assert(frames > 0, "%s (%d) No frames for animtype %d: NrFrames %d", SRC_FILE, __LINE__,
                 type, frames);
    // A longer sequence than a type can use is a damaged file, not gigabytes to ask for.
    rceng_assert(frames <= k_max_type_frames,
                 "%s (%d) Too many frames for animtype %d: NrFrames=%d, at most %d", SRC_FILE,
                 __LINE__, type, frames, k_max_type_frames);
    t.m_frames = new (std::nothrow) t_anim_type_frame[frames];
    rceng_assert(t.m_frames != nullptr, "%s (%d) Could not allocate %d frame types!", SRC_FILE,
                 __LINE__, frames);
    // Set before the loop because read_type_frame checks its index against this count.
    t.m_frame_count = frames;
    for (int f = 0; f < frames; ++f)
        read_type_frame(type, f);
}

// The value holds the animation frame to show, then its duration. In section "Type2", key "Frame0"
// with the arguments 5 and 100 makes the sequence start with animation frame 5 for 100 ms.
void c_anim_type_manager::read_type_frame(int type, int frame)
{
    c_anim_type& t = m_anim_types[type];
    rceng_assert(frame >= 0 && frame < t.m_frame_count, "%s (%d) Illegal index frame! Frame:%d",
                 SRC_FILE, __LINE__, frame);
    char section[24], key[24];
    type_key(section, "Type", type);
    type_key(key, "Frame", frame);
    char value[ANM_TEXT_SIZE];
    read_ini_string_setting(section, key, value, sizeof value);
    rceng_assert(value[0] != 0, "%s (%d) Value not found for animtype %d, frame %d", SRC_FILE,
                 __LINE__, type, frame);
    rceng_assert(get_ini_arguments_online(value) == 2,
                 "%s (%d) Incorrect number of arguments for animtype %d, frame %d", SRC_FILE,
                 __LINE__, type, frame);
    t.m_frames[frame].m_frame = get_ini_argument_value(0);
    t.m_frames[frame].m_duration = get_ini_argument_value(1);
}

// Compares by index: each name of a type is turned into its index in the animation system and
// matched with anim. A type may name animations that are not loaded, so existence is tested before
// the index is asked for. The first matching type wins; -1 means that no type names this
// animation.
int c_anim_type_manager::find_type(int anim) const
{
    for (int t = 0; t < m_NrAnimTypes; ++t)
        for (int i = 0; i < m_anim_types[t].m_name_count; ++i)
        {
            const char* name = m_anim_types[t].m_names[i].get_text();
            if (g_anim_system.animsys_anim_exists(name) &&
                g_anim_system.find_anim_name_index(name) == anim)
                return t;
        }
    return -1;
}

// Every frame the sequence names must exist in the object's animation, so a
// wrong number in "anmtypes.ini" stops the start-up, not a later frame.
void c_anim_type_manager::check_type_frames(int type, int anim, int object) const
{
    const c_anim_type& t = m_anim_types[type];
    const int frames = anims3d_ptr[anim].frame_count;
    for (int f = 0; f < t.m_frame_count; ++f)
        rceng_assert(t.m_frames[f].m_frame >= 0 && t.m_frames[f].m_frame < frames,
                     "%s (%d) Frame %d of animtype %d shows frame %d, object %d has %d frames",
                     SRC_FILE, __LINE__, f, type, t.m_frames[f].m_frame, object, frames);
}

// Takes the next free entry of a fixed table of ANM_MAX_TYPE_OBJECTS. The type is found and its
// frames are checked before the entry is filled and counted, so a counted entry refers to a valid
// type and stepping needs no further frame checks.
void c_anim_type_manager::anm_add_type_object(int object)
{
    log_printf("Adding animation type object %d\n", object);
    rceng_assert(m_NrAnimTypeObjects >= 0 && m_NrAnimTypeObjects < ANM_MAX_TYPE_OBJECTS,
                 "%s (%d) Illegal index number of object anims!\nm_NrAnimTypeObjects:%d", SRC_FILE,
                 __LINE__, m_NrAnimTypeObjects);
    const int anim = _d3d_objects[main_objects[object].m_object3d].m_anim;
    const int type = find_type(anim);
    rceng_assert(type >= 0, "%s (%d) Can't find animation type for object %d", SRC_FILE, __LINE__,
                 object);
    check_type_frames(type, anim, object);
    t_anim_type_object& r = m_objects[m_NrAnimTypeObjects];
    r.m_object = object;
    r.m_anim_type = type;
    r.m_elapsed = 0;
    ++m_NrAnimTypeObjects;
}

// A call either adds time or changes the frame, not both. With a 100 ms frame and 0.05 s a call,
// the first two calls bring m_elapsed to 50 and 100, and the third moves on and starts again from
// 0. An object that was not registered fails the assertion.
bool c_anim_type_manager::anm_step_type_object(int object)
{
    t_anim_type_object* r = nullptr;
    for (int i = 0; i < m_NrAnimTypeObjects && !r; ++i)
        if (m_objects[i].m_object == object) r = &m_objects[i];
    rceng_assert(r != nullptr, "Could not find static animation object!");
    const c_anim_type& t = m_anim_types[r->m_anim_type];
    if (r->m_elapsed < t.m_frames[r->m_frame].m_duration)
        r->m_elapsed += static_cast<int>(g_timer.get_elapsed() * 1000.0f);
    else
    {
        // The modulo returns to the start after the last place: with 4 frames, place 3 is followed
        // by 0. It needs a count above 0, which read_type enforces.
        r->m_frame = (r->m_frame + 1) % t.m_frame_count;
        _d3d_objects[main_objects[object].m_object3d].m_frame = t.m_frames[r->m_frame].m_frame;
        r->m_elapsed = 0;
    }
    // True on every call while the last place is showing, not just once; a sequence of one frame
    // gives true each time.
    return r->m_frame >= t.m_frame_count - 1;
}
