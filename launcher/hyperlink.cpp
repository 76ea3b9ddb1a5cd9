#include "launcher/hyperlink.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

CHyperLink::CHyperLink(int x, int y, int w, int h, const char* text) : Fl_Box(x, y, w, h, text) {}

int CHyperLink::handle(int event)
{
    switch (event)
    {
    case FL_ENTER:
    case FL_MOVE:
        OnMouseMove();
        return 1;
    case FL_LEAVE:
        if (window()) window()->cursor(FL_CURSOR_DEFAULT);
        return 1;
    case FL_PUSH:
        return 1;
    case FL_RELEASE:
        if (Fl::event_inside(this)) OnClicked();
        return 1;
    default:
        return Fl_Box::handle(event);
    }
}

void CHyperLink::OnMouseMove()
{
    if (window()) window()->cursor(FL_CURSOR_HAND);
}

void CHyperLink::OnClicked()
{
    if (label()) ld::open_with_desktop(label());
}

namespace ld
{
void open_with_desktop(const std::string& target)
{
    // The shell took a bare web address as one; the desktop's opener needs
    // the scheme.
    const std::string address =
        target.find("://") == std::string::npos ? "http://" + target : target;
    // The opener runs as a grandchild, so nothing is left to wait for.
    const pid_t child = fork();
    if (child == 0)
    {
        std::string program = "xdg-open", arg = address;
        char* argv[] = {program.data(), arg.data(), nullptr};
        pid_t pid = 0;
        posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
        _exit(0);
    }
    if (child > 0)
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR)
        {
        }
}
} // namespace ld
