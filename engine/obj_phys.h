// The physics step: once a frame the object handlers of the objects near the
// player run, then every object of the physics list moves by a rigid-body
// step in the ground plane, is tested against the boxes of nearby rails and
// objects, stops at the first contact and takes an impulse. The player's car
// gets 8 sub-steps and a push-back that slides it along what it hit.
#pragma once
#include "libraries/dx3d/d3dtypes.h"

#include <cstdint>

// The last contact, read by the game's collision handlers and the sparks.
class c_collision
{
  public:
    std::int32_t m_collided = 0;
    std::int32_t m_kind = 0;    // 0 object against rail, 1 object against object
    std::int32_t m_object1 = 0; // main objects; 0 as the second party of a rail contact
    std::int32_t m_object2 = 0;
    D3DVECTOR m_point;  // hitting corner in its box's frame (object response: x 0.1)
    D3DVECTOR m_normal; // contact normal, y = 0
    float m_impulse = 0;
};
extern c_collision g_collision;

// One box of a box test; corners in its own frame: 0 (min x, min z),
// 1 (max x, min z), 2 (max x, max z), 3 (min x, max z).
class c_bbox
{
  public:
    D3DVECTOR m_corners[4];
    D3DVECTOR m_position;
    float m_radius = 0;
    std::int32_t m_owner = -1; // main object, -1 a rail
    std::int32_t m_heading = 0;
    std::int32_t m_is_object = 0;
};
constexpr int PHYS_MAX_BBOXES = 200;
extern c_bbox g_bboxes[PHYS_MAX_BBOXES];
extern int g_bbox_count;

// The result of the last bbox_clip.
struct t_clip_hit
{
    std::int32_t m_hit = 0;
    D3DVECTOR m_point; // hitting corner in its own box's frame
    std::int32_t m_edge = 0;
};
extern t_clip_hit g_clip_hit;

// The frame's object step: handlers of the objects in range, then physics.
void rceng_handle_objects(int centre_chunk, int half_range, int player_object);
void rceng_physics_step(int centre_chunk, int half_range, int player_object);

// Fraction 0..1 of the object's step before its first contact; writes no_turn.
float bbox_test(int object, int& no_turn, float dt);
// Fraction of the move `d` of b's corners before they enter a's rectangle.
float bbox_clip(const c_bbox& a, const c_bbox& b, const D3DVECTOR& d);
// The player's slide along what it hit: 1 with `vector` to move by.
int rceng_push_back(int object, float dt, D3DVECTOR& vector, float t, int& no_turn);

void clear_collision();
int get_collision();
void collision_response();

// (x, 0, z) turned by a table angle.
void rotate_vector_y(D3DVECTOR& out, const D3DVECTOR& v, int angle);
void rotate_xz_y(D3DVECTOR& out, float x, float z, int angle);
