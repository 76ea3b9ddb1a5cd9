/*
 * Keeps the mouse settings and reads the cursor position and buttons on request. A type may be
 * chosen first, then init_mouse must run; reading the type or the position before that ends the
 * process. The buttons are read through key_is_down at the moment of the call, so no window
 * message has to arrive first.
 */
#include "libraries/dxdraw/mouse.h"
#include "libraries/dxdraw/keyboard.h"
#include "libraries/dxdraw/msg.h"
#include "platform/core/keys.h"
#include "platform/core/pointer.h"

int mouse_anim = -1;

namespace
{
int g_mouse_type = 1;
int g_mouse_initialised = 0;
int g_mouse_on = 0;
int g_mouse_shown = 0;
int g_last_x = 0, g_last_y = 0, g_last_buttons = 0;

// Callers pass their own __LINE__, so the message points at them and not at this helper.
void check_initialised(const char* function, int line)
{
    if (!g_mouse_initialised)
        fatal_error(" %s(%d) : (%s) Mouse is not initialised", SRC_FILE, line, function);
}
} // namespace

void set_mouse_type(int type)
{
    // Nothing here clears the initialised flag, so the type is final once init_mouse has run.
    if (g_mouse_initialised)
        fatal_error(" %s(%d) : (set_mouse_type) Can't change type if mouse is already initialised",
                    SRC_FILE, __LINE__);
    if (type != 1 && type != 2)
        fatal_error(" %s(%d) : (set_mouse_type) Unknow mouse type (%d)", SRC_FILE, __LINE__, type);
    g_mouse_type = type;
}

int get_mouse_type()
{
    if (!g_mouse_initialised)
        fatal_error(" %s(%d) : (get_mouse_type) mouse not initialised", SRC_FILE, __LINE__);
    return g_mouse_type;
}

// Type 2 needs mouse_anim set before this call; type 1 is the default and needs nothing.
void init_mouse()
{
    // Type 1 is the system's own cursor, which always exists here.
    if (g_mouse_type == 2 && mouse_anim == -1)
        fatal_error(" %s(%d) : (init_mouse) No mouse_anim initialised", SRC_FILE, __LINE__);
    g_mouse_initialised = 1;
}

void mouse_off()
{
    check_initialised("mouse_off", __LINE__);
    g_mouse_on = 0;
}

void hide_mouse()
{
    // The cursor is never shown over the game's window.
    g_mouse_shown = 0;
}

// key_is_down gives -1 for a held key, so each result is turned into its own bit: both buttons
// held give 1 | 2 = 3.
void get_mouse_pos(int* x, int* y, int* buttons)
{
    check_initialised("get_mouse_pos", __LINE__);
    plat::cursor_position(*x, *y);
    *buttons = (key_is_down(plat::vk::LBUTTON) ? 1 : 0) | (key_is_down(plat::vk::RBUTTON) ? 2 : 0);
}

void handle_mouse()
{
    // handle_one_win_msg comes here whenever its queue is empty, so init_mouse must run before
    // that pump does.
    check_initialised("handle_mouse", __LINE__);
    get_mouse_pos(&g_last_x, &g_last_y, &g_last_buttons);
}
