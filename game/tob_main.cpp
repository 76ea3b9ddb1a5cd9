/*
 * Registers the handlers of the track-object types and turns each placed object of a stage into a
 * main object. init_track_object_types must run first, since tob_create_track_object reads the
 * handlers back from the engine by type. Creation then picks a 3D animation or a mesh with
 * texture, loads the mesh directly or through a shared texture cache, adds the object with its
 * chunk and ends with set_up, which may give it a sound, physics, an animation or a police car.
 * From then on its behaviour lies in the handlers it was created with.
 */
#include "game/tob_main.h"

#include "engine/obj_main.h"
#include "engine/obj_mstx.h"
#include "engine/obj_phys.h"
#include "game/anm_main.h"
#include "game/car_cops.h"
#include "game/snd_main.h"
#include "game/tob_handlers.h"
#include "libraries/dx3d/math3d.h"
#include "libraries/dxdraw/msg.h"

// Registration goes by m_type, not by row. A row left out would be filled with zeros at the end of
// the array and register type 0 again with null handlers.
t_object_type_entry g_object_types[TOB_TYPE_COUNT] = {
    {0, nullptr, nullptr},
    {1, tob_play_sample, nullptr},
    {2, tob_flyup_cone, nullptr},
    {3, tob_flyup_pole, nullptr},
    {4, tob_traffic_light, nullptr},
    {5, nullptr, nullptr},
    {6, tob_blink_a, nullptr},
    {7, tob_flyup_camera_post, nullptr},
    {8, tob_blink_b, nullptr},
    {9, nullptr, nullptr},
    {10, tob_damp_090, nullptr},
    {11, nullptr, nullptr},
    {12, tob_animation, nullptr},
    {13, tob_start_lights, nullptr},
    {14, nullptr, nullptr},
    {15, tob_animation, nullptr},
    {16, nullptr, nullptr},
    {17, nullptr, nullptr},
    {18, tob_flyup_near, tob_collision_none},
    {19, tob_damp_trash, tob_collision_none},
    {20, tob_damp_mail, tob_collision_none},
    {21, tob_damp_095, tob_collision_none},
    {22, tob_flyup_paper, tob_collision_none},
    {23, tob_touch_birds, tob_collision_none},
    {24, tob_touch_leaves, tob_collision_none},
};

int g_start_anim_state = -1;
int g_speed_cameras_destroyed = 0;

