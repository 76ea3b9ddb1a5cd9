// Surfaces and the display's focus surfaces.
#pragma once

struct xvga_surface;
extern xvga_surface* xvga_screen;
extern xvga_surface* xvga_back_screen;
extern xvga_surface* xvga_buffer_screen;
void update_screen();
void restore_surface(xvga_surface* surface);
void clear_focus(int focus, int pixel);
int blit_focus_rect(int src_focus, int dst_focus, int sx1, int sy1, int sx2, int sy2, int dx1,
                    int dy1, int dx2, int dy2, int flags);
void wait_for_vertical_blank_end();
