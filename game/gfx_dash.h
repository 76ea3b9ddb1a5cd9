// The dashboard: the head-up display drawn over every race frame (time
// panels, speedometer with turbo and damage gauges, wrong-way warning,
// checkpoint count-down or split time, the blinking message line, the pause
// and quit panel) and the finish message.
#pragma once

// The language-text index the dashboard shows next, -1 none.
extern int g_hud_message;

// Once a frame, after the 3D scene, on the render focus.
void draw_dashboard();
// The finish sequence's "finished" line.
void draw_finish_message();

// What the panels write, kept apart so that each rule can be checked alone.
constexpr int DASH_TEXT_SIZE = 16;
// "mm:ss:t" of a time in ms, "--:--:-" for NO_RECORD.
void dash_time_text(int ms, char (&out)[DASH_TEXT_SIZE]);
// "+ss.t" or "-ss.t" of a split difference in ms.
void dash_split_text(int ms, char (&out)[DASH_TEXT_SIZE]);
// The speedometer's number: km/h, or mph in British mode.
int dash_shown_speed(int kmh, int british);
// The gauge frames of turbo and damage (0..100) in gauges of `frames` frames.
int dash_turbo_frame(int turbo, int frames);
int dash_damage_frame(int damage, int frames);
