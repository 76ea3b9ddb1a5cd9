// The police radio.
#pragma once

class c_cop_radio
{
  public:
    void init() {}
    void update() {}
};
extern c_cop_radio g_cop_radio;
