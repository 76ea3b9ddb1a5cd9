#include "platform/core/app.h"
#include "platform/core/clock.h"
#include "platform/core/msg.h"
#include "platform/core/options.h"
#include "platform/core/process.h"
#include "platform/headless/headless.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace plat
{
void start_headless(const std::string& script_text, const std::string& script_name,
                    bool keep_frames)
{
    std::vector<ScriptEvent> script;
    std::string error;
    if (!parse_input_script(script_text, script, error, script_name))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(2);
    }
    clock_set_virtual(true);
    set_backend(make_headless_backend(std::move(script), keep_frames));
}

namespace
{
// A folder opens as a stream that reads nothing: it would pass for an empty
// script, so it is refused by name, as is any file that cannot be read.
bool read_script(const std::string& path, std::string& text)
{
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
    {
        std::fprintf(stderr, "cannot read the input script '%s': it is a directory\n",
                     path.c_str());
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    if (in) s << in.rdbuf();
    if (!in || in.bad())
    {
        std::fprintf(stderr, "cannot read the input script '%s'\n", path.c_str());
        return false;
    }
    text = s.str();
    return true;
}
} // namespace

int run_program(int argc, char** argv, const char* usage,
                const std::function<int(int, char**)>& entry, const DisplayBackendFactory& display)
{
    std::string error;
    if (!parse_options(argc, argv, error))
    {
        std::fprintf(stderr, "%s\n%s", error.c_str(), options_help().c_str());
        return 2;
    }
    const Options& o = options();
    if (o.help)
    {
        std::printf("%s\n%s", usage, options_help().c_str());
        return 0;
    }
    // A script's times are on the virtual clock of a headless run; against a
    // window's real clock the same script would press its keys at other
    // moments of the race, so the combination is refused, not guessed at.
    if (!o.input_file.empty() && !o.headless)
    {
        std::fprintf(stderr, "--input needs --headless: the scripted input runs on the virtual "
                             "clock of a headless run\n");
        return 2;
    }
    if (o.seed) srand(*o.seed);

    if (o.headless)
    {
        std::string text;
        if (!o.input_file.empty() && !read_script(o.input_file, text)) return 2;
        start_headless(text, o.input_file, false);
        clock_set_time_limit(effective_time_limit());
    }
    else
    {
        std::unique_ptr<Backend> b = display ? display(error) : nullptr;
        if (!b)
        {
            std::fprintf(stderr, "no display available (%s); run with --headless\n",
                         error.empty() ? "no display backend built" : error.c_str());
            return 1;
        }
        set_backend(std::move(b));
    }
    install_signal_handlers();
    int result = entry(argc, argv);
    set_backend(nullptr);
    return result;
}
} // namespace plat
