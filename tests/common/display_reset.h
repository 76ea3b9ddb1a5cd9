// Taking the system library's display down in a test so that the next test
// of the program can start it again as a fresh program would.
#pragma once
#include "libraries/dxdraw/hwinfo.h"
#include "libraries/dxdraw/initlib.h"
#include "platform/core/msg.h"

#include <cstdlib>

// The driver list lives for the whole program: every start of the library
// adds the enumerated drivers (and a configured one) to it, and a full list
// is fatal. A test that counts its records starts from none.
inline void reset_dd_driver_list()
{
    std::free(dd_driver_list);
    dd_driver_list = nullptr;
    dd_driver_count = dd_driver_capacity = 0;
    dd_user_driver = dd_3d_board_driver = dd_secondary_driver = -1;
}

inline void stop_display()
{
    if (xvga_dd) exit_xvga_lib();
    // The window's close leaves its quit message: taken by the next
    // shut-down, it would end the test program.
    plat::clear_message_queue();
    reset_dd_driver_list();
}
