// The 3D-animation ini files and the "varno.ini" [3D Anims] keys that name
// them. The general file holds every animation the game looks up by name but
// the stage's scripted movers, which are in the track file; the league file
// adds nothing yet. Mesh and texture names hold at
// most 12 characters, the animation system's limit.
#include "tools/mkdemo/writers.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace mkdemo
{
namespace
{
struct Frame
{
    std::string mesh, texture;
};

struct Anim
{
    std::string name;
    std::vector<Frame> frames;
};

// A car's five frames: body, wheel, window, front light, rear light.
Anim car(const std::string& name, const std::string& prefix)
{
    return {name,
            {{prefix + "BODY.MSH", prefix + ".PCX"},
             {prefix + "WHEL.MSH", "WHEEL.PCX"},
             {prefix + "WIND.MSH", "GLASS.PCX"},
             {prefix + "FLGT.MSH", "FLIGHT.PCX"},
             {prefix + "RLGT.MSH", "RLIGHT.PCX"}}};
}

std::vector<Anim> general_anims()
{
    return {
        // The AnimName of every car of "car_cfg.ini".
        car("CAR_0", "CAR0"),
        car("CAR_1", "CAR1"),
        car("CAR_2", "CAR2"),
        car("CAR_3", "CAR3"),
        car("CAR_4", "CAR4"),
        car("CAR_5", "CAR5"),
        car("CAR_6", "CAR6"),
        car("CAR_7", "CAR7"),
        car("TRF_VAN", "VAN0"),
        car("TRF_SEDAN", "SEDN"),
        car("COP_CAR", "COPC"),
        {"SKY", {{"SKYDOME.MSH", "SKY.PCX"}}},
        {"S_SHADOW", {{"S_SHADOW.MSH", "SHADOW.PCX"}}},
        {"RadarItems", {{"RADAR0.MSH", "RADAR0.PCX"}, {"RADAR1.MSH", "RADAR1.PCX"}}},
        {"TEST_PILON", {{"PILON.MSH", "PILON.PCX"}}},
        {"CAR_REFLECT", {{"CAR1WIND.MSH", "REFLECT.PCX"}}},
        {"COPLIGHTS", {{"COPLIGHT.MSH", "COPLITE.PCX"}, {"COPLIGHT.MSH", "COPLITE.PCX"}}},
        // The effects texture, found by name by the effects, and the radar's
        // pictures for the software and the hardware renderer.
        {"SFX", {{"RADAR0.MSH", "S_SFX.PCX"}}},
        {"RADARMAP", {{"RADAR0.MSH", "loradar.pcx"}, {"RADAR0.MSH", "hiradar.pcx"}}},
        // The particles: cells of the effects texture.
        {"par_Leaf", {{"P_LEAF.MSH", "S_SFX.PCX"}}},
        {"par_Bird",
         {{"P_BIRD0.MSH", "S_SFX.PCX"},
          {"P_BIRD1.MSH", "S_SFX.PCX"},
          {"P_BIRD2.MSH", "S_SFX.PCX"}}},
        {"par_mail", {{"P_MAIL.MSH", "S_SFX.PCX"}}},
        {"par_trash", {{"P_TRASH.MSH", "S_SFX.PCX"}}},
        {"par_paper", {{"P_PAPER.MSH", "S_SFX.PCX"}}},
        // The track objects of the demo stage.
        {"TREE", {{"TREE.MSH", "TREE.PCX"}}},
        {"BLOCK", {{"BLOCK.MSH", "BLOCK.PCX"}}},
    };
}

std::vector<Anim> from_files(const std::vector<AnimFiles>& files)
{
    std::vector<Anim> out;
    for (const AnimFiles& a : files)
    {
        Anim anim{a.name, {}};
        for (const AnimFrameFiles& f : a.frames)
            anim.frames.push_back({f.mesh, f.texture});
        out.push_back(anim);
    }
    return out;
}

// The general animations and those of the track objects.
std::vector<Anim> all_general_anims()
{
    std::vector<Anim> all = general_anims();
    for (const AnimFiles& a : track_object_anims())
    {
        Anim anim{a.name, {}};
        for (const AnimFrameFiles& f : a.frames)
            anim.frames.push_back({f.mesh, f.texture});
        all.push_back(anim);
    }
    return all;
}

std::string anim_ini(const std::vector<Anim>& anims)
{
    std::ostringstream s;
    s << "[CONFIG]\nCOUNT=" << anims.size() << "\n";
    for (size_t i = 0; i < anims.size(); ++i)
        s << i << "=" << anims[i].name << "\n";
    for (const Anim& a : anims)
    {
        s << "\n[" << a.name << "]\nCOUNT=" << a.frames.size() << "\n";
        for (size_t f = 0; f < a.frames.size(); ++f)
            s << f << "=" << a.frames[f].mesh << "," << a.frames[f].texture << "\n";
    }
    return s.str();
}

// The animation system refuses longer names: a data set that breaks the
// limits fails here, not in the game.
bool names_fit(const std::vector<Anim>& anims)
{
    for (const Anim& a : anims)
    {
        bool ok = a.name.size() <= 24 && !a.frames.empty();
        for (const Frame& f : a.frames)
            ok = ok && f.mesh.size() <= 12 && f.texture.size() <= 12;
        if (!ok)
        {
            std::fprintf(stderr, "mkdemo: animation %s breaks the name limits\n", a.name.c_str());
            return false;
        }
    }
    return true;
}

bool write_text(const std::string& path, const std::string& text, bool append)
{
    std::ofstream f(path, append ? std::ios::binary | std::ios::app : std::ios::binary);
    f << text;
    return static_cast<bool>(f);
}

// The [3D Anims] keys: "general", the track numbers and "League%d".
std::string anims_section()
{
    std::ostringstream s;
    s << "\n[3D Anims]\ngeneral=anim_gen.ini\n";
    for (int track = 0; track <= 3; ++track)
        s << track << "=anim_trk.ini\n";
    for (int league = 0; league <= 3; ++league)
        s << "League" << league << "=anim_lg.ini\n";
    return s.str();
}
} // namespace

bool write_anims(const std::string& dir)
{
    const std::string varno = dir + "/varno.ini";
    std::ifstream in(varno, std::ios::binary);
    std::stringstream old;
    old << in.rdbuf();
    // The settings writer may come to write the section itself: the first
    // section of a name is the one that counts, so it is added only once.
    const bool has_section = old.str().find("[3D Anims]") != std::string::npos;
    const std::vector<Anim> general = all_general_anims();
    // The stage's scripted movers belong to the track's file.
    const std::vector<Anim> track = from_files(path_anims());
    if (!names_fit(general) || !names_fit(track)) return false;
    if (!write_text(dir + "/anim_gen.ini", anim_ini(general), false) ||
        !write_text(dir + "/anim_trk.ini", anim_ini(track), false) ||
        !write_text(dir + "/anim_lg.ini", anim_ini({}), false) ||
        (!has_section && !write_text(varno, anims_section(), true)))
    {
        std::fprintf(stderr, "mkdemo: cannot write the animation files\n");
        return false;
    }
    return true;
}
} // namespace mkdemo
