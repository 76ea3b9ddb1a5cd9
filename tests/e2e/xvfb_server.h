// A private X server (Xvfb) for the tests that need a real display, up and
// answering before the test starts its programs.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace e2e
{
class XvfbServer
{
  public:
    XvfbServer() = default;
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;
    ~XvfbServer() { stop(); }

    // Starts the server with `extra` arguments (after the screen's) and
    // answers its display (":N"), or "" when no server could be had.
    std::string start(const std::vector<std::string>& extra = {});
    void stop();

  private:
    bool start_once(const std::vector<std::string>& extra, std::string& display);

    pid_t m_pid = -1;
};
} // namespace e2e
