/*
 * Maps volume requests for a mixer line type onto the program's master volume. Setting and getting
 * both go through open_line, which ends the process on an unknown type and returns a closed line
 * for a known type other than the speakers. The volume itself is kept by the platform layer; a
 * t_mixer_line is a snapshot that lives for one call.
 */
#include "libraries/dxdraw/mixer.h"
#include "libraries/dxdraw/msg.h"
#include "platform/audio/mixer.h"

namespace
{
constexpr int k_control_volume = 0;
constexpr int k_control_count = 3; // volume, treble, bass

// The other fields mean something only while `open` is 1; a closed line is all zeros.
struct t_mixer_line
{
    int open;
    int min;
    int max;
    int value;
};

bool known_component(int type)
{
    switch (type)
    {
    case MIXER_DST_SPEAKERS:
    case MIXER_DST_WAVEIN:
    case MIXER_DST_VOICEIN:
    case MIXER_SRC_LINE:
    case MIXER_SRC_MICROPHONE:
    case MIXER_SRC_SYNTHESIZER:
    case MIXER_SRC_COMPACTDISC:
    case MIXER_SRC_WAVEOUT:
        return true;
    default:
        return false;
    }
}

// The one mixer device: the program's own output, whose speaker line has a
// volume control and nothing else.
t_mixer_line open_line(int component_type, int control)
{
    if (!known_component(component_type))
        fatal_error(" %s(%d) : unknown device selected %d", SRC_FILE, __LINE__, component_type);
    // Treble and bass pass this check and get a closed line further down; -1 or 3 ends the
    // process.
    if (control < 0 || control >= k_control_count)
        fatal_error(" %s(%d) : control type out of bounds error (%d)\n", SRC_FILE, __LINE__,
                    control);
    t_mixer_line line{0, 0, 0, 0};
    // A known type without a line is an ordinary result: it is logged and left to the caller,
    // unlike the fatal checks above.
    if (component_type != MIXER_DST_SPEAKERS)
    {
        log_printf(" %s(%d) : error geting line info (%s)\n", SRC_FILE, __LINE__,
                   mixer_error_name(MixerResult::invalid_line));
        return line;
    }
    if (control != k_control_volume) return line;
    line = {1, 0, plat::MASTER_VOLUME_MAX, plat::master_volume()};
    return line;
}
} // namespace

int set_mixer_volume(int component_type, int value)
{
    t_mixer_line line = open_line(component_type, k_control_volume);
    // Tested before the range, because a closed line has min and max 0 and any other value would
    // end the process instead of returning 10000.
    if (!line.open) return 10000;
    // Both ends of the range are allowed. A value outside it is not clamped.
    if (value < line.min || value > line.max)
        fatal_error(" %s(%d) : error setting volume value out of bounds %d [%d..%d]\n", SRC_FILE,
                    __LINE__, value, line.min, line.max);
    plat::set_master_volume(value);
    return 0;
}

int get_mixer_volume(int component_type)
{
    t_mixer_line line = open_line(component_type, k_control_volume);
    // The line's range starts at 0, so -1 stays free to mean that there is no line.
    return line.open ? line.value : -1;
}

const char* mixer_error_name(MixerResult result)
{
    // The texts are string literals, so callers must not free or change them. A result without a
    // case, `ok` among them, gets the default text.
    switch (result)
    {
    case MixerResult::bad_device_id:
        return "invalid mixer devive id (mixerobj)";
    case MixerResult::invalid_handle:
        return "invalid mixer object handle";
    case MixerResult::no_driver:
        return "no driver available for this mixer device";
    case MixerResult::invalid_flag:
        return "one or more flags are invalid";
    case MixerResult::invalid_param:
        return "one or more parameters are invalid";
    case MixerResult::invalid_line:
        return "invalid audio line";
    case MixerResult::invalid_control:
        return "the control reference is invalid";
    default:
        return "unknown error or warning by Win95";
    }
}
