// The writers of the demo data set, one module each.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace mkdemo
{
// varno.ini [IMG] RCSFILE: the resource archive's base name (not "rc", the image archive's).
constexpr const char* RESOURCE_ARCHIVE_BASE = "Resource";

struct Writer
{
    const char* name;
    bool (*fn)(const std::string& dir);
};

bool write_ini_files(const std::string& dir); // game.ini, varno.ini, INTEL.INI
bool write_car_files(const std::string& dir); // car_cfg.ini, CAR_SND.INI, PHYS%d.DAT, CARS%d.DAT
bool write_language_file(const std::string& dir); // LANGUAGE.INI
bool write_palette_files(const std::string& dir); // pallow.pcx, palhigh.pcx
bool write_images(const std::string& dir);        // rc.img, rc.ind
bool write_fonts(const std::string& dir);         // the .fnt fonts of both font sets
bool write_meshes(const std::string& dir);        // the .MSH meshes of cars, sky and objects
bool write_textures(const std::string& dir);      // the textures, as PCX and as TGA
bool write_wait_screens(const std::string& dir);  // WAITLO.PCX, WAITHI.PCX, WAITHI.tga
bool write_anims(const std::string& dir); // the 3D-animation ini files, varno.ini [3D Anims]
bool write_resource_archive(const std::string& dir); // the archive named by varno.ini [IMG] RCSFILE
bool write_stage(const std::string& dir); // the demo stage files and their object definitions
bool write_track_objects(const std::string& dir); // track-object meshes, TOBJ texture, anmtypes.ini

// A texture as the game reads it: a PCX of palette indexes and a TGA of the same picture.
bool write_texture_files(const std::string& dir, const char* name, int w, int h,
                         const std::vector<std::uint8_t>& texels);

// The animations of the track objects, for the general 3D-animation file.
struct AnimFrameFiles
{
    std::string mesh, texture;
};
struct AnimFiles
{
    std::string name;
    std::vector<AnimFrameFiles> frames;
};
std::vector<AnimFiles> track_object_anims();
// The stages' path files "etappe0.pth" and "etappe1.pth" and the movers' meshes.
bool write_paths(const std::string& dir);
// The movers' animations, for the track's 3D-animation file.
std::vector<AnimFiles> path_anims();

// The base name of the demo stage files (at most 11 characters), the stage
// name of its track in "varno.ini" [MAPS].
constexpr const char* k_stage_base_name = "DEMORING";
// Track 1: the same circuit's mirror image, whose driving side is the left
// (the races with [ETAPPE] DIRECTION 1 or british 1).
constexpr const char* k_left_stage_base_name = "DEMOLEFT";
bool write_sound_files(const std::string& dir); // SOUND.INI and its WAV files
// The sound type (its raw index in SOUND.INI) of the stage's play-sample object.
constexpr int k_windmill_sound_type = 95;
bool write_intro_movie(const std::string& dir); // intro.mpg
bool write_launcher_pictures(
    const std::string& dir); // the launcher's bitmaps 132, 143 and icon 128

// The track's intel file: its name in "INTEL.INI" [AI BEHAVIOR], and the police sections.
constexpr const char* k_track_intel_file = "ETAPPE0.INI";
constexpr const char* k_cop_car_name = "POLICE";
constexpr const char* k_roadblock_car_name = "ROADBLOCK";
std::string cop_intel_sections(); // [COP NAMES], [DEFAULT TACTICS], [COPTYPE_%d TACTICS]
// Traffic cars on each side of the road (even numbers).
constexpr int k_max_traffic_right = 8, k_max_traffic_left = 6;
std::string racer_intel_sections();   // [RACER TYPES], [RACER DISTANCES]
std::string traffic_intel_sections(); // [TRAFFIC TYPES]
} // namespace mkdemo
