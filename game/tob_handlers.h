// The object handlers of the track-object types, shared between the modules
// of the track objects (tob_main registers them, tob_move and tob_light hold them).
#pragma once

// Moving objects: fly-up, touch flocks, damped physics objects.
void tob_flyup_cone(int object);        // type 2
void tob_flyup_pole(int object);        // type 3
void tob_flyup_camera_post(int object); // type 7
void tob_flyup_near(int object);        // type 18
void tob_flyup_paper(int object);       // type 22
void tob_damp_trash(int object);        // type 19
void tob_damp_mail(int object);         // type 20
void tob_damp_090(int object);          // type 10
void tob_damp_095(int object);          // type 21
void tob_touch_birds(int object);       // type 23
void tob_touch_leaves(int object);      // type 24
void tob_collision_none(int object);    // types 18 to 24

// Lights and animations.
void tob_play_sample(int object);   // type 1
void tob_traffic_light(int object); // type 4
void tob_blink_a(int object);       // type 6
void tob_blink_b(int object);       // type 8
void tob_animation(int object);     // types 12 and 15
void tob_start_lights(int object);  // type 13
// Timers 1, 5 and 7 and their phases.
void tob_init_light_timers();
void init_ot_animation(int object);
void init_ot_start_anim(int object);

// After a speed-camera post is knocked down: the cameras of the 20 chunks
// from its chunk on stop working.
void tob_disable_speed_cameras(int object);
