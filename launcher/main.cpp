// Q8XDemoApp: the demo launcher. It runs in the demo folder, where it
// finds the game ("rara.dat"), its settings and the intro movie.
#include "launcher/launcherapp.h"

#include <FL/Fl.H>
#include <FL/x.H>

#include <cstdio>
#include <cstdlib>

int main()
{
    if (!fl_display && !getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY"))
    {
        std::fprintf(stderr, "Q8XDemoApp: no display\n");
        return 1;
    }
    theApp.InitInstance();
    return 0;
}
