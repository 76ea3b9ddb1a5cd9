#include "launcher/ld_dialog.h"
#include "launcher/ld_bitmap.h"
#include "launcher/ld_program.h"

#include <FL/Fl.H>
#include <FL/Fl_Image.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <cstring>

namespace ld
{
namespace
{
// A push button that shows it is the default, as a dialog's default button does.
class c_default_button : public Fl_Button
{
  public:
    using Fl_Button::Fl_Button;
    void draw() override
    {
        Fl_Button::draw();
        fl_color(FL_BLACK);
        fl_rect(x(), y(), w(), h());
    }
};

void click(Fl_Widget*, void* data)
{
    (*static_cast<std::function<void()>*>(data))();
}

void cancel_window(Fl_Widget* w, void*)
{
    auto* d = static_cast<c_dialog_window*>(w);
    if (d->on_cancel)
        d->on_cancel();
    else
        d->end_dialog(IDCANCEL);
}

bool is_push_button(Fl_Widget* w)
{
    return w && dynamic_cast<Fl_Button*>(w) && !dynamic_cast<Fl_Check_Button*>(w);
}
} // namespace

c_dialog_units c_dialog_units::measure()
{
    c_dialog_units u;
    fl_font(k_dialog_font, k_dialog_font_size);
    const char* letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    // The average width of the 52 letters, rounded as the dialog manager does.
    u.base_x = (static_cast<int>(fl_width(letters)) / 26 + 1) / 2;
    u.base_y = fl_height();
    if (u.base_x <= 0 || u.base_y <= 0) u = c_dialog_units{};
    return u;
}

c_dialog_window::c_dialog_window(const c_dialog_units& u, int w, int h, const char* caption)
    : Fl_Double_Window(u.x(w), u.y(h), caption), m_units(u)
{
    callback(cancel_window);
    xclass(k_app_name);
}

c_dialog_window::~c_dialog_window()
{
    // The controls go before the pictures and texts they show.
    clear();
}

Fl_Box* c_dialog_window::text(int x, int y, int w, int h, const char* label)
{
    // FLTK insets a label by 3 pixels on either side; a static text starts
    // at its left edge.
    auto* b = new Fl_Box(m_units.x(x) - 3, m_units.y(y), m_units.x(w) + 6, m_units.y(h));
    // Labels are copied: the texts of a dialog live as long as its controls.
    const size_t n = std::strlen(label) + 1;
    m_labels.push_back(std::make_unique<char[]>(n));
    std::memcpy(m_labels.back().get(), label, n);
    b->label(m_labels.back().get());
    b->align(FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
    b->labelfont(k_dialog_font);
    b->labelsize(k_dialog_font_size);
    return b;
}

Fl_Box* c_dialog_window::group_box(int x, int y, int w, int h, const char* label)
{
    // The frame runs through the middle of the title's line, as a group box's does.
    const int half = m_units.base_y / 2;
    auto* frame = new Fl_Box(FL_ENGRAVED_FRAME, m_units.x(x), m_units.y(y) + half, m_units.x(w),
                             m_units.y(h) - half, nullptr);
    if (label && *label)
    {
        fl_font(k_dialog_font, k_dialog_font_size);
        auto* title = new Fl_Box(FL_FLAT_BOX, m_units.x(x) + m_units.x(4), m_units.y(y),
                                 static_cast<int>(fl_width(label)) + 4, m_units.base_y, label);
        title->labelfont(k_dialog_font);
        title->labelsize(k_dialog_font_size);
    }
    return frame;
}

std::unique_ptr<Fl_RGB_Image> load_picture(const std::string& path)
{
    c_bitmap b;
    if (!ld_read_bitmap(path, b)) return nullptr;
    // The view does not own the pixels; its copy does.
    Fl_RGB_Image view(b.m_rgb.data(), b.m_width, b.m_height, 3);
    return std::unique_ptr<Fl_RGB_Image>(static_cast<Fl_RGB_Image*>(view.copy()));
}

Fl_Box* c_dialog_window::picture(int x, int y, int w, int h, const char* file)
{
    auto* b =
        new Fl_Box(FL_DOWN_FRAME, m_units.x(x), m_units.y(y), m_units.x(w), m_units.y(h), nullptr);
    if (std::unique_ptr<Fl_RGB_Image> bmp = load_picture(current_dir_file(file)))
    {
        m_images.emplace_back(bmp->copy(b->w() - 4, b->h() - 4));
        b->image(m_images.back().get());
        b->align(FL_ALIGN_CENTER | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
    }
    return b;
}

Fl_Button* c_dialog_window::button(int x, int y, int w, int h, const char* label,
                                   std::function<void()> on_click, bool is_default)
{
    const int X = m_units.x(x), Y = m_units.y(y), W = m_units.x(w), H = m_units.y(h);
    Fl_Button* b =
        is_default ? new c_default_button(X, Y, W, H, label) : new Fl_Button(X, Y, W, H, label);
    b->labelfont(k_dialog_font);
    b->labelsize(k_dialog_font_size);
    m_clicks.push_back(std::make_unique<std::function<void()>>(std::move(on_click)));
    b->callback(click, m_clicks.back().get());
    if (is_default) m_default = b;
    return b;
}

void c_dialog_window::end_dialog(int result)
{
    m_result = result;
    m_ended = true;
    hide();
}

void c_dialog_window::activate()
{
    if (!shown() || !visible()) return;
    // A window manager activates a shown window that is shown again; without
    // one nobody gives the keyboard back once the game's window has gone.
    show();
    Fl::flush();
    XSetInputFocus(fl_display, fl_xid(this), RevertToParent, CurrentTime);
    XFlush(fl_display);
}

int c_dialog_window::run_modal()
{
    end();
    m_ended = false;
    set_modal();
    show();
    // The first control that takes the focus has it, as in a dialog.
    for (int i = 0; i < children(); ++i)
        if (child(i)->visible() && child(i)->active() && child(i)->take_focus()) break;
    while (!m_ended && shown())
        Fl::wait();
    hide();
    // The window is gone from the screen before whatever comes next runs.
    Fl::flush();
    return m_ended ? m_result : IDCANCEL;
}

int c_dialog_window::handle(int event)
{
    if ((event == FL_SHORTCUT || event == FL_KEYBOARD) &&
        (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter))
    {
        Fl_Widget* f = Fl::focus();
        Fl_Widget* target = is_push_button(f) && f->window() == this ? f : m_default;
        if (target)
        {
            target->do_callback();
            return 1;
        }
    }
    return Fl_Double_Window::handle(event);
}
} // namespace ld
