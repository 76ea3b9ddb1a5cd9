#include "launcher/launcherapp.h"
#include "launcher/launcherdlg.h"
#include "launcher/ld_program.h"

#include <FL/Fl.H>
#include <FL/fl_ask.H>
#include <FL/x.H>

CLauncherApp theApp;

bool CLauncherApp::InitInstance()
{
    // The look of the controls: FLTK's shaded boxes, the font of the dialogs.
    Fl::scheme("gtk+");
    fl_message_font(ld::k_dialog_font, ld::k_dialog_font_size);
    fl_open_display();
    ld::set_message_windows(true);
    CLauncherDlg dlg;
    dlg.DoModal();
    // The movie window is the launcher's own: it closes as the program ends.
    ld::end_movie_players();
    return false;
}
