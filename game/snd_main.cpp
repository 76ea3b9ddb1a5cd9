/*
 * Starts and stops the game's sound and plays samples either by type name or at a main object.
 * InitSndFxEngine opens the engine, reads the sound types, builds one static source per type and
 * then starts the music; ExitSndFxEngine takes this down in reverse. Static samples go through the
 * name table, object sounds through the source index kept in the object's m_user2. Play, stop and
 * volume calls return early while skelet2d_get_sound gives 0, which is also how a failed start
 * silences them. The listener is refreshed separately, from the active camera and the player's
 * car.
 */
#include "game/snd_main.h"
#include "engine/cam_main.h"
#include "engine/obj_main.h"
#include "engine/obj_phys.h"
#include "game/cm_main.h"
#include "game/gm_settings.h"
#include "game/plr_car.h"
#include "game/skelet2d.h"
#include "libraries/dx3d/object3d.h"
#include "libraries/dxdraw/hwinfo.h"
#include "libraries/dxdraw/msg.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

CSndEngine g_snd_engine;
t_static_sound* g_static_sounds = nullptr;
int g_static_sound_count = 0;

namespace
{
constexpr int k_max_sources = 2000;
constexpr int k_max_types = 250;
// Music is the largest sample; machines with less memory go without it.
constexpr std::uint64_t k_music_memory = 17000000;
// World units to the sound library's units.
constexpr float k_sound_scale = 0.1f;

// Read afresh at each use, so stop the music before g_music_info.m_index changes; otherwise
// snd_stop_music looks up the new name and leaves the old piece playing. The index range is
// checked in snd_start_music, not here.
const char* music_name()
{
    return g_music_info.m_names[g_music_info.m_index];
}

void create_static_sources()
{
    const int n = g_snd_engine.m_Types.m_Count;
    // With no types the table stays null with a count of 0, and every name lookup then gives -1.
    if (n == 0) return;
    g_static_sounds = static_cast<t_static_sound*>(std::calloc(n, sizeof(t_static_sound)));
    if (!g_static_sounds)
        fatal_error("%s (%d) Couldn't allocate static sound sources!Number trying to allocate: %d",
                    SRC_FILE, __LINE__, n);
    g_static_sound_count = n;
    for (int i = 0; i < n; ++i)
    {
        const std::string& name = g_snd_engine.m_Types.Get(i)->m_Name;
        // The copy below includes the terminator, so 63 characters is the longest name that fits
        // the 64 bytes.
        if (name.size() >= sizeof g_static_sounds[i].name)
            fatal_error("%s (%d) Sound type name too long! Type: %d", SRC_FILE, __LINE__, i);
        std::memcpy(g_static_sounds[i].name, name.c_str(), name.size() + 1);
        // The play and stop functions pass the table index itself to m_Sources.Get, not this
        // stored value. That holds only while type i becomes source i, so these sources must be
        // added before any others.
        g_static_sounds[i].source = g_snd_engine.m_Sources.AddByIndex(i);
    }
}

void free_static_sources()
{
    std::free(g_static_sounds);
    g_static_sounds = nullptr;
    g_static_sound_count = 0;
}

// The listener's frame: the active camera's orientation (rows right, up,
// forward) with its position in the fourth row.
void active_camera_matrix(float m[16])
{
    const c_camera& cam = cameras[g_camera_slots[g_active_camera_slot]];
    const D3DMATRIX& o = cam.m_orientation;
    const float rows[4][3] = {{o._11, o._12, o._13},
                              {o._21, o._22, o._23},
                              {o._31, o._32, o._33},
                              {cam.m_position.x, cam.m_position.y, cam.m_position.z}};
    for (int row = 0; row < 4; ++row)
    {
        for (int col = 0; col < 3; ++col)
            m[row * 4 + col] = rows[row][col];
        m[row * 4 + 3] = row == 3 ? 1.0f : 0.0f;
    }
}

// The object's velocity turned about the vertical axis by its 3D object's
// heading, without a vertical part: what the Doppler pitch is taken from.
void heading_velocity(int object, float out[3])
{
    // The listener and the sources both take their velocity from here, which keeps the two in the
    // same units; rescaling one side alone would skew the pitch.
    const c_obj_main& o = main_objects[object];
    D3DVECTOR turned;
    rotate_xz_y(turned, o.m_velocity[0], o.m_velocity[2],
                static_cast<int>(_d3d_objects[o.m_object3d].m_rotation[1]));
    out[0] = turned.x;
    out[1] = 0;
    out[2] = turned.z;
}

int update_at_object(int object, int source, int loop)
{
    const D3DVECTOR& p = _d3d_objects[main_objects[object].m_object3d].m_position;
    float v[3];
    heading_velocity(object, v);
    log_printf("Handling sound source object %d\n", object);
    return g_snd_engine.m_Sources.Get(source)->Update3D(
        p.x * k_sound_scale, p.y * k_sound_scale, p.z * k_sound_scale, v[0], v[1], v[2], loop);
}
} // namespace

