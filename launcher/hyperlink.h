// CHyperLink: a text that shows the hand pointer and opens its own text
// (a web address) with the desktop's opener when clicked.
#pragma once
#include <FL/Fl_Box.H>

#include <string>

class CHyperLink : public Fl_Box
{
  public:
    CHyperLink(int x, int y, int w, int h, const char* text);
    int handle(int event) override;
    void OnMouseMove();
    void OnClicked();
};

namespace ld
{
// Opens `target` with xdg-open, not waiting for it; the address goes to the
// opener as one argument, never through a shell. An address without a
// scheme is opened as http.
void open_with_desktop(const std::string& target);
} // namespace ld
