// CLauncherDlg: the launcher's main dialog. The player picks a car, may
// watch the intro movie or start the display-settings program, and starts
// the game; Quit shows the full-version advert.
#pragma once
#include "launcher/ld_dialog.h"

#include <string>
#include <vector>

class CHyperLink;
class Fl_Button;
class Fl_Input;
class Fl_Menu_Button;
class Fl_RGB_Image;

// The car box (control 1000): a drop-down combo box, sorted. Typing into
// its edit field leaves no entry selected. Without a window (tests) it keeps
// only its entries and selection.
class c_car_box
{
  public:
    void create(ld::c_dialog_window& w, int x, int y, int width, int height);
    void AddString(const char* text);
    void SetCurSel(int index);
    int GetCurSel() const { return m_cur_sel; }
    const std::vector<std::string>& entries() const { return m_entries; }
    // What the edit field shows.
    std::string text() const;

    // The edit field's changes and keys.
    void on_typed();
    void on_picked(int index);

  private:
    void fill_menu();

    std::vector<std::string> m_entries;
    int m_cur_sel = -1;
    Fl_Input* m_edit = nullptr;
    Fl_Menu_Button* m_list = nullptr;
};

class CLauncherDlg
{
  public:
    CLauncherDlg();
    ~CLauncherDlg();
    int DoModal();

    bool OnInitDialog();
    void OnPlayDemo();
    void OnSettings();
    void OnPlayIntro();
    void OnCancel();

    void CheckIntroFile();
    void WriteCarSelection();
    void WriteDamageSetting();
    void RunProgram(const char* program);
    void PlayMovie(const char* movie);

    c_car_box m_car_box;
    CHyperLink* m_link = nullptr;
    // Button 1006; whether it can be pressed (also without a window).
    Fl_Button* m_play_intro = nullptr;
    bool m_intro_enabled = true;

  private:
    void create_controls(ld::c_dialog_window& w);

    ld::c_dialog_units m_units;
    ld::c_dialog_window* m_window = nullptr;
    Fl_RGB_Image* m_icon = nullptr;
};

namespace ld
{
// The web address shown in the link (control 1007).
constexpr const char* k_web_address = "www.zarvex.example";
// [Player] Car and [League] League by the car box's selection, then
// [Player] Damage; false after the message box when game.ini cannot be written.
bool write_car_keys(int car, int league);
bool write_damage_zero();
} // namespace ld