void InitSndFxEngine()
{
    const int sound_on = skelet2d_get_sound();
    if (!g_snd_engine.Init(k_max_sources, k_max_types, skelet2d_get_sound_buffers(),
                           sound_on ? 0 : 1))
    {
        // The line has no line end of its own: the next log line follows it.
        log_printf("Warning: Could not init SndEngine (sound card busy?) -> disabling all "
                   "sound.");
        skelet2d_set_sound(0);
    }
    // Read and checked also without sound: the sources exist either way.
    g_snd_engine.ReadSettings("SOUND.INI");
    // The table is sized from the types that ReadSettings has just loaded, and snd_start_music
    // searches it by name, so these three calls must keep their order.
    create_static_sources();
    snd_start_music();
}

void ExitSndFxEngine()
{
    // Looks the music up in the name table, so it has to come before the table is freed.
    snd_stop_music();
    free_static_sources();
    g_snd_engine.Exit();
}

void snd_start_music()
{
    // Checked before the volume, so an illegal index is fatal even with the music turned down to
    // 0.
    const int index = g_music_info.m_index;
    if (index < 0 || index >= g_music_info.m_count)
        fatal_error("%s (%d) Illegal index music (%d of %d)!", SRC_FILE, __LINE__, index,
                    g_music_info.m_count);
    if (skelet2d_get_music_volume() < 1) return;
    if (total_physical_memory > k_music_memory)
    {
        snd_play_static_sample(music_name(), 1);
        snd_set_music_volume();
    }
    else
    {
        // Volume 0 also makes snd_stop_music return early, as no music was started in this branch.
        skelet2d_set_music_volume(0);
        log_printf("%d total memory: %d needed for music -> disabling music\n",
                   static_cast<int>(total_physical_memory), static_cast<int>(k_music_memory));
    }
}

void snd_stop_music()
{
    // Without sound no music was started, and the shut-down must go on to
    // save the race's results whatever the music setting names.
    if (!skelet2d_get_sound() || skelet2d_get_music_volume() == 0) return;
    const int i = snd_find_static_source(music_name());
    if (i < 0)
        fatal_error("%s (%d) Static sound source for music not found!\nName:%s", SRC_FILE, __LINE__,
                    music_name());
    g_snd_engine.m_Sources.Get(i)->Stop();
}

void snd_set_sfx_volume()
{
    if (!skelet2d_get_sound()) return;
    // Inverting the mask selects every other group: if the two groups were bits 1 and 4, the mask
    // would be 5 and ~5 would cover all bits but those. Music has its own setter below.
    const int mask = g_snd_engine.ParseGroups("MUSIC|COPS");
    g_snd_engine.SetGroupVolume(~mask, skelet2d_get_sfx_volume());
}

void snd_set_music_volume()
{
    if (!skelet2d_get_sound()) return;
    g_snd_engine.SetGroupVolume(g_snd_engine.GetGroupBit("MUSIC"), skelet2d_get_music_volume());
}

int snd_find_static_source(const char* name)
{
    for (int i = 0; i < g_static_sound_count; ++i)
        if (std::strcmp(g_static_sounds[i].name, name) == 0) return i;
    return -1;
}

int snd_play_static_sample(const char* name, int loop)
{
    if (!skelet2d_get_sound()) return 0;
    const int i = snd_find_static_source(name);
    if (i < 0) fatal_error("%s (%d) Static sample %s not found!", SRC_FILE, __LINE__, name);
    return g_snd_engine.m_Sources.Get(i)->Start(loop);
}

void snd_update_listener()
{
    if (!skelet2d_get_sound()) return;
    float m[16];
    active_camera_matrix(m);
    // Elements 8 to 10 are row 2 (2 * 4 + 0 to 2), the camera's forward axis; 12 to 14 are its
    // position, so a coordinate of 250 becomes 25, the same scale as the sources.
    for (int i = 8; i <= 10; ++i)
        m[i] = -m[i];
    for (int i = 12; i <= 14; ++i)
        m[i] *= k_sound_scale;
    // Before the player's car exists the listener stands still.
    float velocity[3] = {0, 0, 0};
    if (g_player_object >= 0) heading_velocity(g_player_object, velocity);
    g_snd_engine.SetListener(m, velocity);
}

void snd_set_object_sound(int object, const char* name)
{
    // The source is added even while sound is off. A second call for the same object overwrites
    // the index of the first.
    if (name) main_objects[object].m_user2 = g_snd_engine.m_Sources.AddByName(name);
}

int snd_play_object_sound(int object, int loop)
{
    if (!skelet2d_get_sound()) return 0;
    return update_at_object(object, main_objects[object].m_user2, loop);
}

void snd_update_object_sound(int object, int source, int loop)
{
    if (!skelet2d_get_sound()) return;
    update_at_object(object, source, loop);
}
