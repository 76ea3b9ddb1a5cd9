// The demo sounds played through the whole stack (sound engine, sources,
// slots, mixer) on the headless device, checked in the written audio file.
#include "libraries/dxdraw/fileio.h"
#include "libraries/dxdraw/inifile.h"
#include "platform/core/backend.h"
#include "platform/core/options.h"
#include "sound_fixture.h"

#include <cmath>
#include <cstring>
#include <iterator>

using namespace sndtest;

namespace
{
// One presented frame brings 735 frames of output audio, so a test measures time by counting
// flips.
constexpr int k_frames_per_flip = 735; // 1/60 s at 44100 Hz
constexpr int k_segment_flips = 120;   // 2 seconds
// 120 * 735 = 88200 audio frames, the length of each part of the playback timeline.
constexpr size_t k_segment = k_segment_flips * k_frames_per_flip;

// The two channels have equal length, and the index is the frame number in the audio file.
struct Stereo
{
    std::vector<std::int16_t> left, right;
};

// Expects 16-bit stereo after a 44-byte header, four bytes per frame. A missing file gives empty
// channels instead of an error, so callers must check the length; a cut last frame is dropped.
Stereo read_wav(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Stereo s;
    for (size_t at = 44; at + 4 <= d.size(); at += 4)
    {
        std::int16_t l, r;
        std::memcpy(&l, &d[at], 2);
        std::memcpy(&r, &d[at + 2], 2);
        s.left.push_back(l);
        s.right.push_back(r);
    }
    return s;
}

// Root mean square of `count` samples. There is no bounds check: `from + count` must lie within
// `v`, and `count` must not be zero.
double rms(const std::vector<std::int16_t>& v, size_t from, size_t count)
{
    double sum = 0;
    for (size_t i = from; i < from + count; ++i)
        sum += static_cast<double>(v[i]) * v[i];
    return std::sqrt(sum / static_cast<double>(count));
}

// Last frame in [from, to) with sound on either channel, or `from` - 1.
long last_audible(const Stereo& s, size_t from, size_t to)
{
    // Signed, because a silent range starting at frame 0 gives -1.
    long last = static_cast<long>(from) - 1;
    for (size_t i = from; i < to; ++i)
        if (s.left[i] || s.right[i]) last = static_cast<long>(i);
    return last;
}

void flips(int n)
{
    for (int i = 0; i < n; ++i)
        plat::present_frame(plat::FrameView{});
}

// Compares names with exact case and gives -1 for an unknown one. The engine's own Find ignores
// case and ends the program, which would hide the remaining missing names.
int type_index(CSndEngine& e, const char* name)
{
    for (int i = 0; i < e.m_Types.m_Count; ++i)
        if (e.m_Types.m_Items[i].m_Name == name) return i;
    return -1;
}

class DemoSound : public testing::Test
{
  protected:
    void SetUp() override
    {
        // Saved before the assertion below, since TearDown returns to this directory even when
        // SetUp stops early.
        m_old = fs::current_path();
        const fs::path demo = fs::path(RARA_DEMO_DIR);
        ASSERT_TRUE(fs::exists(demo / "SOUND.INI"))
            << "the build writes the demo data into " << demo;
        // SOUND.INI, varno.ini and the samples are opened by relative name, so the tests must run
        // inside the demo directory.
        fs::current_path(demo);
        // The process id keeps test processes running at the same time from writing to one file.
        m_wav =
            (fs::temp_directory_path() / ("rara_demo_sound_" + std::to_string(::getpid()) + ".wav"))
                .string();
        plat::options().audio_out = m_wav;
        plat::start_headless();
    }
    void TearDown() override
    {
        // The options outlive the test; a path left here would carry over into later tests of the
        // same process.
        plat::options().audio_out.clear();
        fs::current_path(m_old);
        fs::remove(m_wav);
    }
    fs::path m_old;
    std::string m_wav;
};
} // namespace

