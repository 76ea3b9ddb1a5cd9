// A small valid set of settings files in a fresh current directory, with a
// hook to change single keys before the readers run.
#pragma once
#include "game/ai_race.h"
#include "game/gm_settings.h"
#include "platform/core/profile.h"
#include "tests/common/temp_dir.h"

#include <string>

// The racers and display flags are globals that outlive a test, so SetUp resets them itself. A
// test changes its keys with set() or remove() and then calls the reader.
class SettingsTest : public TempDirTest
{
  protected:
    void SetUp() override
    {
        // This must come first: the files are written under relative names and belong in the fresh
        // directory.
        TempDirTest::SetUp();
        write_files();
        // No racer cars, as before a race: an earlier test may have left some.
        for (t_racer_info& r : g_racers)
            r = t_racer_info{};
        // The display flags a program starts with (640 x 480, 16 bits, hardware).
        g_screen_res = 1;
        g_8bit_mode = 0;
        g_hardware_3d = 1;
    }
    // The valid set, written afresh.
    static void write_files()
    {
        // racers() is appended last so that its lines land in [RACERS], the section still open at
        // the end. COUNT=6 has to match the number of racers it writes.
        write_file("game.ini", "[PLAYER]\nCAR=3\nposition=2\nDAMAGE=20\n"
                               "DAMAGE_MESH=1,2,3,4,5,6,7,-1\n"
                               "DAMAGE_VALUE=1.5,2,3,4,5,6,7,8\n"
                               "checkpoint_speed=50\ncheckpoint_value=100\n"
                               "[league]\nleague=1\n"
                               "[ETAPPE]\nETAPPE=1\nDIRECTION=1\n"
                               "[Options]\nopponents=1\nNRLAPS=3\nVISIBLECHUNKS=40\n"
                               "[BEST TIMES]\n"
                               "[RACERS]\nCOUNT=6\n" +
                                   racers());
        write_file("varno.ini",
                   "[PROGRAM]\nRESOLUTION=2\n"
                   "[MAPS]\nCOUNT=2\n"
                   "0=1,loop,road,land,extra,rail,skylo,skyhi,Big Loop,7,300,1,2,3\n"
                   "1=0,sprint,r2,l2,e2,a2,s2,h2,Sprint,0,120,0,0,0\n"
                   "[MUSIC]\nCOUNT=3\n0=ONE.WAV\n1=TWO.WAV\n2=A_VERY_LONG_MUSIC_NAME.WAV\nLAST=0\n"
                   "[wait_lo]\n0=LO0.PCX\n1=LO1.PCX\n"
                   "[wait_hi]\n0=HI0.PCX\n1=HI1.PCX\n");
        // Both [AI BEHAVIOR] entries name the same file, so the one TRACK1.INI written below
        // serves them both.
        write_file("INTEL.INI", "[GENERAL]\nStopSpeed=3\nGiveUpDist=500\n"
                                "[VIOLATIONS]\nMaxSpeed60=67\nNoMaxSpeed=200\n"
                                "[AI BEHAVIOR]\n0=TRACK1.INI\n1=TRACK1.INI\n");
        write_file("TRACK1.INI", "[COP NAMES]\nCOUNT=2\n0=POLICE\n1=ROADBLOCK\n");
        write_file("LANGUAGE.INI", "[SETTINGS]\nlanguage=2\ntext_count=3\n"
                                   "[DUITS]\n0=NULL\n1=EINS\n2=ZWEI\n[ENGELS]\n0=ZERO\n");
    }
    static std::string racers()
    {
        std::string s;
        for (int i = 0; i < 6; ++i)
        {
            std::string n = std::to_string(i);
            // For i = 2 this gives "2=9,2,1000", "DAM2=0,0,0,0,0,0,0,2" and
            // "VAL2=12.75,0,0,0,0,0,0,0". The racer's own number in two of the lines shows up a
            // value read from the wrong racer.
            s += n + "=9," + n + ",1000\nDAM" + n + "=0,0,0,0,0,0,0," + n + "\nVAL" + n +
                 "=12.75,0,0,0,0,0,0,0\n";
        }
        return s;
    }
    static void set(const char* file, const char* section, const char* key, const char* value)
    {
        // A failed ASSERT returns from this helper only; the calling test is marked as failed but
        // runs on.
        ASSERT_TRUE(plat::profile_write_string(section, key, value, file));
    }
    static void remove(const char* file, const char* section, const char* key)
    {
        // The key is gone afterwards, which is not the same as a key set to an empty value.
        ASSERT_TRUE(plat::profile_delete_key(section, key, file));
    }
};
