// The settings files of the demo: one race of three laps on the demo stage,
// league 0, with racers, police and traffic.
#include "tools/mkdemo/mk_stage.h"
#include "tools/mkdemo/mkdemo.h"
#include "tools/mkdemo/writers.h"

#include <string>

namespace mkdemo
{
namespace
{
// Virtual-key codes of the launcher's controls note: arrows, Ctrl, Alt and H.
constexpr int k_vk_left = 37, k_vk_up = 38, k_vk_right = 39, k_vk_down = 40;
constexpr int k_vk_control = 17, k_vk_alt = 18, k_vk_h = 72;

std::string game_ini()
{
    std::string s =
        "; The player's race: written by the launcher, results written back by the game.\n";
    s += "[PLAYER]\n"
         "CAR=6\n"
         "copland=0\n"
         "position=6\n"
         "DAMAGE=0\n"
         "DAMAGE_MESH=-1,-1,-1,-1,-1,-1,-1,-1\n"
         "DAMAGE_VALUE=0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000\n"
         "motor=0\n"
         "banden=0\n"
         "turbo=1\n"
         "abs=0\n"
         "versnellingsbak=0\n"
         "injectie=0\n"
         "checkpoint_speed=50\n"
         "checkpoint_value=100\n"
         "finished=0\n"
         "lapcount=0\n"
         "\n[league]\n"
         "league=0\n"
         "\n[ETAPPE]\n"
         "ETAPPE=0\n"
         "DIRECTION=0\n"
         "british=0\n";
    s += "\n[OPTIONS]\n"
         "Police=1\n"
         "traffic=1\n"
         "BonusCountDown=1\n"
         "Invulnerable=0\n"
         "opponents=1\n"
         "BACKGROUND=0\n"
         "RESIZETEXTURE=0\n"
         "STARTCHUNK=0\n"
         "VISIBLECHUNKS=" +
         std::to_string(k_visible_chunks) + // the stage's far land is laid out for it
         "\n"
         "3DSOUND=0\n"
         "BENZINEPRIJS=0\n"
         "texturecopy=1\n"
         "collisionoff=0\n"
         "difficulty=0\n"
         "FOG=0\n"
         "WAITVBL=1\n"
         "filter=2\n"
         "NRLAPS=3\n"
         "stuur_model=0\n"
         "ai_model=0\n"
         "traffic_ai_model=0\n"
         "dif_mod=0\n"
         "demo=1\n";
    s += "\n[GFX OPTIONS]\n"
         "clouds=1\n"
         "finish_flag=1\n"
         "skidmarks=1\n"
         "fade_skmarks=1\n"
         "particles=1\n"
         "part_rain=0\n"
         "disable_overlay=0\n"
         "overlay_detail=3\n"
         "gamma=0\n"
         "alpha_blending=1\n"
         "radar=1\n"
         "object_lights=1\n";
    s += "\n[INPUT]\nDEVICE=1\n";
    s += "LEFT=" + std::to_string(k_vk_left) + "\n";
    s += "RIGHT=" + std::to_string(k_vk_right) + "\n";
    s += "UP=" + std::to_string(k_vk_up) + "\n";
    s += "DOWN=" + std::to_string(k_vk_down) + "\n";
    s += "EXTRA1=" + std::to_string(k_vk_control) + "\n";
    s += "EXTRA2=" + std::to_string(k_vk_alt) + "\n";
    s += "EXTRA3=" + std::to_string(k_vk_h) + "\n";
    s += "SENSITIVITY=50\n";
    // The developer camera settings, read only in tweak mode: the four steps,
    // the player camera's offset and the free camera's matrix rows.
    s += "\n[CAMS]\n"
         "0=0.500000\n"
         "1=0.100000\n"
         "2=0.500000\n"
         "3=16.000000\n"
         "4=0.000000,25.000000,-60.000000\n"
         "5=1.000000,0.000000,0.000000,0.000000\n"
         "6=0.000000,1.000000,0.000000,0.000000\n"
         "7=0.000000,0.000000,1.000000,0.000000\n"
         "8=0.000000,100.000000,0.000000,1.000000\n";
    s += "\n[BEST TIMES]\n";
    s += "\n[RACERS]\nCOUNT=6\n";
    for (int i = 0; i < 6; ++i)
    {
        std::string n = std::to_string(i);
        s += n + "=0," + n + ",0\n";
        s += "DAM" + n + "=-1,-1,-1,-1,-1,-1,-1,-1\n";
        s += "VAL" + n +
             "=0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000\n";
    }
    return s;
}

std::string varno_ini()
{
    std::string s = "; Program-wide settings of the demo.\n";
    s += "[PROGRAM]\n"
         "RESOLUTION=2\n"
         "NAME=Torvane Game\n"
         "FOCUS=0\n"
         "\n[MOUSE]\n"
         "TYPE=1\n"
         "\n[SOUND]\n"
         "ON=1\n"
         "BUFFERS=60\n"
         "MUSICVOLUME=80\n"
         "SFXVOLUME=90\n"
         "POLICEVOLUME=90\n"
         "\n[IMG]\n";
    s += std::string("RCSFILE=") + RESOURCE_ARCHIVE_BASE + "\n";
    s += "\n[PALET]\n"
         "SHOW=0\n"
         "etappe0=Pallow.pcx,Palhigh.pcx\n"
         "etappe1=Pallow.pcx,Palhigh.pcx\n"
         "\n[helpdesk]\n"
         "DEBUGON=0\n"
         "tweak_mode=0\n"
         "\n[DIRECTX]\n"
         "INDEX=0\n"
         "NAME=\n"
         "GUID=\n";
    // circuit, stage, road, land, extra, rail, sky 320x200, sky 640x480,
    // display name, byte value, track time (s), ambient red, green, blue
    // Track 1 is the circuit's mirror image, for driving on the left lanes.
    s += "\n[MAPS]\nCOUNT=2\n";
    s += std::string("0=1,") + k_stage_base_name +
         ",RW_ROAD,RW_LAND,RW_EXTRA,RW_RAIL,RW_SKYLO,RW_SKYHI,Ringweg Noord,0,300,10,10,20\n";
    s += std::string("1=1,") + k_left_stage_base_name +
         ",RW_ROAD,RW_LAND,RW_EXTRA,RW_RAIL,RW_SKYLO,RW_SKYHI,Ringweg Zuid,0,300,10,10,20\n";
    s += "\n[MUSIC]\n"
         "COUNT=2\n"
         "0=MUSIC1.WAV\n"
         "1=MUSIC2.WAV\n"
         "LAST=1\n";
    s += "\n[wait_lo]\n0=WAITLO.PCX\n1=WAITLO.PCX\n"
         "\n[wait_hi]\n0=WAITHI.PCX\n1=WAITHI.PCX\n";
    // The loading bar of the demo's 11 loading steps, spread evenly.
    s += "\n[PROGRESS]\nCALCULATE=0\nCOUNT=11\n";
    for (int i = 0; i < 11; ++i)
        s += "percent" + std::to_string(i) + "=" + std::to_string((i + 1) * 100 / 11) + "\n";
    return s;
}

// Police settings; the speed limits are 4 x m/s (67 is 60 km/h).
std::string intel_ini()
{
    return "[GENERAL]\n"
           "StopSpeed=2\n"
           "ChaseTimeEasy=30\n"
           "ChaseTimeHard=60\n"
           "GiveUpDist=600\n"
           "CopsPerPlayerEasy=1\n"
           "CopsPerPlayerHard=2\n"
           "CopsPerRacer=1\n"
           "\n[VIOLATIONS]\n"
           "MaxSpeed60=67\n"
           "MaxSpeed80=89\n"
           "MaxSpeed120=133\n"
           "NoMaxSpeed=200\n"
           "\n[AI BEHAVIOR]\n"
           "0=" +
           std::string(k_track_intel_file) + "\n1=" + k_track_intel_file + "\n";
}

// The demo track's own intel file.
std::string track_intel_ini()
{
    return "; Police, racers and traffic of the demo track.\n" + cop_intel_sections() +
           racer_intel_sections() + traffic_intel_sections();
}

} // namespace

bool write_ini_files(const std::string& dir)
{
    return write_file(dir, "game.ini", game_ini()) && write_file(dir, "varno.ini", varno_ini()) &&
           write_file(dir, "INTEL.INI", intel_ini()) &&
           write_file(dir, k_track_intel_file, track_intel_ini());
}
} // namespace mkdemo
