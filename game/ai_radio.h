// The police radio.
#pragma once

class c_cop_radio
{
  public:
    void init() {}
    void update() {}
    // Trigger ids '0'..'9' (48..57) set the player's location 0..9.
    void set_location(int trigger_id) { (void)trigger_id; }
};
extern c_cop_radio g_cop_radio;
