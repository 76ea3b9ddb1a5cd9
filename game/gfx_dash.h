// The dashboard.
#pragma once

// The language-text index the dashboard shows next, -1 none.
extern int g_hud_message;
void draw_dashboard();
void draw_finish_message();
