// Placeholder until this module is built.
#include "libraries/dxdraw/surface.h"

#include "libraries/dxdraw/initlib.h"
#include "platform/core/backend.h"

#include <vector>

xvga_surface* xvga_screen = nullptr;
xvga_surface* xvga_back_screen = nullptr;
xvga_surface* xvga_buffer_screen = nullptr;

// Until the surfaces exist, every flip shows a cleared frame.
void update_screen()
{
    static std::vector<unsigned short> frame;
    frame.assign(static_cast<size_t>(xvga_xres) * xvga_yres, 0);
    plat::present_frame(plat::FrameView{frame.data(), xvga_xres, xvga_yres, xvga_xres * 2,
                                        plat::PixelLayout::RGB565, nullptr});
}
void restore_surface(xvga_surface*) {}
void clear_focus(int, int) {}
int blit_focus_rect(int, int, int, int, int, int, int, int, int, int, int) { return 0; }
void wait_for_vertical_blank_end() {}
