#include "launcher/ld_program.h"

#include "platform/core/files.h"

#include <FL/Fl.H>
#include <FL/fl_ask.H>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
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

// The argument list: the program's name and room for 20 entries, the rest empty.
int spawn(const std::string& path, const std::vector<std::string>& args, pid_t& pid)
{
    std::vector<char*> argv(21, nullptr);
    std::vector<std::string> owned = args;
    owned.insert(owned.begin(), path);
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

int spawn_and_wait(const std::string& path)
{
    pid_t pid = 0;
    const int r = spawn(path, {}, pid);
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

// The player runs as a grandchild, so that it needs no waiting for: the
// child that starts it ends at once and is waited for here. The player tells
// through the pipe whether its window shows the movie.
bool start_movie_player(const std::string& movie)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    const std::string player = movie_player_path();
    const pid_t child = fork();
    if (child < 0)
    {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (child == 0)
    {
        close(fds[0]);
        // The write end must live on in the player.
        const int keep = dup(fds[1]);
        pid_t pid = 0;
        const int r =
            keep < 0 ? EMFILE : spawn(player, {"--ready-fd", std::to_string(keep), movie}, pid);
        if (r != 0)
        {
            const char c = '0';
            [[maybe_unused]] const ssize_t w = write(fds[1], &c, 1);
        }
        _exit(0);
    }
    close(fds[1]);
    wait_for(child);
    char c = '0';
    pollfd p{fds[0], POLLIN, 0};
    // However slow the desktop, a player that never answers is not playing.
    const bool answered = poll(&p, 1, 20000) == 1 && read(fds[0], &c, 1) == 1;
    close(fds[0]);
    return answered && c == '1';
}
} // namespace ld
