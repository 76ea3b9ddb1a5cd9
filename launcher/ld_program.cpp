#include "launcher/ld_program.h"

#include "platform/core/files.h"

#include <FL/Fl.H>
#include <FL/fl_ask.H>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <list>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace ld
{
namespace
{
MessageHook g_hook;
bool g_windows = false;
std::string g_player_path;

// The argument list: room for 20 entries, the rest empty.
int spawn(const std::string& path, const std::vector<std::string>& args, pid_t& pid)
{
    std::vector<char*> argv(21, nullptr);
    std::vector<std::string> owned = args;
    for (size_t i = 0; i < owned.size() && i < 20; ++i)
        argv[i] = owned[i].data();
    return posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ);
}

void wait_for(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
}
} // namespace

void set_message_hook(MessageHook hook)
{
    g_hook = std::move(hook);
}
void set_message_windows(bool on)
{
    g_windows = on;
}

void message_box(const std::string& caption, const std::string& text, MessageIcon icon)
{
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
    if (g_hook)
    {
        g_hook(caption, text);
        return;
    }
    if (!g_windows) return;
    fl_message_title(caption.c_str());
    if (icon == MessageIcon::hand)
        fl_alert("%s", text.c_str());
    else
        fl_message("%s", text.c_str());
}

std::string current_dir_file(const char* name)
{
    return plat::resolve_path(plat::current_directory() + "/" + name);
}

const char* start_error_text(int error_number)
{
    switch (error_number)
    {
    case ENOENT:
        return "File or path is not found";
    case E2BIG:
        return "Argument list exceeds 1024 bytes";
    case ENOEXEC:
    case EACCES:
        return "Specified file is not executable or has invalid executable-file format";
    case ENOMEM:
        return "Not enough memory is available to execute new process";
    case EINVAL:
        return "mode argument is invalid";
    default:
        return nullptr;
    }
}

int spawn_and_wait(const std::string& path, const std::string& name)
{
    pid_t pid = 0;
    const int r = spawn(path, {name}, pid);
    if (r != 0) return r;
    wait_for(pid);
    return 0;
}

void set_movie_player_path(const std::string& path)
{
    g_player_path = path;
}

std::string movie_player_path()
{
    if (!g_player_path.empty()) return g_player_path;
    std::vector<char> buf(4096);
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    std::string self = n > 0 ? std::string(buf.data(), static_cast<size_t>(n)) : std::string();
    const size_t slash = self.rfind('/');
    return (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/q8xmovie";
}

namespace
{
// A started player: its process and the launcher's end of the pipe through
// which it says whether it plays the movie; the pipe closes when it ends.
struct MoviePlayer
{
    pid_t pid = -1;
    int fd = -1;
    std::function<void()> on_failed;
};
std::list<MoviePlayer> g_players;

// `reaped`: its end was already taken, and its number may be another
// process's by now.
void forget(std::list<MoviePlayer>::iterator it, bool reaped = false)
{
    if (it->fd >= 0)
    {
        Fl::remove_fd(it->fd);
        close(it->fd);
    }
    if (!reaped) wait_for(it->pid);
    g_players.erase(it);
}

// What the player says, read as the dialog's events come: '0' when it could
// not play the movie; the end of the pipe when it has ended.
void player_said(int fd, void*)
{
    auto it = std::find_if(g_players.begin(), g_players.end(),
                           [fd](const MoviePlayer& p) { return p.fd == fd; });
    if (it == g_players.end()) return;
    char c = 0;
    const ssize_t n = read(fd, &c, 1);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    std::function<void()> failed = n == 1 && c == '0' ? it->on_failed : nullptr;
    if (n != 1) forget(it);
    // Last: the message box runs the dialog's events, and with them this.
    if (failed) failed();
}

// The child between fork and exec (only calls that are safe there): it goes
// when the launcher goes, however the launcher ends, as the movie window of
// the launcher's own process would.
[[noreturn]] void exec_player(char* const* argv, pid_t launcher, int error_fd)
{
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != launcher) _exit(0);
    execve(argv[0], argv, environ);
    const int e = errno;
    [[maybe_unused]] const ssize_t w = write(error_fd, &e, sizeof e);
    _exit(127);
}
} // namespace

bool start_movie_player(const std::string& movie, std::function<void()> on_failed)
{
    int ready[2], error[2];
    if (pipe2(ready, O_CLOEXEC) != 0) return false;
    if (pipe2(error, O_CLOEXEC) != 0)
    {
        close(ready[0]);
        close(ready[1]);
        return false;
    }
    // The player's end of the pipe lives on past its exec.
    const int keep = fcntl(ready[1], F_DUPFD, 3);
    std::vector<std::string> args = {movie_player_path(), "--ready-fd", std::to_string(keep),
                                     movie};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t launcher = getpid();
    const pid_t pid = keep < 0 ? -1 : fork();
    if (pid == 0) exec_player(argv.data(), launcher, error[1]);
    close(ready[1]);
    if (keep >= 0) close(keep);
    close(error[1]);
    // Only as long as the exec takes: nothing here waits for the window.
    int exec_error = 0;
    ssize_t n = 0;
    while ((n = read(error[0], &exec_error, sizeof exec_error)) < 0 && errno == EINTR)
    {
    }
    const bool failed = pid < 0 || n == sizeof exec_error;
    close(error[0]);
    if (failed)
    {
        if (pid > 0) wait_for(pid);
        close(ready[0]);
        return false;
    }
    g_players.push_back(MoviePlayer{pid, ready[0], std::move(on_failed)});
    Fl::add_fd(ready[0], FL_READ, player_said, nullptr);
    return true;
}

void end_movie_players()
{
    for (MoviePlayer& p : g_players)
        kill(p.pid, SIGTERM);
    while (!g_players.empty())
    {
        // A player that does not close on the first request is ended.
        const MoviePlayer& p = g_players.front();
        int status = 0;
        pid_t r = 0;
        for (int i = 0; i < 200 && (r = waitpid(p.pid, &status, WNOHANG)) == 0; ++i)
            usleep(10000);
        if (r == 0) kill(p.pid, SIGKILL);
        forget(g_players.begin(), r == p.pid);
    }
}

int movie_players_running()
{
    return static_cast<int>(g_players.size());
}
} // namespace ld
