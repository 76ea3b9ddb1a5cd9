#include "platform/core/backend.h"
#include "platform/core/clock.h"
#include "platform/core/keys.h"
#include "platform/core/options.h"
#include "platform/core/process.h"
#include "platform/headless/headless.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace
{
TEST(Options, PlatformOptionsAreParsedAndStrippedTheRestStays)
{
    std::vector<std::string> words = {"rara",          "--headless", "--frames", "600",
                                      "--frame-ms=20", "game-arg",   "--seed",   "7",
                                      "--input",       "keys.txt",   "-x"};
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(words.size());
    plat::options() = plat::Options{};
    std::string error;
    ASSERT_TRUE(plat::parse_options(argc, argv.data(), error)) << error;
    EXPECT_EQ(argc, 3);
    EXPECT_STREQ(argv[1], "game-arg");
    EXPECT_STREQ(argv[2], "-x");
    const plat::Options& o = plat::options();
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.frames, 600);
    EXPECT_DOUBLE_EQ(o.frame_ms, 20.0);
    EXPECT_EQ(o.seed.value_or(0), 7u);
    EXPECT_EQ(o.input_file, "keys.txt");
    EXPECT_DOUBLE_EQ(plat::effective_time_limit(), 24.0);
}

TEST(Options, EnvironmentFormsAndMalformedValues)
{
    plat::options() = plat::Options{};
    setenv("RARA_WINDOWED", "1", 1);
    setenv("RARA_FRAMES", "12", 1);
    char prog[] = "rara";
    char* argv[] = {prog, nullptr};
    int argc = 1;
    std::string error;
    EXPECT_TRUE(plat::parse_options(argc, argv, error));
    EXPECT_TRUE(plat::options().windowed);
    EXPECT_EQ(plat::options().frames, 12);
    unsetenv("RARA_WINDOWED");
    unsetenv("RARA_FRAMES");

    for (const char* bad : {"--frames=abc", "--frame-ms=0", "--seed=x"})
    {
        std::string w = bad;
        char* av[] = {prog, w.data(), nullptr};
        int ac = 2;
        EXPECT_FALSE(plat::parse_options(ac, av, error)) << bad;
    }
    char f[] = "--frames";
    char* av[] = {prog, f, nullptr};
    int ac = 2;
    EXPECT_FALSE(plat::parse_options(ac, av, error));
    EXPECT_NE(error.find("needs a value"), std::string::npos);
    plat::options() = plat::Options{};
}

// The help names each option's value as its text does ("--time-limit F ...
// passes F seconds").
TEST(Options, TheHelpTextNamesEachValueAsItsLineDoes)
{
    std::istringstream help(plat::options_help());
    int named = 0;
    for (std::string line; std::getline(help, line);)
    {
        std::istringstream words(line);
        std::string option, value, word;
        words >> option >> value;
        if (option.rfind("--", 0) != 0 || value.size() != 1) continue;
        while (words >> word)
            if (word.size() == 1 && (word == "N" || word == "F" || word == "S"))
            {
                EXPECT_EQ(word, value) << line;
                ++named;
            }
    }
    EXPECT_GE(named, 2);
}

TEST(Keys, NamesAndModifierPairs)
{
    const std::pair<const char*, int> names[] = {
        {"ESCAPE", 0x1B}, {"vk_escape", 0x1B}, {"y", 'Y'},     {"7", '7'},       {"F10", 0x79},
        {"0x11", 0x11},   {"27", 27},          {"LEFT", 0x25}, {"NUMPAD3", 0x63}};
    for (auto [n, code] : names)
        EXPECT_EQ(plat::key_from_name(n).value_or(-1), code) << n;
    EXPECT_FALSE(plat::key_from_name("NOKEY").has_value());
    EXPECT_FALSE(plat::key_from_name("256").has_value());

    plat::release_all_keys();
    plat::set_key(plat::vk::RCONTROL, true);
    EXPECT_TRUE(plat::key_down_now(plat::vk::CONTROL));
    plat::set_key(plat::vk::LCONTROL, true);
    plat::set_key(plat::vk::RCONTROL, false);
    EXPECT_TRUE(plat::key_down_now(plat::vk::CONTROL));
    plat::set_key(plat::vk::LCONTROL, false);
    EXPECT_FALSE(plat::key_down_now(plat::vk::CONTROL));
    plat::set_key(plat::vk::SHIFT, true); // a script naming the generic key
    EXPECT_TRUE(plat::key_down_now(plat::vk::LSHIFT));
    plat::release_all_keys();
}

