/*
 * Checks how the engine turns SOUND.INI into groups and sound types, and which mistakes in it are
 * fatal. Each test writes its own file into the fixture's temporary directory, calls Init for the
 * list sizes and then ReadSettings. Type lines refer to groups by name, so the group section
 * decides the mask bits. Bad files are read in the child process of EXPECT_EXIT and judged by exit
 * code and message.
 */
#include "sound_fixture.h"

#include <fstream>

using namespace sndtest;

namespace
{
// By position these groups get the bits 1, 2 and 4.
const char* const k_groups = "[SndGroups]\ncount=3\n0=MUSIC\n1=COPS\n2=FX\n";

// Replaces the previous file. The temporary stream closes at the end of the statement, so the text
// is on disk before the engine reads it.
void write_ini(const std::string& text)
{
    std::ofstream("SOUND.INI") << text;
}

// For 2 this gives count=2, 0=G0 and 1=G1; the names are unique, so each group has a bit of its
// own.
std::string groups_of(int n)
{
    std::string s = "[SndGroups]\ncount=" + std::to_string(n) + "\n";
    for (int i = 0; i < n; ++i)
        s += std::to_string(i) + "=G" + std::to_string(i) + "\n";
    return s;
}

using SoundSettingsDeath = SoundLib;
} // namespace

TEST_F(SoundLib, SoundIniGivesGroupsAndTypesInFileOrder)
{
    // The fields are name, file, preload, volume, range, Doppler amount and groups. The SIREN
    // values all differ from one another, so swapped fields would be noticed.
    write_ini(std::string(k_groups) + "[SndTypes]\ncount=3\n"
                                      "0=THEME,long.wav,0,80,0,0,MUSIC\n"
                                      "1=SIREN,other.wav,1,100,400,50,COPS|FX|\n"
                                      "2=Horn,short.wav,0,100,4000,100,FX\n");
    ASSERT_TRUE(m_engine.Init(20, 10, 4, 0));
    m_engine.ReadSettings("SOUND.INI");
    EXPECT_EQ(m_engine.m_GroupCount, 3);
    EXPECT_EQ(m_engine.m_GroupNames[1], "COPS");
    ASSERT_EQ(m_engine.m_Types.m_Count, 3);
    const CSndType& siren = *m_engine.m_Types.Get(1);
    EXPECT_EQ(siren.m_Name, "SIREN");
    EXPECT_EQ(siren.m_Filename, "other.wav");
    EXPECT_EQ(siren.m_Preload, 1);
    EXPECT_EQ(siren.m_LocalVolume, 100);
    EXPECT_EQ(siren.m_Range, 400);
    EXPECT_EQ(siren.m_DopplerAmount, 50);
    // COPS is group 1 and FX group 2, and the trailing bar adds nothing.
    EXPECT_EQ(siren.m_GroupMask, 2 | 4);
    EXPECT_EQ(m_engine.m_Types.Get(0)->m_GroupMask, 1);
    EXPECT_EQ(m_engine.m_Types.Find("HORN")->m_Range, 4000);
}

TEST_F(SoundLib, ThirtyOneGroupsAreAccepted)
{
    // 31 is the largest count: the last group, G30, uses bit 30 and leaves the sign bit of the int
    // mask free.
    write_ini(groups_of(31) + "[SndTypes]\ncount=1\n0=LAST,short.wav,0,100,0,0,G30|G0\n");
    ASSERT_TRUE(m_engine.Init(20, 10, 4, 1));
    m_engine.ReadSettings("SOUND.INI");
    EXPECT_EQ(m_engine.m_GroupCount, 31);
    EXPECT_EQ(m_engine.m_Types.Get(0)->m_GroupMask, (1 << 30) | 1);
}

TEST_F(SoundSettingsDeath, MalformedSoundIniIsFatal)
{
    // The messages are regular expressions, so parentheses are escaped, and a part of the output
    // is enough to match.
    struct Case
    {
        std::string ini;
        const char* message;
    } cases[] = {
        {groups_of(32), "Value:32, Range: \\(0 - 31\\)"},
        {"[SndGroups]\ncount=2\n0=MUSIC\n", "Can't find sound type 1\n"},
        {std::string(k_groups) + "[SndTypes]\ncount=1\n", "Can't find sound type 0 settings"},
        {std::string(k_groups) + "[SndTypes]\ncount=1\n0=A,short.wav,0,100,0,FX\n",
         "Incorrect number of arguments found for sample type 0Args=6, Correct nr. of args:7"},
        {std::string(k_groups) + "[SndTypes]\ncount=1\n0=A,short.wav,0,100,0,0,FX,1\n", "Args=8"},
        {std::string(k_groups) + "[SndTypes]\ncount=1\n0=A,short.wav,0,101,0,0,FX\n",
         "Value:101, Range: \\(0 - 100\\)"},
        {std::string(k_groups) + "[SndTypes]\ncount=1\n0=A,short.wav,0,100,4001,0,FX\n",
         "Value:4001, Range: \\(0 - 4000\\)"},
        {std::string(k_groups) + "[SndTypes]\ncount=1\n0=A,short.wav,0,100,0,101,FX\n",
         "Value:101"},
        {std::string(k_groups) + "[SndTypes]\ncount=1\n0=A,short.wav,0,100,0,0,MUSIC||FX\n",
         "Sample group  not found while parsing sample groups"},
        {std::string(k_groups) + "[SndTypes]\ncount=1\n0=A,short.wav,0,100,0,0,music\n",
         "Sample group music not found"},
        {std::string(k_groups) + "[SndTypes]\ncount=1\n0=A,gone.wav,0,100,0,0,FX\n",
         "Can't find filename gone.wav while trying to add sound type!"},
        {std::string(k_groups) + "[SndTypes]\ncount=3\n0=A,short.wav,0,100,0,0,FX\n"
                                 "1=A,short.wav,0,100,0,0,FX\n2=A,short.wav,0,100,0,0,FX\n",
         "Value:2, Range: \\(0 - 1\\)"}, // the type list holds two
    };
    for (const Case& c : cases)
    {
        // Written by the parent process before the child starts.
        write_ini(c.ini);
        // Init runs inside the child as well, so the fixture's engine is untouched and every case
        // starts with empty lists.
        EXPECT_EXIT(
            {
                m_engine.Init(20, 2, 4, 1);
                m_engine.ReadSettings("SOUND.INI");
            },
            testing::ExitedWithCode(1), c.message)
            << c.ini;
    }
}