TEST_F(DemoSound, EveryNameTheGamePlaysIsASoundTypeThatLoads)
{
    CSndEngine e;
    // Room for 2000 sources, 250 types and 16 slots; the type count checked below must stay within
    // the 250.
    ASSERT_TRUE(e.Init(2000, 250, 16, 0));
    e.ReadSettings("SOUND.INI");
    EXPECT_GE(e.m_Types.m_Count, 30);
    EXPECT_LE(e.m_Types.m_Count, 250);
    // GetGroupBit gives 0 for a name it does not know, so nonzero means that the settings define
    // the group.
    EXPECT_NE(e.GetGroupBit("MUSIC"), 0);
    EXPECT_NE(e.GetGroupBit("COPS"), 0);
    std::vector<std::string> names = {"START_ENGINES",
                                      "GO",
                                      "FINISH_JUICHEN",
                                      "FLITS",
                                      "REPAIR",
                                      "CHECKPOINT",
                                      "PION_HIT_CAR",
                                      "PAAL_HIT_CAR",
                                      "PAAL_HIT_GROUND",
                                      "TURBO",
                                      "SLIP",
                                      "SCHUUR",
                                      "HORN2",
                                      "POLITIE_SIRENE",
                                      "TOETER",
                                      "HOOG4",
                                      "PLANE",
                                      "TRAIN",
                                      "HELI",
                                      "COPRADIO",
                                      "ARREST_1A",
                                      "ARREST_2A"};
    // Both ends are included: ("QUIT_CHASE_", 1, 5) adds QUIT_CHASE_1 to QUIT_CHASE_5.
    auto numbered = [&](const std::string& prefix, int first, int last)
    {
        for (int i = first; i <= last; ++i)
            names.push_back(prefix + std::to_string(i));
    };
    for (const char* hit : {"SOFT_CAR_HIT", "MID_CAR_HIT", "HARD_CAR_HIT"})
        numbered(hit, 1, 2);
    for (char c = 'A'; c <= 'D'; ++c)
        names.push_back(std::string("ARREST_3") + c);
    numbered("START_CHASE_", 1, 13);
    numbered("QUIT_CHASE_", 1, 5);
    numbered("START_PURSUIT_", 0, 7);
    numbered("CSTAY_", 0, 5);
    numbered("BLOCK_", 0, 2);
    numbered("CBLOK_", 0, 5);
    numbered("MEGA_", 0, 1);
    numbered("RACER_", 0, 7);
    // The tunes of the music list are played by their exact names.
    set_ini_filename("varno.ini");
    const int tunes = read_ini_value_setting("MUSIC", "COUNT");
    EXPECT_GE(tunes, 1);
    for (int i = 0; i < tunes; ++i)
    {
        char tune[64];
        read_ini_string_setting("MUSIC", std::to_string(i).c_str(), tune, sizeof tune);
        names.push_back(tune);
    }
    // EXPECT, not ASSERT, so that one run lists all the missing names.
    for (const std::string& n : names)
        EXPECT_GE(type_index(e, n.c_str()), 0) << n;
    // Every sample loads from its header into a slot.
    for (int i = 0; i < e.m_Types.m_Count; ++i)
    {
        // There are more types than the 16 slots, so a slot cannot be relied on to keep its
        // sample; the checks are made right after each load. A negative slot must stop the test
        // because it indexes xvga_sound next.
        const int slot = load_sound(e.m_Types.m_Items[i].m_Filename.c_str(), 0);
        ASSERT_GE(slot, 0) << e.m_Types.m_Items[i].m_Filename;
        EXPECT_GT(xvga_sound[slot].data_length, 0);
        EXPECT_GE(get_sound_frequency(slot), 11025);
        // Canonical: the data follows the 44-byte header and fills the file.
        EXPECT_EQ(fs::file_size(e.m_Types.m_Items[i].m_Filename),
                  44u + static_cast<std::uintmax_t>(xvga_sound[slot].data_length))
            << e.m_Types.m_Items[i].m_Filename;
    }
}