namespace
{
// The texture-cache pipeline of a type, -1 for none.
int cache_pipeline(int type)
{
    // Types 11 and 14 share pipeline 0, types 16 and 17 pipeline 1. The caller asks only when
    // draw_mode is not 0, so with draw mode 0 these types load like any other mesh.
    if (type == 11 || type == 14) return 0;
    if (type == 16 || type == 17) return 1;
    return -1;
}

void check_loaded(const char* name, int mesh, int texture)
{
    // tob_create_track_object starts both indices at -1, so an entry that was not found is still
    // negative here.
    if (mesh < 0 || texture < 0)
        fatal_error("(%s):%d. Anim %s not found in etappe?.ini file", SRC_FILE, __LINE__, name);
}

// Objects of one cached type share one texture surface: the first fills the
// pipeline from video memory, the others load into system memory only.
void load_cached(int pipeline, const char* name, char* path, int& mesh, int& texture)
{
    // The log counts pipelines from 1: pipeline 0 appears as CACHE_PIPELINE_1.
    const int n = pipeline + 1;
    log_printf("%s[%d] : Cached object CACHE_PIPELINE_%d found\n", SRC_FILE, __LINE__, n);
    if (!g_txtcache.is_filled(pipeline))
    {
        log_printf("%s[%d] : First time, filling the cache CACHE_PIPELINE_%d \n", SRC_FILE,
                   __LINE__, n);
        get_mstx_entry(name, path, mesh, texture, 1, 1);
        check_loaded(name, mesh, texture);
        g_txtcache.fill_pipeline(pipeline, texture);
        log_printf("Texture cache CACHE_PIPELINE_%d filled\n", n);
    }
    else
    {
        log_printf("%s[%d] : Cache CACHE_PIPELINE_%d allready filled, loading only to sysmem\n",
                   SRC_FILE, __LINE__, n);
        get_mstx_entry(name, path, mesh, texture, 1, 0);
        check_loaded(name, mesh, texture);
        // A refusal is only logged; the object is still created with the mesh and texture just
        // loaded.
        if (g_txtcache.add_to_pipeline(pipeline, texture))
            log_printf("Added texture to cache CACHE_PIPELINE_%d \n", n);
        else
            log_printf("Texture not added to cache CACHE_PIPELINE_%d \n", n);
    }
}

// Mass 0: an immovable obstacle of the physics step.
void add_physics(int object, float mass, float restitution)
{
    rceng_init_object_physics(object, 0, 0, 0, 0, mass, restitution, 4, 1);
    get_free_physics_list_entry(object);
}

void set_up_play_sample(int object, int sound_type)
{
    log_printf("Adding object %d with type play sample!\n", sound_type);
    // Type -1 means no sound: m_user2 keeps the value the object was created with, and
    // tob_play_sample plays only when that is 0 or more.
    if (sound_type != -1)
        main_objects[object].m_user2 = g_snd_engine.m_Sources.AddByIndex(sound_type);
    main_objects[object].m_always_handle = 1;
}

// Runs after the object exists, as each case works on its index. Types 0, 4, 6, 11, 16, 23 and 24
// reach the default and need nothing beyond their handlers, if they have one.
void set_up(int type, int object, const char* name, int sound_type)
{
    switch (type)
    {
    case 1:
        set_up_play_sample(object, sound_type);
        break;
    case 2:
        snd_set_object_sound(object, "PION_HIT_CAR");
        break;
    case 3:
    case 7:
        snd_set_object_sound(object, "PAAL_HIT_CAR");
        break;
    case 5:
    case 14:
    case 17:
        add_physics(object, 0, 0.1f);
        break;
    case 8:
        add_physics(object, 13000, 0.2f);
        break;
    case 9:
        car_cops_make_cop_car(object);
        break;
    case 10:
        add_physics(object, 1300, 0.2f);
        break;
    case 12:
        init_ot_animation(object);
        break;
    case 13:
        log_printf("Loading start anim= [%s]\n", name);
        init_ot_start_anim(object);
        break;
    // An obstacle and an animation in one: mass 0 keeps it fixed in the physics step while
    // tob_animation steps its frames.
    case 15:
        add_physics(object, 0, 0.1f);
        init_ot_animation(object);
        break;
    case 18:
        snd_set_object_sound(object, "PAAL_HIT_GROUND");
        break;
    case 19:
    case 20:
        add_physics(object, 300, 0.2f);
        break;
    case 21:
        add_physics(object, 400, 0.2f);
        break;
    case 22:
        snd_set_object_sound(object, "PION_HIT_CAR");
        // The fly-up handler launches an object only from this state, so any other value would
        // leave the paper lying for good.
        main_objects[object].m_user1 = TOB_STANDING;
        break;
    default:
        break;
    }
}
} // namespace

void init_track_object_types()
{
    for (const t_object_type_entry& e : g_object_types)
        rceng_set_static_handler(e.m_type, e.m_object_handler, e.m_collision_handler);
    tob_init_light_timers();
}

void tob_create_track_object(int type, char* name, char* path, float rot_x, float rot_y,
                             float rot_z, float pos_x, float pos_y, float pos_z, int sound_type,
                             int chunk, int draw_mode)
{
    // An animated object outside the cached types loads no mesh or texture; both stay -1, and its
    // branch below does not use them.
    const bool animated = g_anim_system.animsys_anim_exists(name) != 0;
    int mesh = -1, texture = -1;
    const int pipeline = draw_mode != 0 ? cache_pipeline(type) : -1;
    if (pipeline >= 0)
        load_cached(pipeline, name, path, mesh, texture);
    else if (!animated)
    {
        get_mstx_entry(name, path, mesh, texture, draw_mode != 0 ? 1 : 0, 1);
        check_loaded(name, mesh, texture);
    }
    // Degrees become steps of the angle table: with a table of 3600 entries, 90 degrees would be
    // 900. Only the Y rotation changes sign, so the same 90 there would give -900.
    const float units = table_entries_float / 360.0f;
    const float rx = rot_x * units, ry = -rot_y * units, rz = rot_z * units;
    const t_obj_handler handler = rceng_get_static_object_handler(type);
    const t_obj_handler collision = rceng_get_static_collision_handler(type);
    log_printf("Creating object ");
    int object;
    if (animated)
    {
        log_printf("based on 3D anim\n");
        object = rceng_add_anim_object(pos_x, pos_y, pos_z, rx, ry, rz,
                                       g_anim_system.find_anim_name_index(name), 0, handler,
                                       collision, 0, sound_type);
    }
    else
    {
        log_printf("based on mesh/texture\n");
        object = rceng_add_mesh_object(pos_x, pos_y, pos_z, rx, ry, rz, mesh, texture, handler,
                                       collision, 0, sound_type);
    }
    // Both chunk fields: the first chunk update starts its search from them.
    main_objects[object].m_chunk = chunk;
    // Equal chunk fields also mean that tr_moves_forward reports no movement for a new object.
    main_objects[object].m_previous_chunk = chunk;
    log_printf("Object created succesfully\n");
    set_up(type, object, name, sound_type);
}
