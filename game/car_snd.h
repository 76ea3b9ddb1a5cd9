// The player car's engine sound.
#pragma once

class CCarSound
{
  public:
    void Start() {}
    void Stop() {}
};
extern CCarSound g_car_sound;
