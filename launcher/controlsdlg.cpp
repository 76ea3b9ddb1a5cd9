/*
 * Shows the driving keys in a modal window and stores whether it should appear again. DoModal
 * builds the window on its stack and keeps pointers to it and to the check box only while
 * run_modal runs; OnOK uses them from inside that call. The two functions at the end keep the
 * choice as 1 or 0 in the ini file.
 */
#include "launcher/controlsdlg.h"
#include "launcher/ld_program.h"
#include "launcher/ld_resources.h"

#include "platform/core/profile.h"

#include <FL/Fl_Check_Button.H>

namespace
{
struct Row
{
    const char* left;
    int left_x;
    const char* right;
    int right_x;
};
const Row k_rows[] = {
    {"Steer left:", 15, "Cursor Left", 103},
    {"Steer right:", 15, "Cursor Right", 103},
    {"Accelerate:", 15, "Cursor Up", 103},
    {"Brakes:", 15, "Cursor Down", 103},
    {"Turbo:", 15, "Ctrl", 104},
    {"Handbrake:", 16, "Alt", 104},
    {"Horn:", 15, "H", 104},
};
} // namespace

int CControlsDlg::DoModal()
{
    ld::c_dialog_window w(m_units, 201, 167, "Controls");
    m_window = &w;
    w.group_box(7, 7, 187, 100, "Keyboard settings");
    // Seven rows 12 units apart start at 22, so the last one sits at 94 and ends at 102, above the
    // group box's lower edge at 107.
    int y = 22;
    for (const Row& r : k_rows)
    {
        w.text(r.left_x, y, 80, 8, r.left);
        w.text(r.right_x, y, 85, 8, r.right);
        y += 12;
    }
    w.group_box(7, 111, 187, 31, "Note");
    // The keys the table leaves out that every player needs: how to stop.
    w.text(20, 120, 167, 16, "During the race, P pauses the game and Esc asks whether to quit.");
    const ld::c_dialog_units& u = w.units();
    m_dont_show = new Fl_Check_Button(u.x(7), u.y(150), u.x(135), u.y(10),
                                      "Don't show me this message again.");
    m_dont_show->labelfont(ld::k_dialog_font);
    m_dont_show->labelsize(ld::k_dialog_font_size);
    w.enter_button(w.button(144, 146, 50, 14, "&OK", [this] { OnOK(); }));
    const int r = w.run_modal();
    m_window = nullptr;
    m_dont_show = nullptr;
    return r;
}

void CControlsDlg::OnOK()
{
    // A ticked box stores 0. If the write fails, the dialog still closes after the message.
    ld::write_show_controls(!(m_dont_show && m_dont_show->value()));
    if (m_window) m_window->end_dialog(ld::IDOK);
}

namespace ld
{
bool write_show_controls(bool show)
{
    if (plat::profile_write_string("Demo", "ShowControlsMessage",
                                   plat::format_c("%d", show ? 1 : 0),
                                   current_dir_file(k_varno_ini)))
        return true;
    message_box(k_app_name, std::string("Could not save the settings in ") + k_varno_ini);
    return false;
}

bool read_show_controls()
{
    // A missing key reads as 1, so the note shows until it is turned off.
    const std::string v =
        plat::profile_get_string("Demo", "ShowControlsMessage", "1", current_dir_file(k_varno_ini));
    return plat::profile_parse_int(v.substr(0, 259)) != 0;
}
} // namespace ld
