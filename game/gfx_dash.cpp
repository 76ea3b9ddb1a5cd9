// Placeholder until this module is built.
#include "game/gfx_dash.h"
#include "game/gfx_2d.h"
#include "game/gm_settings.h"
#include "game/skelet2d.h"
#include "game/winmain.h"
#include "libraries/dxdraw/msg.h"

int g_hud_message = -1;
void draw_finish_message() {}

// Only the panel sprites and the race position, enough to see the layer work.
void draw_dashboard()
{
    log_printf("draw_dashboard()\n");
    if (!g_event_overlay)
    {
        const int focus = skelet2d_get_renderfocus();
        draw_2d_item(focus, 51, 0, 1, 0, 0);
        draw_2d_text(focus, 48, get_font(11), 0, 0, 0, "%d/%d", 1, g_opponents ? 7 : 1);
        draw_2d_item(focus, 3, 0, 1, 0, 0);
    }
    log_printf("end of draw_dashboard()\n");
}
