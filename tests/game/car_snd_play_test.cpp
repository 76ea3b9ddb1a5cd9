// The engine sound as the player hears it: which of its samples play after
// each update, on the headless sound device with small samples.
#include "game/car_snd.h"
#include "game/snd_main.h"
#include "libraries/dxdraw/msg.h"
#include "platform/core/app.h"
#include "tests/common/temp_dir.h"
#include "tests/sound_lib/sound_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class CarSoundPlay : public TempDirTest
{
  protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        plat::start_headless();
        // The start sample lasts 1000 frames, the loops a second each.
        sndtest::write_wav("start.wav", 1000);
        sndtest::write_wav("loop.wav", 44100);
        sndtest::write_wav("shift.wav", 44100);
        write_file("SOUND.INI", "[SndGroups]\ncount=1\n0=FX\n"
                                "[SndTypes]\ncount=6\n"
                                "0=START,start.wav,0,100,0,0,FX\n"
                                "1=SHIFT,shift.wav,0,100,0,0,FX\n"
                                "2=MOTOR,loop.wav,0,100,0,0,FX\n"
                                "3=GEAR0,loop.wav,0,100,0,0,FX\n"
                                "4=GEAR1,loop.wav,0,100,0,0,FX\n"
                                "5=GEAR2,loop.wav,0,100,0,0,FX\n");
        write_file("CAR_SND.INI", "[Car0]\nNrGears=3\n"
                                  "Gear0=GEAR0,0,100,20,80\n"
                                  "Gear1=GEAR1,-50,50,10,90\n"
                                  "Gear2=GEAR2,0,100,0,100\n"
                                  "Motor=MOTOR,0,60,30,70\n"
                                  "Start=START\nSwitchGear=SHIFT\n"
                                  "MinRpm=1000\nMaxRpm=7000\nMinSpeed=0\nMaxSpeed=200\n");
        ASSERT_TRUE(g_snd_engine.Init(20, 10, 16, 0));
        g_snd_engine.ReadSettings("SOUND.INI");
        m_sound.Load(0, "CAR_SND.INI");
    }
    void TearDown() override
    {
        m_sound.Stop();
        g_snd_engine.Exit();
        TempDirTest::TearDown();
    }
    static CSndSource& src(int i) { return *g_snd_engine.m_Sources.Get(i); }
    static bool playing(int i) { return src(i).IsPlaying() != 0; }
    // The names of the set's samples that play now.
    std::string heard()
    {
        std::string s;
        auto add = [&](const char* name, int i)
        {
            if (playing(i)) s += std::string(s.empty() ? "" : " ") + name;
        };
        add("start", m_sound.m_start_source);
        add("shift", m_sound.m_switch_gear_source);
        add("motor", m_sound.m_motor.source);
        const char* gears[] = {"gear0", "gear1", "gear2"};
        for (int g = 0; g < 3; ++g)
            add(gears[g], m_sound.m_gears[g].source);
        return s;
    }
    CCarSound m_sound;
};

// What plays after each step of a race's first seconds: nothing of the engine
// while the start sample plays, then the motor and the gear without the
// gear-change sample, and at each change of gear the new gear's loop alone
// with one gear-change sample.
TEST_F(CarSoundPlay, TheStartSampleThenTheMotorAndOneGearLoopAtATime)
{
    m_sound.Start();
    EXPECT_EQ(heard(), "start");
    m_sound.Update(2, 3000, 50); // still starting: the gear is not heard
    EXPECT_EQ(heard(), "start");
    EXPECT_EQ(m_sound.m_current_gear, -1);
    sndtest::mix(2000); // the start sample ends

    struct Step
    {
        int gear;
        const char* heard;
    };
    const std::vector<Step> steps = {
        {0, "motor gear0"},       // the first update: no gear change heard
        {0, "motor gear0"},       // the same gear: nothing new
        {1, "shift motor gear1"}, // up: the old loop stops in the same update
        {2, "shift motor gear2"}, // the change sample still plays: not again
        {0, "shift motor gear0"}, // down more than one gear
    };
    for (const Step& s : steps)
    {
        m_sound.Update(s.gear, 4000, 100);
        EXPECT_EQ(heard(), s.heard) << "gear " << s.gear;
    }
    sndtest::mix(50000); // the gear-change sample ends, the loops go on
    EXPECT_EQ(heard(), "motor gear0");
    m_sound.Update(1, 4000, 100);
    EXPECT_EQ(heard(), "shift motor gear1");
}

// The pitch and volume reach the playing loops: the gear's follow the rpm,
// the motor's the speed.
TEST_F(CarSoundPlay, TheLoopsFollowTheRpmAndTheSpeed)
{
    m_sound.Start();
    sndtest::mix(2000);
    m_sound.Update(1, 3000, 100); // x = 3000 / 6000 and 100 / 200
    const CSndSource& gear = src(m_sound.m_gears[1].source);
    const CSndSource& motor = src(m_sound.m_motor.source);
    EXPECT_EQ(gear.m_Pitch, 0);
    EXPECT_EQ(gear.m_Volume, 50);
    EXPECT_EQ(motor.m_Pitch, 30);
    EXPECT_EQ(motor.m_Volume, 50);
    m_sound.Update(1, 9000, 0);
    EXPECT_EQ(gear.m_Pitch, 50);
    EXPECT_EQ(gear.m_Volume, 90);
    EXPECT_EQ(motor.m_Pitch, 0);
    EXPECT_EQ(motor.m_Volume, 30);
}

// Stop silences every sample of the set, the start sample included; a second
// Stop and the updates after it change nothing: the engine stays silent.
TEST_F(CarSoundPlay, StopSilencesEverySampleAndStaysSilent)
{
    m_sound.Start();
    m_sound.Stop();
    EXPECT_EQ(heard(), "");
    m_sound.Start();
    sndtest::mix(2000);
    m_sound.Update(0, 4000, 100);
    m_sound.Update(1, 4000, 100);
    ASSERT_EQ(heard(), "shift motor gear1");
    m_sound.Stop();
    EXPECT_EQ(heard(), "");
    EXPECT_EQ(m_sound.m_active, 0);
    EXPECT_EQ(m_sound.m_current_gear, 1); // kept
    m_sound.Stop();
    m_sound.Update(2, 4000, 100);
    EXPECT_EQ(heard(), "");
    EXPECT_EQ(m_sound.m_active, 0);
}

// An update after the start sample with a gear the file has none for ends the
// program with the counts named.
TEST_F(CarSoundPlay, AGearBeyondTheFileEndsTheProgram)
{
    m_sound.Start();
    sndtest::mix(2000);
    EXPECT_EXIT(m_sound.Update(3, 4000, 100), testing::ExitedWithCode(1),
                "Invalid gear given.\nNr. of gears: 3, gear: 3");
    EXPECT_EXIT(m_sound.Update(-1, 4000, 100), testing::ExitedWithCode(1),
                "Invalid gear given.\nNr. of gears: 3, gear: -1");
}
} // namespace
