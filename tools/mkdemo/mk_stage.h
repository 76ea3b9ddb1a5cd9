// The demo stage: its records as the stage files hold them, the file writer,
// the generated circuit and the checks of what was written.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace mkdemo
{
// The lateral layout of the demo road, in units along the chunk's side
// vector (positive: right of the driving direction).
struct RoadLayout
{
    static constexpr float lane_width = 35.0f;
    static constexpr int right_lanes = 3; // the driving side
    static constexpr int left_lanes = 2;
    static constexpr float right_edge = right_lanes * lane_width;
    static constexpr float left_edge = -left_lanes * lane_width;
    // The driving side's edge where it has a fourth lane.
    static constexpr float wide_right_edge = (right_lanes + 1) * lane_width;
    static constexpr float land_left = -250.0f;
    static constexpr float land_right = 280.0f;
    static constexpr float rail_height = 8.0f;
};

struct StageVertex
{
    float x = 0, y = 0, z = 0, tu = 0, tv = 0;
    unsigned char r = 255, g = 255, b = 255; // written only in colour mode -1
};

struct StagePlane
{
    StageVertex v[4];
    std::int32_t index[6] = {0, 1, 2, 0, 2, 3}; // two triangles, clockwise seen from above
};

struct StageChunk
{
    float x = 0, y = 0, z = 0;
    // The rise of the ground across the chunk per unit of offset to the
    // right (a banked curve); not in the stage files, which hold the heights.
    float bank = 0;
    // Where the road's edges cross the chunk's boundary line, in units along
    // the side vector; not in the stage files either, which hold the planes.
    float road_left = RoadLayout::left_edge, road_right = RoadLayout::right_edge;
    std::int32_t triggers[2] = {0, 0};
    std::vector<std::int32_t> rails, left, right; // lane 0 first
    std::vector<StagePlane> road, land, extra, rail;
};

struct StageWaypoint
{
    std::int32_t type = 0, trigger = 0;
    float x = 0, y = 0, z = 0;
    std::int32_t next = -1, side_a = -1, side_b = -1, previous = -1;
};

struct StageRail
{
    float start[3] = {0, 0, 0};
    float extent[3] = {0, 0, 0};
};

struct StageObject
{
    std::int32_t chunk = 0, type = 0;
    float position[3] = {0, 0, 0};
    float rotation[3] = {0, 0, 0}; // degrees
    std::string name;
    std::int32_t sound_type = -1;
};

// One line of the object-definition ini: mesh file, texture file, name.
struct ObjectDefinition
{
    std::string mesh, texture, name;
};

struct Stage
{
    std::int32_t colour_mode = -1; // -1: vertex colours; negative: an extra header word
    std::int32_t extra_word = 0;
    std::vector<StageRail> rails;
    std::vector<StageWaypoint> waypoints;
    std::vector<StageChunk> chunks;
    std::vector<StageObject> objects;
    std::vector<ObjectDefinition> definitions;
    // The mirror image of the demo circuit: its driving side is the left.
    bool mirrored = false;
};

// Where the road and the land lie across stage s, in units along the chunks'
// side vectors: the right-hand layout, or its mirror image. The road of a
// chunk's slice spans what its two boundary lines give it: wider where the
// road widens or narrows across the slice.
struct RoadSpan
{
    float road_left, road_right, land_left, land_right;
};
RoadSpan road_span(const Stage& s, int chunk);

// Writes base.cmp, .dmp, .pmp, .rmp, .omp and the object definitions base.INI
// into dir. False after printing the reason.
bool write_stage_files(const std::string& dir, const std::string& base, const Stage& stage);

// The stage's police cars, standing on the road (track-object type 9).
void add_police_cars(Stage& stage);

// Waypoint type bit of a point where a walker of left-hand traffic switches
// from its left lane to the oncoming lanes of the right lists.
constexpr std::int32_t k_side_switch = 8;

// The demo circuit with `chunks` chunks (about 150 for the demo).
Stage make_demo_stage(int chunks);
// How many chunks the game draws beyond the first of its drawing range:
// game.ini [OPTIONS] VISIBLECHUNKS of the demo.
constexpr int k_visible_chunks = 40;
// The far clip distance of the game's view.
constexpr float k_far_clip = 12500.0f;
// The land beyond the strips beside the road, out past the far clip distance
// in every direction, in pieces that each drawing range holds (an even
// number of chunks).
void add_far_land(Stage& s);
// The stretch after the traffic lights where the driving side has a fourth,
// outermost lane: its waypoints lie on the boundary lines of these chunks
// (of 150), the road widening across the slice before the first and
// narrowing across the slice of the last.
constexpr int k_four_lanes_first = 92, k_four_lanes_last = 98;
// The stop lines of the traffic lights (chunk 90 of 150): road traffic
// waits there while the lights are red.
constexpr int k_traffic_light_chunk = 90;
void add_stop_lines(Stage& stage);
// The track objects of the demo circuit (150 chunks) and their definitions.
void add_track_objects(Stage& s);

// The circuit's mirror image for the races whose driving side is the left
// list of each chunk (game.ini [ETAPPE] DIRECTION 1 or british 1, not both):
// there the lanes of the left lists run with the chunk order and those of
// the right lists against it, the other way round from the demo circuit.
// Everything is reflected across x = 0, so the lanes that drive with the
// chunk order lie left of it; the lane triggers swap sides and the
// side-switch marks move to the new left lists.
Stage mirror_stage(const Stage& s);

// The height of the ground of chunk i (wrapped) at lateral offset w.
float ground_height(const Stage& stage, int i, float w);

// The side vector of chunk i as the engine computes it from the neighbours
// (the last chunk takes the one of the chunk before it).
void chunk_side(const Stage& stage, int i, float& sx, float& sz);

// Loads what was written through the engine's loader and checks the rules
// the game relies on. Returns the violations found (empty: the stage is good).
std::vector<std::string> check_stage(const std::string& dir, const std::string& base,
                                     const Stage& stage);
} // namespace mkdemo
