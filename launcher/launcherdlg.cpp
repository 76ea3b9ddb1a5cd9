/*
 * Runs the launcher's main dialog: the player picks a car, and the buttons start the game, the
 * settings program or the intro movie. The car box joins an edit field and a drop-down button;
 * both report to on_picked or on_typed, which keep one selected index. Play Demo turns that index
 * into ini keys before it starts the game. DoModal has to create the controls before OnInitDialog
 * fills them, and drops its pointers to them once the window has run.
 */
#include "launcher/launcherdlg.h"
#include "launcher/controlsdlg.h"
#include "launcher/fullverdlg.h"
#include "launcher/hyperlink.h"
#include "launcher/ld_dialog.h"
#include "launcher/ld_program.h"
#include "launcher/ld_resources.h"
#include "launcher/mv_decode.h"

#include "platform/core/files.h"
#include "platform/core/profile.h"

#include <FL/Fl.H>
#include <FL/Fl_Image.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cstdio>

namespace
{
// The edit field of the car box: Up and Down step through the entries as
// a combo box's edit field does.
class c_car_edit : public Fl_Input
{
  public:
    c_car_edit(int x, int y, int w, int h, c_car_box& box) : Fl_Input(x, y, w, h), m_box(box) {}
    int handle(int event) override
    {
        if (event == FL_KEYBOARD && (Fl::event_key() == FL_Up || Fl::event_key() == FL_Down))
        {
            // The step stops at both ends instead of wrapping. With two entries, Down on index 1
            // stays at 1; after typing, when the index is -1, either key selects entry 0. The key
            // is consumed even when the list is empty.
            const int n = static_cast<int>(m_box.entries().size());
            const int s = m_box.GetCurSel();
            if (n > 0)
                m_box.on_picked(Fl::event_key() == FL_Up ? std::max(0, s - 1)
                                                         : std::min(n - 1, s + 1));
            return 1;
        }
        return Fl_Input::handle(event);
    }

  private:
    c_car_box& m_box;
};

class c_drop_button : public Fl_Menu_Button
{
  public:
    using Fl_Menu_Button::Fl_Menu_Button;
    void draw() override
    {
        // Only the box and a small triangle are drawn, no label. A 20 by 20 button at the origin
        // gets the corners (6,8), (14,8) and (10,12).
        draw_box(FL_UP_BOX, color());
        fl_color(active_r() ? FL_BLACK : fl_inactive(FL_BLACK));
        const int xc = x() + w() / 2, yc = y() + h() / 2;
        fl_polygon(xc - 4, yc - 2, xc + 4, yc - 2, xc, yc + 2);
    }
};

void edit_changed(Fl_Widget*, void* box)
{
    static_cast<c_car_box*>(box)->on_typed();
}

// FLTK hands a menu callback a single pointer, so the box and the entry's index travel together in
// one of these.
struct Pick
{
    c_car_box* box;
    int index;
};
void entry_picked(Fl_Widget*, void* p)
{
    auto* pick = static_cast<Pick*>(p);
    pick->box->on_picked(pick->index);
}
// Menu items point into this vector, so it must not grow or move while a menu uses it. It serves
// one car box at a time, because fill_menu replaces the whole content.
std::vector<Pick> g_picks;

const char* const k_intro_text = "This demo leads you through the country route to Oxford. You can "
                                 "either select a Dore or a Zurod "
                                 "from the list below. Click \"Play Demo\" to start the game, or "
                                 "\"Play Intro\" to view the Zarvex intro "
                                 "movie.";
const char* const k_trouble_text =
    "If you have trouble starting the demo, click \"Settings\" to adjust your display settings.";
} // namespace

// ---- the car box ----

void c_car_box::create(ld::c_dialog_window& w, int x, int y, int width, int height)
{
    const ld::c_dialog_units& u = w.units();
    const int X = u.x(x), Y = u.y(y), W = u.x(width), H = u.y(height);
    // A new Fl_Group becomes the current group, so the edit field and the button made next become
    // its children until end(). The button is a square of side H, and the edit field takes the
    // rest of the width.
    auto* group = new Fl_Group(X, Y, W, H);
    m_edit = new c_car_edit(X, Y, W - H, H, *this);
    m_edit->textfont(ld::k_dialog_font);
    m_edit->textsize(ld::k_dialog_font_size);
    // The callback runs at each change the user types. Setting the text with value() does not call
    // it, so SetCurSel does not lose the index it has just set.
    m_edit->when(FL_WHEN_CHANGED);
    m_edit->callback(edit_changed, this);
    m_list = new c_drop_button(X + W - H, Y, H, H);
    m_list->textfont(ld::k_dialog_font);
    m_list->textsize(ld::k_dialog_font_size);
    group->end();
    group->resizable(m_edit);
    fill_menu();
}

