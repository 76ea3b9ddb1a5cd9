/*
 * Checks the engine's lists of types, sources and groups, and how they end the program when a rule
 * is broken. The tests fill the lists through the fixture's `start` or by hand, then compare
 * lookups, volumes and group masks. Fatal cases run inside EXPECT_EXIT, whose child process does
 * the exiting, so the engine in the test itself stays usable for the next case. The last test
 * shows that the lists also work when there is no sound device.
 */
#include "sound_fixture.h"
#include "sound_lib/misc.h"

#include <cstdlib>

using namespace sndtest;

using SoundLibDeath = SoundLib;

// Two names that differ only in case may both be added. Find gives the first of them, so the
// second can be reached only by index.
TEST_F(SoundLib, TypesAreFoundWhateverTheirLetterCase)
{
    start(4, {make_type("Horn", "long.wav"), make_type("HORN", "short.wav")});
    EXPECT_EQ(m_engine.m_Types.Find("hOrN")->m_Filename, "long.wav"); // the first of the two
    EXPECT_EQ(m_engine.m_Types.Get(1)->m_Filename, "short.wav");
    const int a = m_engine.m_Sources.AddByName("horn");
    const int b = m_engine.m_Sources.AddByIndex(1);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(source(b).m_ID, 1);
    EXPECT_EQ(source(b).m_Type.m_Filename, "short.wav");
}

// Exit followed by Init must leave an empty list, so that the next type added takes index 0 again.
TEST_F(SoundLib, ASecondStartBeginsWithNoTypes)
{
    start(4, {make_type("Horn", "long.wav"), make_type("FX", "short.wav")});
    m_engine.Exit();
    ASSERT_TRUE(m_engine.Init(10, 10, 4, 0));
    EXPECT_EQ(m_engine.m_Types.m_Count, 0);
    m_engine.m_Types.Add(make_type("Bell", "other.wav"));
    EXPECT_EQ(m_engine.m_Types.Find("Bell"), m_engine.m_Types.Get(0));
}

TEST_F(SoundLib, GroupVolumeSetsThePremasterVolumeOfMatchingSources)
{
    start(4, {make_type("MUSIC", "long.wav", 0, 0, 1), make_type("FX", "other.wav", 0, 0, 2 | 4)});
    const int music = m_engine.m_Sources.AddByIndex(0);
    const int fx = m_engine.m_Sources.AddByIndex(1);
    source(fx).Start(1);
    // ~1 selects every group but bit 0: the FX mask 2 | 4 matches, MUSIC with mask 1 does not. The
    // result 2 is the number of sources in the list, not of those changed.
    EXPECT_EQ(m_engine.SetGroupVolume(~1, 50), 2);
    EXPECT_EQ(source(fx).m_PremasterVolume, 50);
    EXPECT_EQ(source(music).m_PremasterVolume, 100);
    long v = 0;
    plat::sound_get_volume(xvga_sound[source(fx).m_SndBuffer].buffer, v);
    EXPECT_EQ(v, -2050); // applied at once to the playing source
    // No source matches: nothing changes and any volume passes.
    EXPECT_EQ(m_engine.SetGroupVolume(8, 500), 2);
    m_engine.Exit();
    // Calling this after Exit is allowed and finds an empty list.
    EXPECT_EQ(m_engine.SetGroupVolume(~0, 50), 0); // the sources are gone
}

TEST_F(SoundLib, GroupsAreNamedExactly)
{
    start(4, {});
    m_engine.m_GroupNames[0] = "MUSIC";
    m_engine.m_GroupNames[1] = "COPS";
    m_engine.m_GroupNames[2] = "FX";
    m_engine.m_GroupCount = 3;
    // The bit follows from the position: name 1 gives 1 << 1 = 2. Unlike type names, group names
    // are compared with exact case, and an unknown one gives 0.
    EXPECT_EQ(m_engine.GetGroupBit("COPS"), 2);
    EXPECT_EQ(m_engine.GetGroupBit("music"), 0);
    struct Case
    {
        const char* text;
        int mask;
    } cases[] = {{"", 0}, {"MUSIC", 1}, {"MUSIC|COPS", 3}, {"FX|MUSIC|", 5}, {"FX|FX", 4}};
    // Names are joined by OR, so "FX|MUSIC|" is 4 | 1 = 5 and a repeated name changes nothing. One
    // trailing bar is accepted.
    for (const Case& c : cases)
        EXPECT_EQ(m_engine.ParseGroups(c.text), c.mask) << c.text;
    // The empty text between two bars is looked up as a name, hence the two spaces in the message.
    EXPECT_EXIT(m_engine.ParseGroups("MUSIC||FX"), testing::ExitedWithCode(1),
                "Sample group  not found while parsing sample groups");
    EXPECT_EXIT(m_engine.ParseGroups("Music"), testing::ExitedWithCode(1),
                "Sample group Music not found");
}

