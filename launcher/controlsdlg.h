// CControlsDlg: the note with the keyboard controls shown before the game
// starts, with the box that stops it from showing again.
#pragma once
#include "launcher/ld_dialog.h"

class Fl_Check_Button;

class CControlsDlg
{
  public:
    explicit CControlsDlg(const ld::c_dialog_units& units) : m_units(units) {}
    int DoModal();
    // Writes whether the note shows next time, then ends the dialog with OK.
    void OnOK();

  private:
    ld::c_dialog_units m_units;
    ld::c_dialog_window* m_window = nullptr;
    Fl_Check_Button* m_dont_show = nullptr;
};

namespace ld
{
// varno.ini [Demo] ShowControlsMessage: 1 shows the note, 0 not; false after
// the message box when the file cannot be written.
bool write_show_controls(bool show);
bool read_show_controls();
} // namespace ld