// Four parts of two seconds each are played and recorded, then each part is measured in the file.
// The order of the calls fixes which frames belong to which sound, so an added or removed flip
// shifts everything after it.
TEST_F(DemoSound, PlayedThroughTheStackIntoTheAudioFile)
{
    CSndEngine e;
    ASSERT_TRUE(e.Init(2000, 250, 16, 0));
    e.ReadSettings("SOUND.INI");
    for (int i = 0; i < e.m_Types.m_Count; ++i)
        e.m_Sources.AddByIndex(i); // the static sources: source i plays type i
    // The position of the siren is judged relative to the listener: facing +z, a source at
    // positive x is on the right.
    face_plus_z(e);
    const int music = type_index(e, "MUSIC1.WAV");
    const int horn = type_index(e, "HORN2");
    const int siren = type_index(e, "POLITIE_SIRENE");
    ASSERT_GE(music, 0);
    ASSERT_GE(horn, 0);
    ASSERT_GE(siren, 0);
    CSndSource& m = *e.m_Sources.Get(music);
    CSndSource& h = *e.m_Sources.Get(horn);
    CSndSource& s = *e.m_Sources.Get(siren);

    ASSERT_TRUE(m.Start(1)); // 0-2 s: the looping music
    flips(k_segment_flips);
    EXPECT_TRUE(m.IsPlaying());
    m.Stop();
    ASSERT_TRUE(h.Start(0)); // 2-4 s: a one-shot
    // Expected length in output frames: bytes / 2 gives mono 16-bit samples, scaled by the rate.
    // 22050 bytes at 22050 Hz are 11025 samples and last 22050 output frames.
    const int horn_frames =
        xvga_sound[h.m_SndBuffer].data_length / 2 * 44100 / get_sound_frequency(h.m_SndBuffer);
    flips(k_segment_flips);
    // Holds only while the horn sample is shorter than the two seconds just played.
    EXPECT_FALSE(h.IsPlaying());
    for (int i = 0; i < k_segment_flips; ++i) // 4-6 s: the siren on the listener's right
    {
        // The siren gets no Start call: updating it within its range is what makes it sound. The
        // update is repeated before every flip, as in a running game.
        EXPECT_TRUE(s.Update3D(30, 0, 0, 0, 0, 0, 1));
        flips(1);
    }
    for (int i = 0; i < k_segment_flips; ++i) // 6-8 s: the siren beyond its range
    {
        // Out of range the update returns false, and the last check below demands complete silence
        // for this part.
        EXPECT_FALSE(s.Update3D(2000, 0, 0, 0, 0, 0, 1));
        flips(1);
    }
    // The engine is shut down before the recording is read back.
    e.Exit();

    const Stereo w = read_wav(m_wav);
    // Must stop the test on a mismatch, since the measurements below index up to frame 4 * 88200 =
    // 352800 without checks.
    ASSERT_EQ(w.left.size(), 4 * k_segment);
    // 2205 frames are 50 ms, so the part is checked in 40 windows; a gap where the tune loops
    // would show up as a quiet one.
    for (size_t at = 0; at < k_segment; at += 2205) // music audible in every 50 ms
        EXPECT_GT(rms(w.left, at, 2205) + rms(w.right, at, 2205), 100) << at;

    // The horn must end where its length says: not later, and at most 600 frames (about 14 ms)
    // earlier.
    const long horn_end = last_audible(w, k_segment, 2 * k_segment);
    EXPECT_LE(horn_end, static_cast<long>(k_segment) + horn_frames);
    EXPECT_GE(horn_end, static_cast<long>(k_segment) + horn_frames - 600); // only its soft edge
    EXPECT_GT(rms(w.left, k_segment, 2205), 500);

    const double right = rms(w.right, 2 * k_segment, k_segment);
    const double left = rms(w.left, 2 * k_segment, k_segment);
    EXPECT_GT(right, 500);
    // A ratio of 10 in amplitude is 20 dB between the two sides.
    EXPECT_GT(right, 10 * left);

    // One frame before the start of the part means that no sample in it differs from zero.
    EXPECT_EQ(last_audible(w, 3 * k_segment, 4 * k_segment), static_cast<long>(3 * k_segment) - 1);
}

TEST_F(DemoSound, SamplesPlayFromTheResourceArchive)
{
    // Only the archive and the settings: every sample must come out of the archive.
    const fs::path demo = fs::current_path();
    // A directory of its own, without loose sample files, so that a relative file name can be
    // found only through the archive.
    const fs::path dir =
        fs::temp_directory_path() / ("rara_demo_archive_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (const char* f : {"Resource.ind", "Resource.img", "SOUND.INI"})
        fs::copy_file(demo / f, dir / f, fs::copy_options::overwrite_existing);
    fs::current_path(dir);
    // Comes before the engine reads its settings and loads samples; 0 means success.
    ASSERT_EQ(init_fileio("Resource.ind", "Resource.img"), 0);
    {
        // The inner scope destroys the engine before the archive is closed.
        CSndEngine e;
        ASSERT_TRUE(e.Init(2000, 250, 16, 0));
        e.ReadSettings("SOUND.INI");
        ASSERT_GE(e.m_Types.m_Count, 30);
        const CSndType& horn = *e.m_Types.Find("HORN2");
        // Plays by file name directly, without a sound source.
        const int slot = play_sound(horn.m_Filename.c_str(), -100, 0);
        ASSERT_GE(slot, 0);
        EXPECT_GT(xvga_sound[slot].data_length, 0);
        // 4410 frames are 100 ms, with two interleaved samples each; the level is measured over
        // both channels together.
        std::vector<std::int16_t> out(2 * 4410);
        plat::mix_output(out.data(), 4410);
        EXPECT_GT(rms(out, 0, out.size()), 500);
        e.Exit();
    }
    exit_fileio();
    // Leaves the temporary directory before deleting it.
    fs::current_path(demo);
    fs::remove_all(dir);
}
