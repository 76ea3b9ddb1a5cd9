/*
 * Checks how a track's traffic section is loaded into the global type table and limits, how a type
 * is picked for each new car, and what speed a trigger and a car's flags give. Most tests write
 * the track file through the fixture, run the loader and then look at the globals or at the fatal
 * message. Picking needs a load before it, as it works from the mode, types and shares stored
 * there. The target speed test needs no file, only the violation limits.
 */
#include "game/ai_race.h"
#include "game/ai_traffic.h"
#include "game/gm_init.h"
#include "game/gm_settings.h"
#include "platform/core/process.h"
#include "tests/common/death.h"
#include "tests/common/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// INTEL.INI names the track's intel file; the test writes its traffic section.
class TrafficTypesTest : public TempDirTest
{
  protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // Selects key 3 of the INTEL.INI written below, which leads the loader to TRACK3.INI.
        g_etappe = 3;
        // The counting mode advances this global with each pick, so a value left by an earlier
        // test would spoil the exact counts expected later.
        g_traffic_cars_added = 0;
        write_file("INTEL.INI", "[AI BEHAVIOR]\n3=TRACK3.INI\n");
    }
    // Each call replaces the whole file, so a key left out is missing and not kept from the call
    // before.
    static void types(const std::string& section)
    {
        write_file("TRACK3.INI", "[TRAFFIC TYPES]\n" + section);
    }
};

TEST_F(TrafficTypesTest, ReadsFlagsNamesSharesAndLimits)
{
    // The last field is the share, the one before it the name, and words in front are flags. The
    // shares add up to 40 + 60 + 0 = 100, which the random mode demands.
    types("RANDOM=1\nCOUNT=3\nMAX_TRAFFIC_RIGHT=8\n"
          "0=TOO_FAST,GRANNY,VAN,40\n"
          "1=SEDAN,60\n"
          "2=too_fast,UNKNOWN,BLIND,RED_LIGHT,TRUCK,0\n");
    ai_nwtrf_load_traffic_types();
    EXPECT_EQ(g_traffic_random, 1);
    EXPECT_EQ(g_traffic_count, 3);
    EXPECT_EQ(g_max_traffic_right, 8);
    EXPECT_EQ(g_max_traffic_left, 0); // missing key
    // The 1 is there even without keywords, as SEDAN shows below; TOO_FAST and GRANNY add the
    // other two bits, 41 in all.
    EXPECT_EQ(g_traffic_types[0].m_flags, 1 + 8 + 32);
    EXPECT_STREQ(g_traffic_types[0].m_name, "VAN");
    EXPECT_EQ(g_traffic_types[0].m_share, 40);
    EXPECT_EQ(g_traffic_types[1].m_flags, 1);
    EXPECT_STREQ(g_traffic_types[1].m_name, "SEDAN");
    // Keywords are compared exactly: lower case and unknown words add nothing.
    EXPECT_EQ(g_traffic_types[2].m_flags, 1 + TRF_BLIND + TRF_RED_LIGHT);
}

// Each traffic car takes one of the 50 driver states, six of which are the racers'.
TEST_F(TrafficTypesTest, TrafficLimitsFitTheDriverStates)
{
    // 22 + 22 = 44 is the largest total accepted: 50 states less the racers' 6.
    types("RANDOM=0\nCOUNT=1\nMAX_TRAFFIC_LEFT=22\nMAX_TRAFFIC_RIGHT=22\n0=VAN,44\n");
    ai_nwtrf_load_traffic_types();
    EXPECT_EQ(g_max_traffic_left + g_max_traffic_right, 44);
    types("RANDOM=0\nCOUNT=1\nMAX_TRAFFIC_LEFT=24\nMAX_TRAFFIC_RIGHT=22\n0=VAN,46\n");
    EXPECT_FATAL(ai_nwtrf_load_traffic_types(),
                 "MAX_TRAFFIC_LEFT 24 and MAX_TRAFFIC_RIGHT 22: 0 to 44 traffic cars in all");
    types("RANDOM=0\nCOUNT=1\nMAX_TRAFFIC_LEFT=-2\n0=VAN,1\n");
    EXPECT_FATAL(ai_nwtrf_load_traffic_types(), "MAX_TRAFFIC_LEFT -2 and MAX_TRAFFIC_RIGHT 0");
    // A count at the int limit overflowed the sum that checks it.
    types("RANDOM=0\nCOUNT=1\nMAX_TRAFFIC_LEFT=2\nMAX_TRAFFIC_RIGHT=2147483647\n0=VAN,1\n");
    EXPECT_FATAL(
        ai_nwtrf_load_traffic_types(),
        "MAX_TRAFFIC_LEFT 2 and MAX_TRAFFIC_RIGHT 2147483647: 0 to 44 traffic cars in all");
}

TEST_F(TrafficTypesTest, AShareIsStoredInOneSignedByte)
{
    types("RANDOM=0\nCOUNT=1\n0=VAN,200\n");
    ai_nwtrf_load_traffic_types();
    // 200 is past the signed byte's 127 and wraps to 200 - 256 = -56.
    EXPECT_EQ(g_traffic_types[0].m_share, -56);
}

