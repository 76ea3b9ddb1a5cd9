// The input module and the DirectInput-style mouse.
#pragma once

class CMouseInput
{
  public:
    void init(void* instance, unsigned long window) { (void)instance; (void)window; }
    void read() {}
};
CMouseInput* get_mouse_input();
