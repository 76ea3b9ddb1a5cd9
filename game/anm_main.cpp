/*
 * Fills the game's one animation system from ini files. A key looked up in varno.ini gives a file
 * name, that file's CONFIG section gives animation names, and the section of each name gives a
 * COUNT and a mesh and texture for each frame. The ini calls work on one current file, so whatever
 * set_ini_filename selected holds until the next selection. anm_configure has to size the system
 * before loading, and a missing name or frame entry is fatal.
 */
#include "game/anm_main.h"

#include "game/gm_settings.h"
#include "libraries/dxdraw/inifile.h"
#include "libraries/dxdraw/msg.h"

#include <cstdio>

c_animsys g_anim_system;

namespace
{
constexpr int ANM_TEXT_SIZE = 64; // 63 characters and the terminator

// The frame number itself is the key, and its value must split into exactly two arguments, mesh
// then texture. The argument reads take from the line that get_ini_arguments_online split last, so
// no other line may be split between these calls.
void read_anim_frame(const char* file, const char* anim_name, int anim, int frame)
{
    char key[16];
    std::snprintf(key, sizeof key, "%d", frame);
    char value[ANM_TEXT_SIZE];
    if (read_ini_string_setting(anim_name, key, value, sizeof value) == 0 || value[0] == 0)
        fatal_error("%s (%d) Couldn't find frame %d for animation %s in INI %s!", SRC_FILE,
                    __LINE__, frame, anim_name, file);
    if (get_ini_arguments_online(value) != 2)
        fatal_error("%s (%d) Illegal number of arguments!\nFile:%s, animation:%s, frame:%d",
                    SRC_FILE, __LINE__, file, anim_name, frame);
    char mesh[ANM_TEXT_SIZE], texture[ANM_TEXT_SIZE];
    get_ini_argument_string(0, mesh, sizeof mesh);
    get_ini_argument_string(1, texture, sizeof texture);
    log_printf("File:%s, Animation:%s, Adding frame %d with object %s, texture:%s\n", file,
               anim_name, frame, mesh, texture);
    g_anim_system.animsys_add_frame(anim, mesh, texture);
}

void read_anim(const char* file, int i)
{
    char key[16];
    std::snprintf(key, sizeof key, "%d", i);
    char name[ANM_TEXT_SIZE];
    if (read_ini_string_setting("CONFIG", key, name, sizeof name) == 0 || name[0] == 0)
        fatal_error("%s (%d) Couldn't find animation name for animation %d in INI %s!", SRC_FILE,
                    __LINE__, i, file);
    const int count = read_ini_value_setting(name, "COUNT");
    // An animation without frames is skipped: nothing could show it.
    if (count <= 0) return;
    // Every frame takes a slot of the system's frame table: more than it
    // holds could never load, and the frame index table is sized from it.
    if (count > g_anim_system.m_frames)
        fatal_error("%s (%d) Illegal number of frames for animation %s in INI %s!\nCOUNT=%d, at "
                    "most %d",
                    SRC_FILE, __LINE__, name, file, count, g_anim_system.m_frames);
    // The system hands out this index. It differs from i once an animation was skipped or an
    // earlier file was loaded, so the frames must go in under the returned value.
    const int anim = g_anim_system.animsys_add_anim(name, count);
    for (int f = 0; f < count; ++f)
        read_anim_frame(file, name, anim, f);
}
} // namespace

void anm_configure()
{
    g_anim_system.animsys_init(300, 100, 200, 200);
}

void anm_load_all()
{
    anm_load_anim_file_by_key("general");
    char key[24];
    std::snprintf(key, sizeof key, "%d", g_etappe);
    anm_load_anim_file_by_key(key);
    // League 2 gives the key "League2".
    std::snprintf(key, sizeof key, "League%d", g_league);
    anm_load_anim_file_by_key(key);
}

void anm_load_anim_file_by_key(const char* key)
{
    // Selected again for each key, because loading the previous key left its animation file as the
    // current one.
    set_ini_filename("varno.ini");
    char file[ANM_TEXT_SIZE];
    if (read_ini_string_setting("3D Anims", key, file, sizeof file) == 0 || file[0] == 0)
        fatal_error("%s (%d) Couldn't find filename for 3D-animations!\nSearching key:%s", SRC_FILE,
                    __LINE__, key);
    anm_load_anim_file(file);
}

void anm_load_anim_file(const char* file)
{
    set_ini_filename(file);
    const int count = read_ini_value_setting("CONFIG", "COUNT");
    for (int i = 0; i < count; ++i)
        read_anim(file, i);
}

void anm_release_anims()
{
    g_anim_system.animsys_exit();
}