TEST_F(TrafficTypesTest, BadTypesAreFatal)
{
    types("COUNT=1\n0=VAN\n");
    EXPECT_FATAL(ai_nwtrf_load_traffic_types(),
                 "Not enough parameters used to describe traffic type");
    // Key 1 is missing, which fails like a type with too few fields.
    types("COUNT=2\n0=VAN,2\n");
    EXPECT_FATAL(ai_nwtrf_load_traffic_types(),
                 "Not enough parameters used to describe traffic type");
    types("COUNT=1\n0=GRANNY,,2\n");
    EXPECT_FATAL(ai_nwtrf_load_traffic_types(),
                 "Incorrect length or argument not found!Argument: 1, length: 0");
    types("COUNT=1\n0=" + std::string(32, 'X') + ",2\n");
    EXPECT_FATAL(ai_nwtrf_load_traffic_types(),
                 "Incorrect length or argument not found!Argument: 0, length: 32");
    // No type lines are needed, because the count is refused before a type is read.
    types("COUNT=21\n");
    EXPECT_FATAL(ai_nwtrf_load_traffic_types(), "Illegal number of traffic types 21 (0..20)");
    // Shares that cannot serve every draw are refused at once.
    types("RANDOM=1\nCOUNT=2\n0=VAN,30\n1=SEDAN,30\n");
    EXPECT_FATAL(ai_nwtrf_load_traffic_types(), "Total traffic types do not sum 100 percent");
}

TEST_F(TrafficTypesTest, RandomModePicksByRunningShares)
{
    types("RANDOM=1\nCOUNT=2\n0=VAN,50\n1=SEDAN,50\n");
    ai_nwtrf_load_traffic_types();
    // The classic generator: find seeds whose first draw gives each roll.
    int counts[2] = {0, 0};
    for (unsigned seed = 0; seed < 400; ++seed)
    {
        plat::srand(seed);
        const int r = plat::rand() % 100;
        // Seeding again makes the pick draw the same number as r.
        plat::srand(seed);
        const int t = ai_nwtrf_pick_traffic_type();
        // Roll 50 still belongs to the first type, so it gets 51 of the 100 rolls.
        EXPECT_EQ(t, r <= 50 ? 0 : 1) << "roll " << r;
        ++counts[t];
    }
    EXPECT_GT(counts[0], 0);
    EXPECT_GT(counts[1], 0);
    EXPECT_EQ(g_traffic_cars_added, 0); // only the counting mode counts
}

TEST_F(TrafficTypesTest, CountingModeHandsOutEachTypesNumberOfCars)
{
    // Here a share is a number of cars: two VANs, then three SEDANs, and a sixth pick is fatal.
    types("RANDOM=0\nCOUNT=2\n0=VAN,2\n1=SEDAN,3\n");
    ai_nwtrf_load_traffic_types();
    const int expected[] = {0, 0, 1, 1, 1};
    for (int e : expected)
        EXPECT_EQ(ai_nwtrf_pick_traffic_type(), e);
    EXPECT_EQ(g_traffic_cars_added, 5);
    EXPECT_FATAL(ai_nwtrf_pick_traffic_type(), "Total traffic types do not sum total of cars");
}

TEST(TrafficTargetSpeed, TableOfTriggersAndKeywords)
{
    // Without a speed keyword, triggers 4, 5 and 6 give the first three limits. Keywords shift
    // that: at trigger 6, 33 becomes 18, 48 or 68.
    g_violation_limits = {16.0f, 22.0f, 33.0f, 50.0f};
    struct Case
    {
        int trigger, flags;
        float speed;
    } cases[] = {
        {4, TRF_TOO_SLOW, 11},
        {4, TRF_TOO_FAST, 21},
        {4, TRF_SPEED_FREAK, 33},
        {4, 1, 16},
        {5, TRF_TOO_SLOW, 12},
        {5, TRF_TOO_FAST, 32},
        {5, TRF_SPEED_FREAK, 53},
        {5, 1, 22},
        {6, TRF_TOO_SLOW, 18},
        {6, TRF_TOO_FAST, 48},
        {6, TRF_SPEED_FREAK, 68},
        {6, 1, 33},
        {8, TRF_TOO_SLOW, 11},
        {8, TRF_TOO_FAST, 22},
        {0, TRF_SPEED_FREAK, 53},
        {8, 1, 22},
        // The first keyword in the order TOO_SLOW, TOO_FAST, SPEED_FREAK decides.
        {5, TRF_TOO_FAST | TRF_TOO_SLOW, 12},
        {6, TRF_SPEED_FREAK | TRF_TOO_FAST, 48},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ai_nwtrf_target_speed(c.trigger, c.flags), c.speed)
            << "trigger " << c.trigger << " flags " << c.flags;
}
} // namespace

namespace
{
TEST_F(TrafficTypesTest, TrafficOffStillLoadsTheTypesForThePaths)
{
    types("RANDOM=1\nCOUNT=1\nMAX_TRAFFIC_RIGHT=2\n0=VAN,100\n");
    g_traffic_on = 0;
    // Cleared so that the 1 expected below can only come from this load.
    g_traffic_count = 0;
    init_traffic();
    g_traffic_on = 1;
    EXPECT_EQ(g_traffic_count, 1);
    EXPECT_STREQ(g_traffic_types[0].m_name, "VAN");
}
} // namespace