TEST_F(SoundLibDeath, ListRulesEndTheProgramWithANonZeroCode)
{
    // Room for two sources only, so the third one, index 2, is refused.
    start(4, {make_type("LONG", "long.wav", 0, 0, 1)}, 2);
    m_engine.m_Sources.AddByIndex(0);
    m_engine.m_Sources.AddByIndex(0);
    EXPECT_EXIT(m_engine.m_Sources.AddByIndex(0), testing::ExitedWithCode(1),
                "Illegal index number of sound sources!\nIndex:2");
    EXPECT_EXIT(m_engine.m_Types.Add(make_type("GONE", "missing.wav")), testing::ExitedWithCode(1),
                "Can't find filename missing.wav while trying to add sound type!");
    EXPECT_EXIT(m_engine.m_Types.Find("NOPE"), testing::ExitedWithCode(1),
                "Sound type NOPE not found!");
    // With one type in the list the valid range is 0 to 0, both ends included.
    EXPECT_EXIT(
        m_engine.m_Types.Get(1), testing::ExitedWithCode(1),
        "Value out of range in \nFile: cstlist.cpp\nLine [0-9]+.\n Value:1, Range: \\(0 - 0\\)");
    EXPECT_EXIT(source(0).SetVolume(101), testing::ExitedWithCode(1),
                "Value:101, Range: \\(0 - 100\\)");
    // The fixture already holds an engine, so constructing another one is fatal.
    EXPECT_EXIT(CSndEngine second, testing::ExitedWithCode(1),
                "Can't create multiple instances of sound engine object!");
    // The volume is checked once a source matches, which the mask ~0 ensures.
    EXPECT_EXIT(m_engine.SetGroupVolume(~0, -1), testing::ExitedWithCode(1), "Value:-1");
    // A sample that is there but does not load is reported as such, not as slot -1.
    std::ofstream("cut.wav") << "RIFF";
    // The file exists but holds four bytes, too few for a header, so the failure comes from
    // loading and not from the search for the name.
    EXPECT_EXIT(CSndSource(&m_engine, make_type("CUT", "cut.wav"), 7).Start(0),
                testing::ExitedWithCode(1), "Couldn't play sample cut.wav of sound source 7!");
}

TEST(SoundLibAssertion, ASecondAssertionWhileExitingDoesNotStartTheExitAgain)
{
    // The exit handler asserts again while the first assertion is already exiting. The process
    // must still end with code 1 and the first message.
    EXPECT_EXIT(
        {
            std::atexit([] { AssertMsg(0, "%s (%d) second", SRC_FILE, __LINE__); });
            AssertMsg(0, "%s (%d) first", SRC_FILE, __LINE__);
        },
        testing::ExitedWithCode(1), "Assertion failure: lists_test.cpp \\([0-9]+\\) first");
    int v = 150;
    // Clamps in place to the nearer limit: 150 becomes 100 and -3 becomes 0.
    ClipValue(&v, 0, 100);
    EXPECT_EQ(v, 100);
    v = -3;
    ClipValue(&v, 0, 100);
    EXPECT_EQ(v, 0);
    EXPECT_EXIT(ClipValue(nullptr, 0, 1), testing::ExitedWithCode(1),
                "NULL pointer passed to ClipValue!");
}

TEST_F(SoundLib, WithoutASoundDeviceTheListsStillWork)
{
    plat::headless_audio_config().present = false;
    EXPECT_FALSE(m_engine.Init(10, 10, 4, 0));
    // Restored at once, because this setting is shared by the whole process and later tests need a
    // device.
    plat::headless_audio_config().present = true;
    EXPECT_EQ(xvga_sound_initialised, 0);
    m_engine.m_Types.Add(make_type("LONG", "long.wav"));
    CSndSource& s = source(m_engine.m_Sources.AddByName("long"));
    // Without a device Start returns 0 and does not end the program, unlike a sample that fails to
    // load while sound is on.
    EXPECT_EQ(s.Start(1), 0);
    EXPECT_EQ(s.IsPlaying(), 0);
}
