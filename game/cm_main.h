// The game cameras: ten slots over the engine cameras.
#pragma once

// The engine camera of each slot, then the chunk of each slot's camera.
extern int g_camera_slots[20];
extern int g_active_camera_slot;
void handle_game_cameras();
void change_active_camera(int slot);
void set_player_camera_mode(int mode);
void set_camera_object(int object);
// The view direction of the active camera (target minus position).
void active_camera_view(float& x, float& y, float& z);
void init_game_cameras();