TEST(HeadlessScript, ParsesSortsAndRefusesMalformedLines)
{
    std::vector<plat::ScriptEvent> events;
    std::string error;
    ASSERT_TRUE(plat::parse_input_script("# quit\n200 up ESCAPE\n100 down ESCAPE  # comment\n\n",
                                         events, error));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].time_ms, 100);
    EXPECT_TRUE(events[0].down);
    for (const char* bad : {"x down A", "10 press A", "10 down NOKEY", "10 down A extra"})
    {
        events.clear();
        EXPECT_FALSE(plat::parse_input_script(bad, events, error)) << bad;
        EXPECT_NE(error.find("line 1"), std::string::npos);
    }
}

TEST(HeadlessScript, MessagesNameTheFileAndQuoteTheLine)
{
    std::vector<plat::ScriptEvent> events;
    std::string error;
    EXPECT_FALSE(
        plat::parse_input_script("100 down A\n200 dwn A  # typo\n", events, error, "keys.txt"));
    EXPECT_EQ(error, "input script 'keys.txt' line 2: expected 'TIME_MS down|up KEY': "
                     "'200 dwn A  # typo'");
}

TEST(HeadlessScript, TimesMustBeFiniteMillisecondsTheClockReaches)
{
    struct Case
    {
        const char* time;
        bool ok;
    };
    // strtod alone takes all of the refused ones; none of them would ever fire.
    const Case cases[] = {{"0", true},     {"16.5", true},        {"4294967295", true},
                          {"inf", false},  {"nan", false},        {"1e400", false},
                          {"1e3", false},  {"4294967296", false}, {"12345678901234567890", false},
                          {"-1", false},   {"0x10", false},       {".", false},
                          {"1.2.3", false}};
    for (const Case& c : cases)
    {
        std::vector<plat::ScriptEvent> events;
        std::string error;
        const std::string line = std::string(c.time) + " down A";
        EXPECT_EQ(plat::parse_input_script(line, events, error, "s"), c.ok) << c.time;
        if (c.ok) continue;
        EXPECT_EQ(error, "input script 's' line 1: the time is not a number of milliseconds "
                         "from 0 to 4294967295: '" +
                             line + "'");
    }
}

TEST(Process, RandomGeneratorIsTheClassicOne)
{
    plat::srand(1);
    EXPECT_EQ(plat::rand(), 41);
    EXPECT_EQ(plat::rand(), 18467);
    EXPECT_EQ(plat::rand(), 6334);
    plat::srand(1);
    EXPECT_EQ(plat::rand(), 41);
}

TEST(Clock, VirtualClockMovesOnlyWhenTold)
{
    plat::clock_set_virtual(true);
    const std::uint32_t t0 = plat::tick_count();
    const std::int64_t p0 = plat::perf_counter();
    EXPECT_EQ(plat::tick_count(), t0);
    plat::sleep_ms(250);
    EXPECT_EQ(plat::tick_count() - t0, 250u);
    EXPECT_EQ(plat::perf_counter() - p0, 250 * plat::perf_frequency() / 1000);
    EXPECT_GE(plat::tick_count(), plat::TICK_OFFSET);
}
// --no-vsync lifts the pacing, not the game's time: a headless flip still
// moves the virtual clock by the frame step.
TEST(Clock, HeadlessFlipsStepTheClockWithOrWithoutPacing)
{
    const plat::Options saved = plat::options(); // the later tests' frame step
    plat::clock_set_virtual(true);
    plat::options().headless = true;
    plat::options().frame_ms = 20.0;
    plat::set_backend(plat::make_headless_backend({}));
    for (bool no_vsync : {false, true})
    {
        SCOPED_TRACE(no_vsync);
        plat::options().no_vsync = no_vsync;
        const std::uint32_t t0 = plat::tick_count();
        plat::present_frame(plat::FrameView{});
        EXPECT_EQ(plat::tick_count() - t0, 20u);
    }
    plat::set_backend(nullptr);
    plat::options() = saved;
}

