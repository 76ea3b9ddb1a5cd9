// The intro movie of the demo data, decoded and played headless: every
// picture to the last one and the sound to its end.
#include "launcher/mv_decode.h"
#include "platform/audio/mixer.h"
#include "tests/e2e/e2e_util.h"
#include "tools/mkdemo/mk_movie.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>

namespace
{
const std::string k_movie = std::string(RARA_DEMO_DIR) + "/intro.mpg";

int channel(std::uint32_t p, int shift)
{
    return static_cast<int>((p >> shift) & 0xFF);
}
// Near a colour, allowing for the lossy coding.
bool near(std::uint32_t p, std::uint32_t want)
{
    for (int s : {0, 8, 16})
        if (std::abs(channel(p, s) - channel(want, s)) > 24) return false;
    return true;
}

TEST(Movie, EveryPictureIsDecodedToTheLast)
{
    mv::c_movie_decoder d;
    std::string error;
    ASSERT_TRUE(d.open(k_movie, error)) << error;
    ASSERT_EQ(d.width(), mkdemo::k_movie_width);
    ASSERT_EQ(d.height(), mkdemo::k_movie_height);
    mv::Picture p;
    int n = 0;
    std::uint32_t first_corner = 0;
    double last_seconds = -1;
    while (d.next_picture(p))
    {
        ASSERT_EQ(p.pixels.size(), static_cast<size_t>(d.width() * d.height()));
        if (n == 0) first_corner = p.pixels[5 * d.width() + 5];
        EXPECT_GT(p.seconds, last_seconds);
        last_seconds = p.seconds;
        ++n;
    }
    EXPECT_EQ(n, mkdemo::k_movie_frames);
    EXPECT_NEAR(last_seconds, (mkdemo::k_movie_frames - 1) / double(mkdemo::k_movie_fps), 1e-9);
    // The title card first, the road scene last: sky above, grass at the side.
    EXPECT_TRUE(near(first_corner, 0x0B1F4B)) << std::hex << first_corner;
    EXPECT_TRUE(near(p.pixels[5 * d.width() + 5], 0x6FA8DC))
        << std::hex << p.pixels[5 * d.width() + 5];
    EXPECT_TRUE(near(p.pixels[(d.height() - 5) * d.width() + 5], 0x3C8D2F));
    EXPECT_FALSE(d.next_picture(p));
}

TEST(Movie, TheSoundIsDecodedToItsEnd)
{
    std::vector<std::int16_t> s;
    std::string error;
    ASSERT_TRUE(mv::decode_sound(k_movie, s, error)) << error;
    const long frames = static_cast<long>(s.size() / 2);
    // Four seconds of tone in whole MP2 frames.
    const long tone = mkdemo::k_movie_frames * mkdemo::k_movie_rate / mkdemo::k_movie_fps;
    EXPECT_GE(frames, tone);
    EXPECT_LT(frames, tone + 2 * mkdemo::k_movie_mp2_frame);
    // The middle is the 440 Hz tone at 0.4 of full scale on both channels.
    int crossings = 0, peak = 0;
    const long from = 2 * mkdemo::k_movie_rate, to = from + mkdemo::k_movie_rate / 2;
    for (long i = from; i < to; ++i)
    {
        peak = std::max(peak, std::abs(static_cast<int>(s[2 * i])));
        EXPECT_NEAR(s[2 * i], s[2 * i + 1], 64); // joint stereo coding
        if ((s[2 * i] < 0) != (s[2 * i + 2] < 0)) ++crossings;
    }
    EXPECT_NEAR(crossings, 440, 4);
    EXPECT_NEAR(peak, 0.4 * 32767, 1200);
}

TEST(Movie, AFileWithoutPicturesIsRefused)
{
    const std::string path = ::testing::TempDir() + "not_a_movie.mpg";
    std::ofstream(path) << "no pictures here";
    mv::c_movie_decoder d;
    std::string error;
    EXPECT_FALSE(d.open(path, error));
    EXPECT_FALSE(error.empty());
    mv::c_movie_decoder missing;
    EXPECT_FALSE(missing.open(path + ".missing", error));
    EXPECT_TRUE(mv::libraries_recent_enough());
}

// The player program, headless: it ends with the movie, and what it mixed
// holds the whole sound track.
TEST(Movie, ThePlayerPlaysTheMovieToTheEndHeadless)
{
    const std::string dir = e2e::fresh_demo_copy();
    const std::string cmd = "cd '" + dir + "' && '" + RARA_BINARY_DIR +
                            "/q8xmovie' --headless --audio-out out.wav intro.mpg > out.txt 2>&1";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << e2e::read_file(dir + "/out.txt");
    EXPECT_NE(e2e::read_file(dir + "/out.txt")
                  .find("q8xmovie: 100 pictures, 177408 sound frames, played to the end"),
              std::string::npos)
        << e2e::read_file(dir + "/out.txt");
    const std::string wav = e2e::read_file(dir + "/out.wav");
    ASSERT_GT(wav.size(), 44u);
    const long frames = static_cast<long>((wav.size() - 44) / 4);
    EXPECT_GE(frames, 177408);
    // Loud in the middle, and the tone has faded out when the player stops.
    auto sample = [&](long frame)
    {
        return static_cast<std::int16_t>(static_cast<unsigned char>(wav[44 + 4 * frame]) |
                                         static_cast<unsigned char>(wav[45 + 4 * frame]) << 8);
    };
    int mid = 0;
    for (long i = 88200; i < 88200 + 200; ++i)
        mid = std::max(mid, std::abs(static_cast<int>(sample(i))));
    EXPECT_GT(mid, 10000 * plat::MIX_HEADROOM); // 0.4 of full scale, mixed with headroom
    EXPECT_LT(std::abs(static_cast<int>(sample(frames - 1))), 500);

    const std::string bad = "cd '" + dir + "' && echo junk > bad.mpg && '" + RARA_BINARY_DIR +
                            "/q8xmovie' --headless bad.mpg 2> err.txt";
    const int bad_status = std::system(bad.c_str());
    EXPECT_EQ(WEXITSTATUS(bad_status), 1);
    EXPECT_NE(e2e::read_file(dir + "/err.txt").find("q8xmovie: "), std::string::npos);
}
// A FIFO in the movie's place is refused at once, as every other file open
// refuses one, instead of waiting for a writer for ever.
TEST(Movie, ThePlayerRefusesAFifo)
{
    const std::string dir = e2e::fresh_demo_copy();
    ASSERT_EQ(mkfifo((dir + "/pipe.mpg").c_str(), 0644), 0);
    const std::string cmd = "cd '" + dir + "' && timeout 30 '" + RARA_BINARY_DIR +
                            "/q8xmovie' --headless pipe.mpg 2> err.txt";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1); // 124: it waited
    EXPECT_NE(e2e::read_file(dir + "/err.txt").find("pipe.mpg: not a regular file"),
              std::string::npos)
        << e2e::read_file(dir + "/err.txt");
}
} // namespace
