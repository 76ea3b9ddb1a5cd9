// Placeholder until this module is built.
#include "game/input.h"

CMouseInput* get_mouse_input()
{
    static CMouseInput mouse;
    return &mouse;
}