class HeadlessFrames : public testing::Test
{
  protected:
    void SetUp() override
    {
        m_saved = plat::options();
        plat::clock_set_virtual(true);
        plat::options().headless = true;
        plat::options().frame_ms = 1000.0 / 60;
        plat::options().frames = -1;
    }
    void TearDown() override
    {
        plat::set_backend(nullptr);
        plat::set_key('X', false);
        plat::options() = m_saved;
    }
    static void poll(int n)
    {
        for (int i = 0; i < n; ++i)
            plat::get_async_key_state('X');
    }
    plat::Options m_saved;
};

// A race frame reads keys after its flip (the main loop's Ctrl tests) and
// then its timer; how many keys it read in between (two per traffic car for
// the horn) must not change the time it measures, or one car changing state
// would change every car's physics step from then on.
TEST_F(HeadlessFrames, AFramesTimeDoesNotDependOnItsKeyPolls)
{
    plat::set_backend(plat::make_headless_backend({}));
    const double step_ns = plat::options().frame_ms * 1.0e6;
    for (int polls : {0, 1000, 1500})
    {
        SCOPED_TRACE(polls);
        plat::present_frame(plat::FrameView{});
        poll(4);
        const std::int64_t t0 = plat::perf_counter();
        poll(polls);
        plat::present_frame(plat::FrameView{});
        poll(polls > 0 ? 8 : 4); // the Ctrl tests read two keys more while Ctrl is down
        const std::int64_t t1 = plat::perf_counter();
        EXPECT_NEAR(static_cast<double>(t1 - t0), step_ns, 1.0);
    }
}

// finish's `while (finish_keys_down()) {}` polls without flipping: time must
// still pass there, so that the script's key release reaches it; and a
// frame that polls longer than a step lasts as long as its polls.
TEST_F(HeadlessFrames, ALoopThatOnlyPollsReachesTheScriptedRelease)
{
    const double t0 = plat::now_ms();
    plat::set_backend(plat::make_headless_backend({{t0, 'X', true}, {t0 + 500, 'X', false}}));
    plat::present_frame(plat::FrameView{});
    const double flipped = plat::now_ms();
    long polls = 0;
    while ((plat::get_async_key_state('X') & 0x8000) && polls < 10000000)
        ++polls;
    EXPECT_LT(polls, 10000000);
    EXPECT_GE(plat::now_ms(), t0 + 500);
    EXPECT_LT(plat::now_ms(), t0 + 501);
    const double released = plat::now_ms();
    plat::present_frame(plat::FrameView{});
    EXPECT_DOUBLE_EQ(plat::now_ms(), released);
    EXPECT_GT(released - flipped, plat::options().frame_ms);
}
// A tap that begins and ends between two polls of its key (a press of a few
// milliseconds in a real window) counts once, up to the next frame's poll;
// a tap of a left or right modifier counts for its generic key too.
TEST_F(HeadlessFrames, ATapBetweenTwoPollsCountsOnceUntilTheNextFrame)
{
    plat::set_backend(plat::make_headless_backend({}));
    auto tap = [](int vk)
    {
        plat::set_key(vk, true);
        plat::set_key(vk, false);
    };
    auto down = [](int vk) { return (plat::get_async_key_state(vk) & 0x8000) != 0; };
    tap('X');
    EXPECT_TRUE(down('X'));
    EXPECT_FALSE(down('X'));
    tap('X');
    plat::present_frame(plat::FrameView{});
    EXPECT_TRUE(down('X'));
    // Not read for two frames: a question put later is not answered by it.
    tap('X');
    plat::present_frame(plat::FrameView{});
    plat::present_frame(plat::FrameView{});
    EXPECT_FALSE(down('X'));
    tap(plat::vk::RCONTROL);
    EXPECT_TRUE(down(plat::vk::CONTROL));
    EXPECT_TRUE(down(plat::vk::RCONTROL));
    EXPECT_FALSE(down(plat::vk::CONTROL));
    tap('X');
    plat::release_all_keys(); // the window lost the focus
    EXPECT_FALSE(down('X'));
}
} // namespace
