#include "tests/e2e/xvfb_server.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace e2e
{
namespace
{
// Whether a client reaches the display within a few seconds (taken on trust
// without xdotool: the caller's own connection then tells).
bool answers(const std::string& display)
{
    if (access("/usr/bin/xdotool", X_OK) != 0) return true;
    const std::string cmd =
        "DISPLAY=" + display + " /usr/bin/xdotool getdisplaygeometry >/dev/null 2>&1";
    for (int i = 0; i < 50; ++i)
    {
        if (std::system(cmd.c_str()) == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}
} // namespace

std::string XvfbServer::start(const std::vector<std::string>& extra)
{
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        std::string display;
        if (start_once(extra, display)) return display;
        stop();
    }
    return "";
}

// The server picks a free display and writes its number to the pipe, so
// parallel tests never share one. It must not reset when its last client
// leaves (the check below is such a client): while it resets it refuses new
// connections, and a program started at that moment cannot open the display.
bool XvfbServer::start_once(const std::vector<std::string>& extra, std::string& display)
{
    int fds[2];
    if (pipe(fds) != 0) return false;
    std::vector<std::string> args = {"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]),
                                     "-screen",       "0",          "1024x768x24",
                                     "-nolisten",     "tcp",        "-noreset"};
    args.insert(args.end(), extra.begin(), extra.end());
    m_pid = fork();
    if (m_pid == 0)
    {
        close(fds[0]);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (m_pid < 0 || number.empty()) return false;
    display = ":" + number;
    return answers(display);
}

void XvfbServer::stop()
{
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}
} // namespace e2e
