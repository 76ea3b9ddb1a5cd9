// The radar.
#pragma once

class c_radar
{
  public:
    void draw_radar() {}
};
extern c_radar g_radar;
