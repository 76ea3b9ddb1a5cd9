// Main objects: every car, track object and scripted mover of a race. Each
// owns one 3D object (position, heading, mesh or animation, world matrix) and
// up to 10 sub-objects, and adds the race's view of it: its chunk, its side
// and obstacle waypoint, the game's handlers, rigid-body quantities, the
// colour it takes from the road and a private damaged mesh. The game and the
// computer drivers read and write the fields directly.
#pragma once
#include "engine/rceng_main.h"
#include "libraries/dx3d/array.hpp"

#include <cstdint>

// m_flags bits.
constexpr int OBJ_FLAG_OBSTACLE = 1; // back into its waypoint's obstacle list after each step
constexpr int OBJ_FLAG_RECOLOUR = 2; // takes its colour from the road at each draw

constexpr int OBJ_MAX_SUB_OBJECTS = 10;
constexpr int OBJ_MAX_ALPHA = 100;

// Velocities and forces are in the object's own frame: x across, z along its
// heading, y up; metres per second. Angles of the 3D object are table units.
class c_obj_main
{
  public:
    std::int32_t m_physics_type = 0; // 1: moved by the physics step
    std::int32_t m_flags = 0;        // OBJ_FLAG_*
    std::int32_t m_both_sides = 0;   // obstacle search on both sides of the road
    std::int32_t m_object3d = -1;    // its 3D object in _d3d_objects
    std::int32_t m_ai_state = -1;    // computer-driver state, -1 none
    std::int32_t m_user1 = 0;
    std::int32_t m_user2 = 0;           // a car keeps its sound source here
    std::int32_t m_chunk = -1;          // chunk number, -1 not placed
    std::int32_t m_previous_chunk = -1; // before the last chunk update
    std::int32_t m_obstacle_waypoint = 0;
    std::int32_t m_custom_draw = -1;             // not -1: the draw callback runs for it
    std::uint32_t m_colour = 0xffffff;           // 0x00RRGGBB taken from the road, smoothed
    std::int32_t m_side = 0;                     // 0 left, 1 right
    std::int32_t m_draw = 1;                     // 0: not drawn
    float m_lift = 0;                            // the game's flying objects; not read here
    std::int32_t m_active = 1;                   // 0: neither handled, moved nor drawn
    std::int32_t m_on_track = 0;                 // 1: no rail collisions
    std::int32_t m_in_contact = 0;               // 1 while in a collision
    std::int32_t m_always_handle = 0;            // handled and moved whatever its chunk
    t_obj_handler m_object_handler = nullptr;    // once a frame while handled
    t_obj_handler m_alignment_handler = nullptr; // after each physics step
    t_obj_handler m_collision_handler = nullptr; // when a contact begins
    std::int32_t m_sub_objects[OBJ_MAX_SUB_OBJECTS] = {};
    std::int32_t m_sub_object_count = 0;
    float m_inverse_mass = 0;    // 0: immovable
    float m_inverse_inertia = 0; // about the vertical axis
    float m_restitution = 1.0f;
    float m_velocity[3] = {0, 0, 0};
    float m_angular_velocity[3] = {0, 0, 0}; // y: turn rate, radians per second
    float m_force[3] = {0, 0, 0};
    float m_torque = 0;
    std::int32_t m_damage_mesh = -1;  // mesh whose damage model applies
    std::int32_t m_damaged_mesh = -1; // private copy that damage changes and that is drawn

    // Draws the object and its sub-objects (blended ones go to the alpha list).
    void draw();
    // One integration step: moves by t x velocity (or by `vector` when
    // use_vector is set) over dt, turns unless no_turn, applies the forces.
    void integrate(float dt, float t, int no_turn, int use_vector, const D3DVECTOR& vector);
};

extern T_ARRAY<c_obj_main> main_objects;

// Deferred blended 3D objects of the current draw.
struct t_alpha_list
{
    std::int32_t m_objects[OBJ_MAX_ALPHA] = {};
    std::int32_t m_count = 0;
};
extern t_alpha_list g_alpha_list;

// Source and destination blend factors by a 3D object's blend mode.
struct t_blend_pair
{
    std::uint32_t m_source;
    std::uint32_t m_destination;
};
extern const t_blend_pair g_blend_table[3];

// Adding and removing.
int rceng_add_anim_object(float x, float y, float z, float rx, float ry, float rz, int anim,
                          int frame, t_obj_handler object_handler, t_obj_handler collision_handler,
                          int user1, int user2);
int rceng_add_mesh_object(float x, float y, float z, float rx, float ry, float rz, int mesh,
                          int texture, t_obj_handler object_handler,
                          t_obj_handler collision_handler, int user1, int user2);
// Frees the slot and deletes its 3D object; sub-objects, physics-list and
// obstacle-list entries are the caller's.
void rceng_remove_object(int object);

// Physics set-up and forces (object frame; a box of a x b for the inertia).
void rceng_init_object_physics(int object, float vx, float vy, float vz, float turn_rate,
                               float mass, float restitution, float box_a, float box_b);
void rceng_clear_object_forces(int object);
void rceng_add_object_force(int object, float fx, float fy, float fz, float px, float py, float pz);

// Sub-objects: wheels, lights; drawn in the owner's frame.
void rceng_add_anim_sub_object(int object, int anim, int frame, float x, float y, float z, float rx,
                               float ry, float rz);
void rceng_add_mesh_sub_object(int object, int mesh, int texture, float x, float y, float z,
                               float rx, float ry, float rz);
int rceng_get_sub_object(int object, int i);
void rceng_free_sub_objects(int object);

// Meshes and damage.
int rceng_get_object_mesh(int object);
int rceng_get_damage_levels(int object);
// Writes level `level` of region `region` (0..7) into the object's own mesh.
void rceng_apply_damage(int object, int region, int level);

// Draws the objects of the visible chunks.
void rceng_draw_objects(int first_chunk, int chunk_count);
// Orders the alpha list back to front for that view (the farthest first).
void rceng_sort_alpha_list(const D3DMATRIX& view);
int rceng_get_drawn_triangles();
int rceng_get_drawn_vertices();

// Distance questions in the x-z plane from the objects' mesh radii.
int rceng_objects_touch(int a, int b);
int rceng_objects_near(int a, int b);
