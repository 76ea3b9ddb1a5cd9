// The intro movie "intro.mpg": MPEG-1 video with MP2 sound in an MPEG-1
// system stream, written with libavcodec and libavformat. Bit-exact
// encoders and muxer make the file the same on every build.
#pragma once
#include <string>

namespace mkdemo
{
constexpr int k_movie_width = 320;
constexpr int k_movie_height = 240;
constexpr int k_movie_fps = 25;
constexpr int k_movie_frames = 100;      // four seconds
constexpr int k_movie_title_frames = 40; // the title card, then the car on the road
constexpr int k_movie_rate = 44100;      // stereo
constexpr int k_movie_tone_hz = 440;
constexpr int k_movie_mp2_frame = 1152; // samples in an MP2 frame
} // namespace mkdemo
