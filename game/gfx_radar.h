// The radar.
#pragma once

class c_radar
{
  public:
    void init_radar(int hires, int show_opponents) { (void)hires; (void)show_opponents; }
    void draw_radar() {}
};
extern c_radar g_radar;
