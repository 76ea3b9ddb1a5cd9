// The engine sound's arithmetic and the checks of "CAR_SND.INI".
#include "game/car_snd.h"
#include "tests/common/temp_dir.h"

#include <gtest/gtest.h>

namespace
{
// The result is min + x * (max - min), cut to an int: at x = 0.33 the pitch is -40 + 33 = -7 and
// the volume 50 + 13.2, which gives 63.
TEST(CarSound, PitchAndVolumeFollowTheRangeAndStopAtItsEnds)
{
    CCarSound::t_sound_record r;
    r.min_pitch = -40, r.max_pitch = 60, r.min_volume = 50, r.max_volume = 90;
    struct Case
    {
        float x;
        int pitch, volume;
    };
    for (const Case& c :
         {Case{0, -40, 50}, Case{0.5f, 10, 70}, Case{1, 60, 90}, Case{0.33f, -7, 63}})
    {
        int pitch = 0, volume = 0;
        CCarSound::Interpolate(r, c.x, &pitch, &volume);
        EXPECT_EQ(pitch, c.pitch) << c.x;
        EXPECT_EQ(volume, c.volume) << c.x;
    }
    // A maximum below the minimum lowers the pitch as the rpm rises.
    r.max_pitch = -80;
    int pitch = 0, volume = 0;
    CCarSound::Interpolate(r, 1, &pitch, &volume);
    EXPECT_EQ(pitch, -80);
}

TEST(CarSound, RangesAtTheIntLimitsStayWithinTheirEnds)
{
    // The differences of these overflowed an int.
    CCarSound::t_sound_record r;
    r.min_pitch = -2147483647 - 1, r.max_pitch = 2147483647, r.min_volume = 0, r.max_volume = 100;
    int pitch = 0, volume = 0;
    // As a float the width is 2^32, so min + width is 2^31, one more than an int holds; the result
    // has to be limited before it is converted.
    CCarSound::Interpolate(r, 1, &pitch, &volume);
    EXPECT_EQ(pitch, 2147483647);
    CCarSound::Interpolate(r, 0, &pitch, &volume);
    EXPECT_EQ(pitch, -2147483647 - 1);
    // Half the width is 2^31, which added to the minimum of -2^31 gives 0.
    CCarSound::Interpolate(r, 0.5f, &pitch, &volume);
    EXPECT_EQ(pitch, 0);
    EXPECT_EQ(CCarSound::Width(-2147483647 - 1, 2147483647), 4294967296.0f);
    // A reversed range has a negative width, so the quotient falls below 0 and the position is the
    // start.
    EXPECT_EQ(CCarSound::RangePosition(7000, CCarSound::Width(2147483647, -2147483647 - 1)), 0.0f);
}

TEST(CarSound, RangePositionsAreClampedAndAnEmptyRangeIsItsStart)
{
    EXPECT_EQ(CCarSound::RangePosition(-100, 7000), 0.0f);
    EXPECT_EQ(CCarSound::RangePosition(3500, 7000), 0.5f);
    EXPECT_EQ(CCarSound::RangePosition(9000, 7000), 1.0f);
    // Equal MinRpm and MaxRpm: the minimum pitch, not a division by zero.
    EXPECT_EQ(CCarSound::RangePosition(3000, 0), 0.0f);
    EXPECT_EQ(CCarSound::RangePosition(0, 0), 0.0f);
}

// A fixture of its own, since GoogleTest does not let TEST and TEST_F share one suite name.
class CarSoundFile : public TempDirTest
{
};

TEST_F(CarSoundFile, BadGearCountsAndMissingRecordsEndTheProgram)
{
    // Car 1 fails on its gear count; car 2, with 0 gears, and car 3, with no section, get as far
    // as the missing Motor record.
    write_file("CAR_SND.INI", "[Car1]\nNrGears=7\n[Car2]\nNrGears=0\n");
    CCarSound s;
    // EXPECT_EXIT runs the load in a child process, so s is still unloaded for the next check.
    EXPECT_EXIT(s.Load(1, "CAR_SND.INI"), testing::ExitedWithCode(1),
                "Incorrect value for nr of Gears!\nFilename:CAR_SND.INI, Car:1, NrGears: 7, "
                "header:Car1");
    EXPECT_EXIT(s.Load(2, "CAR_SND.INI"), testing::ExitedWithCode(1),
                "Can't find car sound settings.\n Header: Car2, Field: Motor");
    EXPECT_EXIT(s.Load(3, "CAR_SND.INI"), testing::ExitedWithCode(1),
                "Can't find car sound settings.\n Header: Car3, Field: Motor");
}

TEST(CarSound, StopWhenNotActiveDoesNothing)
{
    CCarSound s;
    s.Stop();
    s.Stop();
    EXPECT_EQ(s.m_active, 0);
    // Gear 3 does not exist in a set that was never loaded, so the active test must come before
    // the gear check, which ends the program.
    s.Update(3, 5000, 100); // not started: silent, no gear check
    EXPECT_EQ(s.m_current_gear, -1);
}
} // namespace
