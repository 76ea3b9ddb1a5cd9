// What the launcher's three dialogs share: their layout in dialog units
// scaled to the dialog font, the controls they are made of, and the modal
// loop with the keys of a dialog (Enter presses the default or the focused
// button, Escape cancels).
#pragma once
#include <FL/Enumerations.H>
#include <FL/Fl_Double_Window.H>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class Fl_Box;
class Fl_Button;
class Fl_Image;
class Fl_RGB_Image;

namespace ld
{
// The dialog font: FLTK's sans serif at the pixel size of an 8-point font.
constexpr Fl_Font k_dialog_font = FL_HELVETICA;
constexpr int k_dialog_font_size = 11;

// The results of a modal dialog.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

// Dialog units: a quarter of the font's average character width across and
// an eighth of its height down.
struct c_dialog_units
{
    int base_x = 6, base_y = 13;
    static c_dialog_units measure(); // needs the display
    int x(int du) const { return (du * base_x + 2) / 4; }
    int y(int du) const { return (du * base_y + 4) / 8; }
};

// A picture of the dialogs, read with the launcher's own reader (ld_bitmap.h);
// null when the file is missing or broken, so that it is shown as none.
std::unique_ptr<Fl_RGB_Image> load_picture(const std::string& path);

class c_dialog_window : public Fl_Double_Window
{
  public:
    // `w`, `h` in dialog units.
    c_dialog_window(const c_dialog_units& u, int w, int h, const char* caption);
    ~c_dialog_window() override;

    const c_dialog_units& units() const { return m_units; }
    // Controls; positions and sizes in dialog units.
    Fl_Box* text(int x, int y, int w, int h, const char* label);
    Fl_Box* group_box(int x, int y, int w, int h, const char* label = nullptr);
    // A picture from a BMP file, sunken and bordered; an empty frame when the
    // file is missing or broken.
    Fl_Box* picture(int x, int y, int w, int h, const char* file);
    Fl_Button* button(int x, int y, int w, int h, const char* label, std::function<void()> on_click,
                      bool is_default = false);

    // The button that Enter presses when no push button has the focus
    // (the OK button of a dialog without a default button).
    void enter_button(Fl_Button* b) { m_default = b; }
    // The close box and Escape; the default ends the dialog as cancelled.
    std::function<void()> on_cancel;
    void end_dialog(int result);
    // Raised and given the keyboard again (after a program that had it).
    void activate();
    // Shows the dialog and runs its loop until end_dialog; the result.
    int run_modal();

    int handle(int event) override;

  private:
    c_dialog_units m_units;
    Fl_Button* m_default = nullptr;
    int m_result = 0;
    bool m_ended = false;
    std::vector<std::unique_ptr<Fl_Image>> m_images;
    std::vector<std::unique_ptr<std::function<void()>>> m_clicks;
    std::vector<std::unique_ptr<char[]>> m_labels;
};
} // namespace ld
