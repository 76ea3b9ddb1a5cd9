#include "game/winmain.h"
#include "libraries/dxdraw/msg.h"

int WinMain(void*, void*, char*, int)
{
    log_printf("rara\n");
    return 0;
}
