/*
 * Fills one process-wide set of options, first from the environment and then from the command
 * line, so a command-line value replaces an environment one. A single table drives the variable
 * lookup, the argument matching and the help text, and apply() turns each value into a typed
 * field. Arguments that match no entry go back into argv in their old order.
 * effective_time_limit() works from the parsed fields, so it gives its final answer only after
 * parse_options().
 */
#include "platform/core/options.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace plat
{
Options& options()
{
    static Options o;
    return o;
}

namespace
{
enum class Kind
{
    Flag,
    Long,
    Double,
    Text,
    Seed
};

struct OptionDef
{
    const char* name; // without the leading dashes
    const char* env;
    Kind kind;
    const char* help;
};

// A new entry also needs its field chosen in apply(). The number and text kinds test for one name
// and send everything else to the other field, so an entry added here alone would overwrite
// raster_threads, time_limit_s or audio_out.
const OptionDef k_defs[] = {
    {"headless", "RARA_HEADLESS", Kind::Flag, "no window, virtual clock, null audio device"},
    {"windowed", "RARA_WINDOWED", Kind::Flag, "a window instead of desktop full screen"},
    {"frames", "RARA_FRAMES", Kind::Long, "post a close message after N flips"},
    {"frame-ms", "RARA_FRAME_MS", Kind::Double, "virtual time per flip in headless mode (16.667)"},
    {"input", "RARA_INPUT", Kind::Text,
     "headless only: scripted input, lines 'TIME_MS down|up KEY'"},
    {"audio-out", "RARA_AUDIO_OUT", Kind::Text, "write the mixed sound to a WAV file"},
    {"no-vsync", "RARA_NO_VSYNC", Kind::Flag,
     "no real-time frame pacing (benchmarks); headless game time is unchanged"},
    {"skip-unseen", "RARA_SKIP_UNSEEN", Kind::Flag,
     "headless: no 3D drawing or frame copy unless the picture is read (Ctrl+F10)"},
    {"seed", "RARA_SEED", Kind::Seed, "seed of the random generator at start"},
    {"time-limit", "RARA_TIME_LIMIT", Kind::Double,
     "headless: exit 124 once the virtual clock passes F seconds"},
    {"raster-threads", "RARA_RASTER_THREADS", Kind::Long,
     "threads of the software 3D device (headless 1, else up to 4)"},
};

// value is null only for a flag given without '='; parse_options() finds a value for the other
// kinds first, so they dereference it unchecked. On false the field keeps its old value.
bool apply(const OptionDef& d, const char* value, std::string& error)
{
    Options& o = options();
    std::string n = d.name;
    char* end = nullptr;
    switch (d.kind)
    {
    case Kind::Flag:
    {
        // A bare flag is on, while "0" or an empty value turns it off, so --headless=0 overrides
        // RARA_HEADLESS=1. Other text, even "no", counts as on.
        bool on = !value || (std::strcmp(value, "0") != 0 && std::strcmp(value, "") != 0);
        if (n == "headless")
            o.headless = on;
        else if (n == "windowed")
            o.windowed = on;
        else if (n == "no-vsync")
            o.no_vsync = on;
        else if (n == "skip-unseen")
            o.skip_unseen = on;
        return true;
    }
    case Kind::Long:
    {
        long v = std::strtol(value, &end, 10);
        // An empty value fails on *value, and "12x" fails on *end, which points at the x. Refusing
        // negatives keeps -1 free to mean that --frames was not given.
        if (!*value || *end || v < 0)
        {
            error = "--" + n + " needs a whole number, not '" + value + "'";
            return false;
        }
        (n == "frames" ? o.frames : o.raster_threads) = v;
        return true;
    }
    case Kind::Double:
    {
        double v = std::strtod(value, &end);
        // Written as !(v > 0) so that NaN is refused along with zero and negatives.
        if (!*value || *end || !(v > 0))
        {
            error = "--" + n + " needs a positive number, not '" + value + "'";
            return false;
        }
        (n == "frame-ms" ? o.frame_ms : o.time_limit_s) = v;
        return true;
    }
    case Kind::Seed:
    {
        unsigned long v = std::strtoul(value, &end, 10);
        if (!*value || *end)
        {
            error = "--seed needs a whole number, not '" + std::string(value) + "'";
            return false;
        }
        o.seed = static_cast<std::uint32_t>(v);
        return true;
    }
    case Kind::Text:
        (n == "input" ? o.input_file : o.audio_out) = value;
        return true;
    }
    return true;
}
} // namespace

bool parse_options(int& argc, char** argv, std::string& error)
{
    for (const OptionDef& d : k_defs)
        if (const char* v = std::getenv(d.env))
            if (!apply(d, v, error)) return false;

    std::vector<char*> rest;
    if (argc > 0) rest.push_back(argv[0]);
    for (int i = 1; i < argc; ++i)
    {
        const char* a = argv[i];
        if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0)
        {
            options().help = true;
            continue;
        }
        const OptionDef* def = nullptr;
        const char* inline_value = nullptr;
        if (a[0] == '-' && a[1] == '-')
            for (const OptionDef& d : k_defs)
            {
                size_t len = std::strlen(d.name);
                // The name must end at the terminator or at '=', so "--seeds" is not taken for
                // seed. In "--seed=7" len is 4 and the value starts at index 7.
                if (std::strncmp(a + 2, d.name, len) == 0 && (a[2 + len] == 0 || a[2 + len] == '='))
                {
                    def = &d;
                    if (a[2 + len] == '=') inline_value = a + 3 + len;
                    break;
                }
            }
        if (!def)
        {
            rest.push_back(argv[i]);
            continue;
        }
        if (def->kind == Kind::Flag)
        {
            // A flag does not take the next argument: in "--headless 0" the 0 stays for the game.
            if (!apply(*def, inline_value, error)) return false;
            continue;
        }
        if (!inline_value)
        {
            if (i + 1 >= argc)
            {
                error = std::string("--") + def->name + " needs a value";
                return false;
            }
            inline_value = argv[++i];
        }
        if (!apply(*def, inline_value, error)) return false;
    }
    // Reached only when everything parsed: an error return leaves argv and argc as they were,
    // though options applied by then stay set.
    for (size_t i = 0; i < rest.size(); ++i)
        argv[i] = rest[i];
    argc = static_cast<int>(rest.size());
    argv[argc] = nullptr;
    return true;
}

std::string options_help()
{
    std::string s = "Platform options (each also read from the environment variable shown):\n";
    for (const OptionDef& d : k_defs)
    {
        std::string left = std::string("  --") + d.name;
        if (d.kind != Kind::Flag)
            left += d.kind == Kind::Text ? " FILE" : (d.kind == Kind::Double ? " F" : " N");
        // Pads to a common column but would also cut longer text; the longest entry,
        // raster-threads, needs 20 characters.
        left.resize(22, ' ');
        s += left + d.help + "  [" + d.env + "]\n";
    }
    s += "  --help              this text\n";
    return s;
}

double effective_time_limit()
{
    const Options& o = options();
    if (o.time_limit_s > 0) return o.time_limit_s;
    // 1200 frames of 16.667 ms give 2 * 1200 * 16.667 / 1000 = 40 s; 60 frames would give 2 s and
    // are raised to 10 s.
    if (o.frames >= 0) return std::max(10.0, 2.0 * o.frames * o.frame_ms / 1000.0);
    return 600.0;
}
} // namespace plat
