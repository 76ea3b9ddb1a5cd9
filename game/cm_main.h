// The game cameras: ten slots over the engine cameras, one of them active
// and used as the view every frame. Slot 0 follows the player's car in one
// of eleven player camera modes; in tweak mode its offset can be edited and
// a free camera flown.
#pragma once
#include "libraries/dx3d/d3dtypes.h"

// Slots.
constexpr int CAM_PLAYER = 0, CAM_START = 1, CAM_UNUSED = 2, CAM_TOPVIEW = 3, CAM_TANKSTATION = 4,
              CAM_FINISH = 5, CAM_ANY = 6, CAM_FREE = 7, CAM_TEMP = 8, CAM_AI_COCKPIT = 9;
constexpr int CAM_SLOTS = 10;

// The engine camera of each slot, then the chunk of each slot's camera.
extern int g_camera_slots[2 * CAM_SLOTS];
extern int g_active_camera_slot;
extern int g_active_camera_chunk;
extern int g_player_camera_mode; // 0..10, -1 before the first
extern int g_camera_object;      // main object the player camera follows, -1 before set-up
// Offset step, zoom step, free-camera move step, free-camera turn step;
// read from "game.ini" only in tweak mode.
extern float g_camera_steps[4];
// The hold action: the road trigger starts it while not held and sets the
// release flag while held.
extern int g_camera_hold_held;
extern int g_camera_hold_release;

void init_game_cameras();
void handle_game_cameras();
void change_active_camera(int slot);
void set_player_camera_mode(int mode);
int get_player_camera_mode();
void set_camera_object(int object);
// The heading that the scrolling sky takes from a camera at `position`
// looking at `target`: -1 looking along +z, rising to 1 over a full turn.
float camera_sky_heading(const D3DVECTOR& position, const D3DVECTOR& target);

void init_player_camera(int slot);
void init_start_camera(int slot);
void init_temp_camera(int slot);
void init_ai_cockpit_camera(int slot);
void init_topview_camera(int slot);
void init_tankstation_camera(int slot);
void init_any_camera(int slot);

// Game action 9.
void hold_action_start();
int hold_action_poll(); // non-zero when finished
void hold_action_end();