void c_car_box::AddString(const char* text)
{
    // Entries stay sorted whatever the order of the calls, and an equal text goes after the
    // earlier one. An insertion can shift the indexes, so the selection is dropped and the menu is
    // built again.
    m_entries.insert(std::upper_bound(m_entries.begin(), m_entries.end(), std::string(text)), text);
    if (m_cur_sel >= 0) m_cur_sel = -1;
    fill_menu();
}

void c_car_box::SetCurSel(int index)
{
    // An index out of range means no selection and empties the edit field.
    m_cur_sel = index >= 0 && index < static_cast<int>(m_entries.size()) ? index : -1;
    if (m_edit)
        m_edit->value(m_cur_sel >= 0 ? m_entries[static_cast<size_t>(m_cur_sel)].c_str() : "");
}

std::string c_car_box::text() const
{
    // Once the edit field exists its text counts, so typed text that matches no entry is returned
    // as well.
    if (m_edit) return m_edit->value();
    return m_cur_sel >= 0 ? m_entries[static_cast<size_t>(m_cur_sel)] : std::string();
}

void c_car_box::on_typed()
{
    // Typed text never selects an entry, even when it spells one exactly; only a pick or SetCurSel
    // sets an index.
    m_cur_sel = -1;
}

void c_car_box::on_picked(int index)
{
    SetCurSel(index);
    if (m_edit) m_edit->take_focus();
}

void c_car_box::fill_menu()
{
    if (!m_list) return;
    m_list->clear();
    // The vector gets its full size before any address is taken, so the pointers given to the menu
    // stay valid through the loop.
    g_picks.assign(m_entries.size(), Pick{});
    for (size_t i = 0; i < m_entries.size(); ++i)
    {
        g_picks[i] = Pick{this, static_cast<int>(i)};
        // The entry's text as it is: no menu-path or shortcut characters.
        m_list->add("", 0, entry_picked, &g_picks[i], 0);
        // The menu was cleared, so item i is the one just added. It must get its text before the
        // next add, which would reuse an item still named "".
        m_list->replace(static_cast<int>(i), m_entries[i].c_str());
    }
}

// ---- the dialog ----

CLauncherDlg::CLauncherDlg()
{
    // A missing or broken icon leaves the window manager's own.
    m_icon = ld::load_picture(ld::current_dir_file(ld::k_icon_128)).release();
}

CLauncherDlg::~CLauncherDlg()
{
    // The constructor released the picture to this class. It is null when loading failed, which
    // delete accepts.
    delete m_icon;
}

