// The volume of one mixer line. Only the speaker line exists: it is the
// master gain of the program's own sound output, so the machine's mixer is
// never touched and a crash cannot leave it muted.
#pragma once

// Component types of mixer lines (published numbers).
constexpr int MIXER_DST_SPEAKERS = 4;
constexpr int MIXER_DST_WAVEIN = 7;
constexpr int MIXER_DST_VOICEIN = 8;
constexpr int MIXER_SRC_LINE = 4098;
constexpr int MIXER_SRC_MICROPHONE = 4099;
constexpr int MIXER_SRC_SYNTHESIZER = 4100;
constexpr int MIXER_SRC_COMPACTDISC = 4101;
constexpr int MIXER_SRC_WAVEOUT = 4104;

// 0 when set; 10000 when no line of that type has a volume control.
int set_mixer_volume(int component_type, int value);
// The line's volume; -1 when there is no such line.
int get_mixer_volume(int component_type);

// The fixed text of a mixer call's result.
enum class MixerResult
{
    ok,
    bad_device_id,
    invalid_handle,
    no_driver,
    invalid_flag,
    invalid_param,
    invalid_line,
    invalid_control,
};
const char* mixer_error_name(MixerResult result);
