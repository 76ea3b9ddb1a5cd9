#include "tests/fuzz/common/fuzz_env.h"
#include "tests/common/stale_dirs.h"
#include "libraries/dx3d/d3dlib.h"
#include "libraries/dx3d/mesh.h"
#include "libraries/dx3d/object3d.h"
#include "libraries/dx3d/text.h"
#include "libraries/dxdraw/initlib.h"
#include "libraries/dxdraw/msg.h"
#include "libraries/dxdraw/pformat.h"
#include "libraries/dxdraw/sound.h"
#include "libraries/dxdraw/surface.h"
#include "platform/core/app.h"
#include "platform/core/process.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// Thrown where the program would have ended; caught by run().
struct t_program_end
{
    int code;
};

bool g_in_run = false;
std::unordered_set<std::FILE*> g_run_streams; // opened during the current input
fs::path g_dir;

void track(std::FILE* f)
{
    if (f && g_in_run) g_run_streams.insert(f);
}

void remove_dir()
{
    std::error_code ec;
    fs::current_path(fs::temp_directory_path(), ec);
    fs::remove_all(g_dir, ec);
}

// The demo files linked in, and the log going nowhere: a fatal text logs a
// line, and millions of inputs would fill the disk.
void enter_private_dir()
{
    remove_stale_test_dirs("rara_fuzz_");
    g_dir = fs::temp_directory_path() / ("rara_fuzz_" + std::to_string(::getpid()));
    fs::remove_all(g_dir);
    fs::create_directories(g_dir);
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(RARA_DEMO_DIR, ec))
        if (e.is_regular_file()) fs::create_symlink(e.path(), g_dir / e.path().filename());
    fs::create_symlink("/dev/null", g_dir / "debug.txt");
    fs::current_path(g_dir);
    std::atexit(remove_dir);
}

void start_display()
{
    set_xvga_variable(XVGA_VAR_SCREEN_MODE, 9, 0); // 640 x 480 x 16
    if (init_xvga_lib(nullptr, 0, "fuzz", "fuzz") != 1) fuzz::broken("the display did not start");
    set_pixel_conversion(PIXCONV_8_TO_16);
}

void start_3d()
{
    d3dlib_init(FOCUS_BACK_SCREEN, 10, 10, 4096);
    obj3d_set_rotation_order(0);
    mesh_init(1000);
    text_init(100);
    text_set_source_type(1);
    set_transparent_color(0x7F00FF);
    obj3d_init(2500);
}

void close_run_streams();
} // namespace

// The wrapped stdio calls (the link names them): every stream opened while an
// input runs is known, so that one a fatal text left open can be closed.
extern "C"
{
    std::FILE* __real_fopen(const char* path, const char* mode);
    std::FILE* __real_fopen64(const char* path, const char* mode);
    std::FILE* __real_fdopen(int fd, const char* mode);
    std::FILE* __real_fopencookie(void* cookie, const char* mode, cookie_io_functions_t io);
    int __real_fclose(std::FILE* f);
    [[noreturn]] void __real_exit(int code);

    std::FILE* __wrap_fopen(const char* path, const char* mode)
    {
        std::FILE* f = __real_fopen(path, mode);
        track(f);
        return f;
    }
    std::FILE* __wrap_fopen64(const char* path, const char* mode)
    {
        std::FILE* f = __real_fopen64(path, mode);
        track(f);
        return f;
    }
    std::FILE* __wrap_fdopen(int fd, const char* mode)
    {
        std::FILE* f = __real_fdopen(fd, mode);
        track(f);
        return f;
    }
    std::FILE* __wrap_fopencookie(void* cookie, const char* mode, cookie_io_functions_t io)
    {
        std::FILE* f = __real_fopencookie(cookie, mode, io);
        track(f);
        return f;
    }
    int __wrap_fclose(std::FILE* f)
    {
        g_run_streams.erase(f);
        return __real_fclose(f);
    }
    // The sound library's assertion ends the program through exit().
    void __wrap_exit(int code)
    {
        if (g_in_run) throw t_program_end{code};
        __real_exit(code);
    }
}

namespace
{
void close_run_streams()
{
    const auto streams = g_run_streams;
    g_run_streams.clear();
    for (std::FILE* f : streams)
        __real_fclose(f);
}
} // namespace

namespace fuzz
{
void start(int* argc, char*** argv, int what)
{
    static std::vector<std::string> texts;
    static std::vector<char*> args;
    const fs::path here = fs::current_path();
    bool artifact_prefix = false;
    for (int i = 0; i < *argc; ++i)
    {
        std::string a = (*argv)[i];
        if (a.rfind("-artifact_prefix=", 0) == 0) artifact_prefix = true;
        if (i > 0 && !a.empty() && a[0] != '-' && fs::path(a).is_relative())
            a = (here / a).string();
        texts.push_back(a);
    }
    if (!artifact_prefix) texts.push_back("-artifact_prefix=" + here.string() + "/");
    for (std::string& t : texts)
        args.push_back(t.data());
    args.push_back(nullptr);
    *argc = static_cast<int>(texts.size());
    *argv = args.data();
    enter_private_dir();
    plat::set_exit_hook(
        [](int code)
        {
            if (g_in_run) throw t_program_end{code};
        });
    plat::start_headless();
    if (what & (START_DISPLAY | START_3D)) start_display();
    if (what & START_3D) start_3d();
    if ((what & START_SOUND) && init_xvga_sound(8) != 1) broken("the sound slots did not start");
    set_log_output(0, 0);
}

bool run(const std::function<void()>& body)
{
    bool ended = false;
    g_in_run = true;
    try
    {
        body();
    }
    catch (const t_program_end&)
    {
        ended = true;
    }
    g_in_run = false;
    // A fatal text turns the log on; the next input starts without it again.
    set_log_output(0, 0);
    if (ended)
        close_run_streams(); // the end of the process would have closed them
    else if (!g_run_streams.empty())
        broken("a loader returned and left a stream open");
    return !ended;
}

void write_file(const char* name, std::string_view bytes)
{
    std::error_code ec;
    fs::remove(name, ec); // a link to the demo's file is replaced, not written through
    std::FILE* f = __real_fopen(name, "wb");
    if (!f) broken("cannot write the input file");
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    __real_fclose(f);
}

void write_file(const char* name, const std::uint8_t* data, std::size_t size)
{
    write_file(name, std::string_view(reinterpret_cast<const char*>(data), size));
}

std::string demo_file(const char* name)
{
    std::ifstream in(fs::path(RARA_DEMO_DIR) / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void broken(const char* what)
{
    std::fprintf(stderr, "fuzz finding: %s\n", what);
    std::fflush(stderr);
    std::abort();
}
} // namespace fuzz