void CLauncherDlg::create_controls(ld::c_dialog_window& w)
{
    w.picture(7, 7, 169, 62, ld::k_bitmap_132);
    w.group_box(7, 71, 169, 101);
    w.text(16, 84, 151, 44, k_intro_text);
    w.text(16, 132, 151, 18, k_trouble_text);
    w.text(15, 155, 67, 8, "Visit the website at:");
    const ld::c_dialog_units& u = w.units();
    // FLTK insets a left-aligned label by 3 pixels; the box starts 3 further left and is 6 wider,
    // so the text lines up with the dialog units.
    m_link = new CHyperLink(u.x(82) - 3, u.y(155), u.x(72) + 6, u.y(8), ld::k_web_address);
    m_link->align(FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
    m_link->labelfont(ld::k_dialog_font);
    m_link->labelsize(ld::k_dialog_font_size);
    // OnCtlColor: the link is blue.
    m_link->labelcolor(FL_BLUE);
    w.group_box(7, 174, 169, 54);
    w.text(20, 187, 68, 11, "Select your car:");
    m_car_box.create(w, 21, 205, 63, 12);
    m_play_intro = w.button(101, 186, 67, 14, "Play &Intro", [this] { OnPlayIntro(); });
    w.button(
        102, 204, 67, 14, "&Play Demo", [this] { OnPlayDemo(); }, true);
    w.button(7, 234, 61, 14, "&Settings", [this] { OnSettings(); });
    w.button(116, 234, 60, 14, "&Quit", [this] { OnCancel(); });
    // Cancelling the window takes the same way out as Quit, so the advert shows in both cases.
    w.on_cancel = [this] { OnCancel(); };
}

int CLauncherDlg::DoModal()
{
    // The units are measured before anything else, as the controls note and the advert are later
    // laid out with the same ones.
    m_units = ld::c_dialog_units::measure();
    ld::c_dialog_window w(m_units, 183, 255, "Zarvex Demo");
    m_window = &w;
    create_controls(w);
    OnInitDialog();
    if (m_icon) w.icon(m_icon);
    const int r = w.run_modal();
    m_window = nullptr;
    m_link = nullptr;
    m_play_intro = nullptr;
    // A fresh box drops the pointers to the window's widgets and the entries, so another DoModal
    // would not add the two cars twice.
    m_car_box = c_car_box{};
    return r;
}

bool CLauncherDlg::OnInitDialog()
{
    m_car_box.AddString("Dore");
    m_car_box.AddString("Zurod");
    m_car_box.SetCurSel(0);
    CheckIntroFile();
    return true;
}

void CLauncherDlg::CheckIntroFile()
{
    // Opening the file for reading is the whole test; whether it is a playable movie is checked in
    // PlayMovie.
    std::FILE* f = plat::open_file(ld::current_dir_file(ld::k_intro_file).c_str(), "rb");
    m_intro_enabled = f != nullptr;
    if (f) std::fclose(f);
    if (m_play_intro && !m_intro_enabled) m_play_intro->deactivate();
}

void CLauncherDlg::OnPlayDemo()
{
    if (ld::read_show_controls()) CControlsDlg(m_units).DoModal();
    // The keys are written before the game starts, so it finds the new values. A failed write
    // shows its message but does not stop the start.
    WriteCarSelection();
    WriteDamageSetting();
    RunProgram(ld::k_game_file);
}

void CLauncherDlg::WriteCarSelection()
{
    // The cases rely on the sorted list: "Dore" is 0 and "Zurod" is 1. Typed text gives -1 and
    // ends in the default.
    switch (m_car_box.GetCurSel())
    {
    case 0:
        ld::write_car_keys(0, 0);
        break;
    case 1:
        ld::write_car_keys(1, 2);
        break;
    default:
        ld::message_box(ld::k_app_name, "Illegal car selection, using Dore as default.");
        ld::write_car_keys(0, 0);
        break;
    }
}

void CLauncherDlg::WriteDamageSetting()
{
    ld::write_damage_zero();
}

void CLauncherDlg::RunProgram(const char* program)
{
    // The game takes the screen now: the dialog is drawn as it is first.
    Fl::flush();
    const int error = ld::spawn_and_wait(ld::current_dir_file(program), program);
    // The game's window had the keyboard: the dialog's keys work at once again.
    if (m_window) m_window->activate();
    // An error for which start_error_text returns null is passed over without a message.
    if (const char* text = error ? ld::start_error_text(error) : nullptr)
        ld::message_box(ld::k_app_name, text);
}

void CLauncherDlg::OnSettings()
{
    RunProgram(ld::k_settings_file);
}

void CLauncherDlg::OnPlayIntro()
{
    PlayMovie(ld::k_intro_file);
}

void CLauncherDlg::PlayMovie(const char* movie)
{
    if (!mv::libraries_recent_enough())
    {
        fl_beep(FL_BEEP_ERROR);
        ld::message_box("AVI Play error.", "Video for Windows version is too old.",
                        ld::MessageIcon::hand);
        return;
    }
    // The movie window cannot be made for a file that is no movie; that is
    // known from its headers, before any window opens.
    const std::string path = ld::current_dir_file(movie);
    const std::string failed = std::string("Could not play ") + movie;
    // The player starts only if the probe could open the file. The callback holds its own copy of
    // the message, so it does not depend on this call's locals.
    mv::c_movie_decoder probe;
    std::string error;
    if (!probe.open(path, error) ||
        !ld::start_movie_player(path, [failed] { ld::message_box(ld::k_app_name, failed); }))
        ld::message_box(ld::k_app_name, failed);
}

void CLauncherDlg::OnCancel()
{
    // The advert is modal, so the main dialog ends only after it has closed.
    ld::show_full_version_dialog(m_units);
    if (m_window) m_window->end_dialog(ld::IDCANCEL);
}

namespace ld
{
namespace
{
bool write_game_ini(const char* section, const char* key, int value)
{
    if (plat::profile_write_string(section, key, plat::format_c("%d", value),
                                   current_dir_file(k_game_ini)))
        return true;
    message_box(k_app_name, std::string("Could not save the settings in ") + k_game_ini);
    return false;
}
} // namespace

bool write_car_keys(int car, int league)
{
    // When the car cannot be written the league is not tried, so the player sees one message
    // instead of two.
    return write_game_ini("Player", "Car", car) && write_game_ini("League", "League", league);
}

bool write_damage_zero()
{
    return write_game_ini("Player", "Damage", 0);
}
} // namespace ld
