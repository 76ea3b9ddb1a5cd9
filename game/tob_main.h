// Track objects: every object that a stage's object file places becomes a
// main object here. Its type (0..24) picks its object and collision handlers
// and its set-up: a sound, physics, a police car, an animation. The kinds of
// behaviour are few: objects that fly up when the player's car hits them and
// come to rest, objects that release a particle flock when touched, blinking
// and traffic lights on shared game timers, animated objects and the start
// lights, and obstacles of the physics step.
#pragma once
#include "engine/rceng_main.h"

constexpr int TOB_TYPE_COUNT = 25;

// Types with their own name in the code.
enum
{
    TOB_PLAY_SAMPLE = 1,
    TOB_TRAFFIC_LIGHT = 4,
    TOB_BLINK_A = 6,
    TOB_SPEED_CAMERA_POST = 7,
    TOB_BLINK_B = 8,
    TOB_POLICE_CAR = 9,
    TOB_ANIMATED = 12,
    TOB_START_LIGHTS = 13,
    TOB_ANIMATED_OBSTACLE = 15,
};

// States of a fly-up object in m_user1.
enum
{
    TOB_STANDING = 0,
    TOB_FLYING = 1,
    TOB_AT_REST = 2,
    TOB_TUMBLING = 3,
};

struct t_object_type_entry
{
    int m_type;
    t_obj_handler m_object_handler;
    t_obj_handler m_collision_handler;
};
extern t_object_type_entry g_object_types[TOB_TYPE_COUNT];

extern int g_traffic_light_state; // 0, 3 or 2, on game timer 1
extern int g_blink_phase_a;       // 0 or 1, on game timer 5
extern int g_blink_phase_b;       // 0 or 1, on game timer 7
// The start-light object: -1 none, 0 created, 1 while the count-down runs it.
extern int g_start_anim_state;
extern int g_speed_cameras_destroyed; // speed-camera posts knocked down in this race

// Registers the 25 types with the engine and starts the shared light timers.
void init_track_object_types();

// Creates one placed object. Rotations are in degrees; `path` is the stage's
// object file (the object definitions are found beside it) and is rewritten.
void tob_create_track_object(int type, char* name, char* path, float rot_x, float rot_y,
                             float rot_z, float pos_x, float pos_y, float pos_z, int sound_type,
                             int chunk, int draw_mode);

// The hit test of a fly-up object (margin 0: touching, else near within the
// margin); when hit, launches it. 1 when hit.
int object_flyup_check_collision(int object, float mass, float margin);
// One frame of flight; 1 on ground contact.
int flyup_step(int object, float ground_margin);
// One frame of tumbling on the ground; 1 once at rest.
int tumble_step(int object, int tilt_limit);
// The ground circles of the object and the player's car overlap; the hitter
// is the player's car.
int object_touches_player(int object, int* hitter);
// The horizontal distance is below the player car's mesh radius plus the margin.
int object_near_player(int object, int player, float margin);
