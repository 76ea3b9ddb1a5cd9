// The lit and animated track objects: traffic lights and two kinds of
// blinking light on shared game timers, the play-sample object, animated
// objects and the start lights.
#include "engine/obj_main.h"
#include "game/anm_main.h"
#include "game/gm_timer.h"
#include "game/snd_main.h"
#include "game/tob_handlers.h"
#include "game/tob_main.h"
#include "libraries/dx3d/object3d.h"
#include "libraries/dxdraw/msg.h"

int g_traffic_light_state = 0;
int g_blink_phase_a = 0;
int g_blink_phase_b = 0;

namespace
{
constexpr int TRAFFIC_LIGHT_TIMER = 1;
constexpr int BLINK_A_TIMER = 5;
constexpr int BLINK_B_TIMER = 7;

// Traffic-light phases: the road traffic stops in phase 0.
constexpr int LIGHT_RED = 0;
constexpr int LIGHT_AMBER = 2;
constexpr int LIGHT_GREEN = 3;

void show_frame(int object, int frame)
{
    _d3d_objects[main_objects[object].m_object3d].m_frame = frame;
}

// 0 -> 1 after 500 ms, 1 -> 0 after 1000 ms.
void advance_blink(int timer, int& phase)
{
    // The timer is shared by all lights of a type, and each of them calls this. The first call
    // after the timer runs out flips the phase and sets the timer again, so the phase changes once
    // however many lights there are.
    if (!gm_timer_expired(timer)) return;
    if (phase == 0)
        phase = 1, gm_set_timer(timer, 1000);
    else
        phase = 0, gm_set_timer(timer, 500);
}

// The phase runs 0, 3, 2 and back to 0: red 5000 ms, green 5000 ms, amber 500 ms, a cycle of 10500
// ms. The default case takes amber back to red.
void advance_traffic_light()
{
    if (!gm_timer_expired(TRAFFIC_LIGHT_TIMER)) return;
    switch (g_traffic_light_state)
    {
    case LIGHT_RED:
        g_traffic_light_state = LIGHT_GREEN;
        gm_set_timer(TRAFFIC_LIGHT_TIMER, 5000);
        break;
    case LIGHT_GREEN:
        g_traffic_light_state = LIGHT_AMBER;
        gm_set_timer(TRAFFIC_LIGHT_TIMER, 500);
        break;
    default:
        g_traffic_light_state = LIGHT_RED;
        gm_set_timer(TRAFFIC_LIGHT_TIMER, 5000);
        break;
    }
}

void start_count_down_timer(int timer, int ms)
{
    gm_init_timer(timer, ms, 1);
    gm_start_timer(timer);
}

void add_animation(int object)
{
    g_anim_type_manager.anm_add_type_object(object);
    main_objects[object].m_always_handle = 1;
}
} // namespace

void tob_init_light_timers()
{
    start_count_down_timer(BLINK_A_TIMER, 500);
    g_blink_phase_a = 0;
    start_count_down_timer(BLINK_B_TIMER, 500);
    g_blink_phase_b = 0;
    start_count_down_timer(TRAFFIC_LIGHT_TIMER, 5000);
    g_traffic_light_state = LIGHT_RED;
}

void tob_play_sample(int object)
{
    log_printf("Handle object %d with type play sample\n", object);
    // Without a sound type the object was given no source.
    if (main_objects[object].m_user2 >= 0) snd_play_object_sound(object, 1);
}

void tob_traffic_light(int object)
{
    // Frame 0 green, 1 amber, 2 red.
    const int frame = g_traffic_light_state == LIGHT_RED     ? 2
                      : g_traffic_light_state == LIGHT_AMBER ? 1
                                                             : 0;
    // The frame was chosen before the phase advances, so the light that triggers a change still
    // shows the old frame until it is next handled.
    show_frame(object, frame);
    advance_traffic_light();
}

void tob_blink_a(int object)
{
    advance_blink(BLINK_A_TIMER, g_blink_phase_a);
    show_frame(object, 0);
}

void tob_blink_b(int object)
{
    c_obj_main& o = main_objects[object];
    // Damping is per call and not scaled by elapsed time: after 14 calls a velocity is down to
    // about 49 percent.
    for (float& v : o.m_velocity)
        v *= 0.95f;
    o.m_angular_velocity[1] *= 0.95f;
    advance_blink(BLINK_B_TIMER, g_blink_phase_b);
    // Here the phase advances first. Frame 1 shows for the 500 ms of phase 0, frame 0 for the 1000
    // ms of phase 1.
    show_frame(object, g_blink_phase_b == 0 ? 1 : 0);
}

void init_ot_animation(int object)
{
    log_printf("init_ot_animation\n");
    add_animation(object);
}

void init_ot_start_anim(int object)
{
    log_printf("init_ot_start_anim\n");
    add_animation(object);
    g_start_anim_state = 0;
}

void tob_animation(int object)
{
    g_anim_type_manager.anm_step_type_object(object);
}

void tob_start_lights(int object)
{
    // Creation leaves the state at 0, so the lights stand still until it is set to 1. A non-zero
    // result from the step puts it back to 0, which ends the run.
    if (g_start_anim_state != 1) return;
    if (g_anim_type_manager.anm_step_type_object(object)) g_start_anim_state = 0;
}
