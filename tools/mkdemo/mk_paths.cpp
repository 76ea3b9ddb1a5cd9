// The demo stage's scripted paths "etappe0.pth" (little-endian: int32 -1,
// int32 count, per path six int32 and 16-byte points) and the movers' meshes
// and animations: the fly-by before the start, a helicopter over the start,
// a train beside the first straight, an aeroplane crossing the circuit, a
// rolling ball, a police car that comes in from the land, a traffic car on
// the land beside the road, one that joins the road from the side, and a
// path of type 0, which the game loads and never starts.
// Points are placed from the demo circuit's chunks: along a chunk's side
// vector (positive: right of the driving direction) and above its centre.
#include "tools/mkdemo/meshfile.h"
#include "tools/mkdemo/mk_stage.h"
#include "tools/mkdemo/mkdemo.h"
#include "tools/mkdemo/writers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace mkdemo
{
namespace
{
constexpr int k_chunks = 150;
constexpr int k_max_points = 49;
constexpr int k_max_paths = 20;
constexpr const char* k_texture = "TOBJ.PCX"; // the track objects' nearly white texture

enum PathType
{
    k_inert = 0,
    k_flyby = 1,
    k_cop_route = 2,
    k_object = 3,
    k_train = 4,
    k_heli = 5,
    k_traffic_route = 6,
    k_plane = 7,
    k_cop_hunt = 8,
    k_crossing_car = 9,
    k_join_car = 10,
    k_detour_once = 11,
    k_detour = 12,
};

struct Path
{
    int activation = 0, end = 0, type = 0, lap = 0, time_ms = 0;
    std::vector<Vec3> points;
};

// A point beside chunk `chunk` at `lateral` and `height` above its centre.
Vec3 at(const Stage& s, int chunk, float lateral, float height)
{
    chunk = (chunk % k_chunks + k_chunks) % k_chunks;
    float sx, sz;
    chunk_side(s, chunk, sx, sz);
    const StageChunk& c = s.chunks[chunk];
    return {c.x + sx * lateral, ground_height(s, chunk, lateral) + height, c.z + sz * lateral};
}

// The player's grid chunk: the player starts behind the six racers, whose
// first stands on the chunk before the start line (trigger 13).
int grid_chunk(const Stage& s)
{
    constexpr int racers = 6;
    for (int i = 0; i < k_chunks; ++i)
        if (s.chunks[i].triggers[0] == 13 || s.chunks[i].triggers[1] == 13)
            return (i - 1 - racers + 2 * k_chunks) % k_chunks;
    return 0;
}

Path flyby(const Stage& s, int grid)
{
    // From high above the straight ahead round the grid to behind the car.
    Path p{0, 0, k_flyby, 0, 3000, {}};
    p.points = {at(s, grid + 16, 160, 220), at(s, grid + 10, -140, 120), at(s, grid + 5, -110, 60),
                at(s, grid + 1, 40, 40)};
    return p;
}

Path helicopter(const Stage& s, int grid)
{
    // In sight of the fly-by over the grid, then away across the circuit.
    Path p{grid, grid + 45, k_heli, 0, 30000, {}};
    p.points = {at(s, grid + 9, 100, 120),   at(s, grid + 6, 20, 90),
                at(s, grid + 3, -80, 110),   at(s, grid - 3, -260, 200),
                at(s, grid - 10, -180, 260), at(s, grid - 16, 200, 300)};
    return p;
}

Path train(const Stage& s, int grid)
{
    // Beside the first straight, on the land right of the road.
    Path p{grid, grid + 40, k_train, 0, 25000, {}};
    for (int c = grid - 4; c <= grid + 17; c += 3)
        p.points.push_back(at(s, c, 200, 0));
    return p;
}

Path aeroplane(const Stage& s)
{
    // High across the circuit from the outside to the far side.
    Path p{30, 75, k_plane, 0, 14000, {}};
    p.points = {at(s, 40, 1400, 500), at(s, 40, 0, 420), at(s, 115, 0, 420),
                at(s, 115, -1400, 500)};
    return p;
}

Path ball(const Stage& s)
{
    // Rolls from the land on the left over the road to the right.
    Path p{124, 140, k_object, 0, 6000, {}};
    p.points = {at(s, 132, -220, 8), at(s, 132, -60, 8), at(s, 132, 60, 8), at(s, 132, 220, 8)};
    return p;
}

Path police_route(const Stage& s)
{
    // From the land on the right into the outer lane, then along the road.
    Path p{96, 0, k_cop_route, 2, 8000, {}};
    p.points = {at(s, 100, 240, 0), at(s, 103, 170, 0), at(s, 106, 88, 0), at(s, 110, 88, 0),
                at(s, 114, 88, 0)};
    return p;
}

Path police_hunt(const Stage& s)
{
    // In the second lap, just past the start: from the land on the right into
    // the inner lane ahead of the player, who passes it; from its last
    // point it hunts the player over the lanes to the end of the race.
    Path p{12, 0, k_cop_hunt, 2, 6000, {}};
    p.points = {at(s, 18, 240, 0), at(s, 20, 170, 0), at(s, 22, 88, 0), at(s, 25, 17.5f, 0),
                at(s, 27, 17.5f, 0)};
    return p;
}

Path land_traffic(const Stage& s)
{
    // A car on a track across the land left of the road, again and again.
    Path p{110, 0, k_traffic_route, 0, 7000, {}};
    for (int c = 112; c <= 136; c += 4)
        p.points.push_back(at(s, c, -190, 0));
    return p;
}

Path joining_car(const Stage& s)
{
    // Comes in from the land on the right and joins the traffic.
    Path p{56, 0, k_join_car, 0, 6000, {}};
    p.points = {at(s, 62, 240, 0), at(s, 64, 160, 0), at(s, 66, 88, 0), at(s, 69, 88, 0)};
    return p;
}

Path crossing_car(const Stage& s)
{
    // Waits on the land right of the road just past the traffic lights and
    // crosses to the land on the left while the road traffic stands at red
    // (once, in the second lap, as the player comes up to the lights).
    // The right-hand traffic stops in the lights' chunk, the oncoming
    // traffic one chunk on: the car crosses between the two.
    const int lights = k_traffic_light_chunk * k_chunks / 150;
    Path p{lights - 5, 0, k_crossing_car, 2, 6000, {}};
    for (float lateral : {230.0f, 150.0f, 70.0f, -10.0f, -90.0f, -190.0f})
    {
        const Vec3 a = at(s, lights, lateral, 0), b = at(s, lights + 1, lateral, 0);
        p.points.push_back({(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2});
    }
    return p;
}

// A detour is taken by the traffic of the lane list (side) whose waypoints in
// its activation chunk lie nearest its first point.
Path lay_by(const Stage& s)
{
    // From the driving side into a lay-by on the right, short of the police
    // car's way in from the land further on; one car at a time, with even
    // odds, from whichever of the three lanes it drives. The car enters the
    // activation chunk on its near boundary, where that chunk's waypoints
    // lie: a first point there, on another lane, is beside the car, and
    // steering for it the car circles back into the traffic behind. So the
    // first point lies one chunk on, on the middle lane, within one lane
    // width of every lane, as the side road's first point lies one chunk
    // ahead of its cars.
    Path p{100, 0, k_detour_once, 0, 4000, {}};
    p.points = {at(s, 101, 52.5f, 0), at(s, 102, 100, 0), at(s, 103, 128, 0)};
    return p;
}

Path side_road(const Stage& s)
{
    // The oncoming traffic drives against the chunk order: from the outer
    // oncoming lane off to the left, short of the land traffic's track;
    // every car that comes along in that lane list takes it.
    Path p{122, 0, k_detour, 0, 4000, {}};
    p.points = {at(s, 122, -52.5f, 0), at(s, 121, -85, 0), at(s, 120, -115, 0),
                at(s, 119, -140, 0)};
    return p;
}

Path inert(const Stage& s)
{
    // Type 0 has nothing to start or move: passing its chunk changes nothing.
    Path p{20, 0, k_inert, 0, 1000, {}};
    p.points = {at(s, 20, 200, 0), at(s, 24, 200, 0)};
    return p;
}

std::vector<Path> demo_paths(const Stage& s)
{
    const int grid = grid_chunk(s);
    // The hunt comes last: its car is made after every other mover's, which
    // keep the places they had before it.
    return {flyby(s, grid),  helicopter(s, grid), train(s, grid),  aeroplane(s),
            ball(s),         police_route(s),     land_traffic(s), joining_car(s),
            crossing_car(s), lay_by(s),           side_road(s),    inert(s),
            police_hunt(s)};
}

// --- the file -------------------------------------------------------------

void le32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void i32(std::string& out, std::int32_t v)
{
    le32(out, static_cast<std::uint32_t>(v));
}
void f32(std::string& out, float f)
{
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    le32(out, u);
}

std::string path_file(const std::vector<Path>& paths)
{
    std::string out;
    i32(out, -1);
    i32(out, static_cast<std::int32_t>(paths.size()));
    for (const Path& p : paths)
    {
        for (int v : {p.activation, p.end, p.type, p.lap, p.time_ms})
            i32(out, v);
        i32(out, static_cast<std::int32_t>(p.points.size()));
        for (const Vec3& q : p.points)
        {
            i32(out, 0);
            f32(out, q.x), f32(out, q.y), f32(out, q.z);
        }
    }
    return out;
}

// --- checks ---------------------------------------------------------------

// The distance in x-z from the point to the nearest chunk centre.
float road_distance(const Stage& s, const Vec3& p)
{
    float best = 1e30f;
    for (const StageChunk& c : s.chunks)
        best = std::min(best, std::hypot(p.x - c.x, p.z - c.z));
    return best;
}

// The distance in x-z from the point to the nearest waypoint of the chunk's
// right (side 1) or left (side 0) lane list.
float lane_distance(const Stage& s, int chunk, const Vec3& p, int side)
{
    const StageChunk& c = s.chunks[(chunk % k_chunks + k_chunks) % k_chunks];
    float best = 1e30f;
    for (std::int32_t w : side ? c.right : c.left)
        best = std::min(best, std::hypot(p.x - s.waypoints[w].x, p.z - s.waypoints[w].z));
    return best;
}

// How near p lies to a waypoint of the given side where that side's traffic
// leaves chunk `chunk`. A car is handed a detour as it enters the chunk, on
// the line of the chunk's waypoints when the side drives with the chunk
// order (it leaves on the next chunk's), on the line of the next chunk's
// when it drives against it (it leaves on the chunk's own): a first point
// on the entry line lies beside a car on another lane, which then circles
// back into the traffic behind it instead of reaching the point.
float exit_lane_distance(const Stage& s, int chunk, const Vec3& p, int side)
{
    const int c = (chunk % k_chunks + k_chunks) % k_chunks;
    const StageChunk& here = s.chunks[c];
    const std::vector<std::int32_t>& ahead =
        side ? s.chunks[(c + 1) % k_chunks].right : s.chunks[(c + 1) % k_chunks].left;
    float best = 1e30f;
    for (std::int32_t w : side ? here.right : here.left)
    {
        const std::int32_t next = s.waypoints[w].next;
        const bool with_order = std::find(ahead.begin(), ahead.end(), next) != ahead.end();
        const StageWaypoint& e = s.waypoints[with_order ? next : w];
        best = std::min(best, std::hypot(p.x - e.x, p.z - e.z));
    }
    return best;
}

// The rules the path runtime relies on, and what the demo means to show.
std::vector<std::string> check_paths(const Stage& s, const std::vector<Path>& paths)
{
    std::vector<std::string> problems;
    auto fail = [&](std::size_t i, const std::string& what)
    { problems.push_back("path " + std::to_string(i) + ": " + what); };
    if (paths.size() > static_cast<std::size_t>(k_max_paths)) problems.push_back("too many paths");
    bool has_flyby = false;
    for (std::size_t i = 0; i < paths.size(); ++i)
    {
        const Path& p = paths[i];
        if (p.points.size() < 2 || p.points.size() > static_cast<std::size_t>(k_max_points))
            fail(i, "needs 2 to 49 points");
        if (p.time_ms <= 0) fail(i, "needs a time");
        if (p.type < 0 || p.type > 12) fail(i, "unknown type");
        for (int chunk : {p.activation, p.end})
            if (chunk < 0 || chunk >= k_chunks) fail(i, "chunk outside the stage");
        if (p.end != 0 && p.end == p.activation) fail(i, "ends where it starts");
        has_flyby = has_flyby || p.type == k_flyby;
        // The fly-by is started by the race start, never by a chunk; every
        // other type but 0 by its chunk; type 0 has nothing to start.
        if (p.type == k_flyby && p.activation != 0) fail(i, "a fly-by with an activation chunk");
        if (p.type != k_flyby && p.type != k_inert && p.activation == 0) fail(i, "never starts");
        // Movers on the ground stay on the land; the train keeps clear of
        // the road and its rails.
        for (const Vec3& q : p.points)
        {
            const float d = road_distance(s, q);
            if (p.type == k_train &&
                (d < RoadLayout::right_edge + 60 || d > RoadLayout::land_right))
                fail(i, "the train leaves the land beside the road");
            const bool on_ground = p.type == k_cop_route || p.type == k_cop_hunt ||
                                   p.type == k_traffic_route || p.type == k_join_car ||
                                   p.type == k_crossing_car || p.type == k_detour_once ||
                                   p.type == k_detour;
            if (on_ground && d > RoadLayout::land_right) fail(i, "a car off the land");
        }
        if (p.type == k_crossing_car && !p.points.empty() &&
            (road_distance(s, p.points.front()) < RoadLayout::right_edge + 20 ||
             road_distance(s, p.points.back()) < -RoadLayout::left_edge + 20))
            fail(i, "a crossing car that waits or ends on the road");
        // The hunt begins where the path ends: its walker starts from the
        // lane nearest the car.
        if (p.type == k_cop_hunt && !p.points.empty() &&
            road_distance(s, p.points.back()) > RoadLayout::right_edge)
            fail(i, "a police hunt that ends off the road");
        if ((p.type == k_detour_once || p.type == k_detour) && !p.points.empty())
        {
            // The traffic driver hands a car the detour of its lane list's side.
            const int side = s.mirrored ? 0 : 1;
            const int want = p.type == k_detour_once ? side : 1 - side;
            const Vec3& first = p.points.front();
            if (exit_lane_distance(s, p.activation, first, want) > RoadLayout::lane_width / 4 ||
                lane_distance(s, p.activation, first, want) >=
                    lane_distance(s, p.activation, first, 1 - want))
                fail(i, p.type == k_detour_once
                            ? "a lay-by that does not leave from a driving lane"
                            : "a side road that does not leave from an oncoming lane");
        }
    }
    if (!has_flyby) problems.push_back("no fly-by before the start");
    return problems;
}

// --- meshes ---------------------------------------------------------------

struct Colour
{
    float r, g, b;
};

void box(MeshFile& m, Vec3 lo, Vec3 hi, Colour c)
{
    const Vec3 p[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z},
                       {lo.x, hi.y, lo.z}, {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z},
                       {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
    const Vec3 centre = {(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
    const int faces[6][4] = {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 3, 7},
                             {1, 5, 6, 2}, {3, 2, 6, 7}, {4, 5, 1, 0}};
    for (const auto& f : faces)
        m.quad(p[f[0]], p[f[1]], p[f[2]], p[f[3]], c.r, c.g, c.b, 1.0f, centre, true);
}

struct NamedMesh
{
    const char* name;
    MeshFile mesh;
};

// Every mover's nose is its local +z.
std::vector<NamedMesh> meshes()
{
    const Colour white{0.95f, 0.95f, 0.95f}, blue{0.15f, 0.3f, 0.85f}, red{0.85f, 0.1f, 0.1f},
        dark{0.15f, 0.15f, 0.15f}, yellow{0.95f, 0.8f, 0.1f}, green{0.1f, 0.55f, 0.25f},
        orange{1.0f, 0.5f, 0.05f};
    MeshFile plane, heli, rotor, tail, train, ball;
    box(plane, {-14, -14, -160}, {14, 14, 170}, white);
    box(plane, {-170, -3, -20}, {170, 3, 40}, blue);
    box(plane, {-60, -2, -160}, {60, 2, -125}, blue);
    box(plane, {-3, 0, -165}, {3, 60, -125}, red);
    box(heli, {-14, -16, -22}, {14, 16, 40}, red);
    box(heli, {-10, -4, 30}, {10, 12, 44}, {0.5f, 0.7f, 0.9f});
    box(heli, {-3, 0, -80}, {3, 8, -22}, red);
    box(heli, {-16, -24, -20}, {-13, -21, 34}, dark);
    box(heli, {13, -24, -20}, {16, -21, 34}, dark);
    box(heli, {-2, 16, -2}, {2, 20, 2}, dark);
    box(rotor, {-75, 20, -3}, {75, 21.5f, 3}, dark);
    box(rotor, {-3, 20, -75}, {3, 21.5f, 75}, dark);
    box(tail, {3, -13, -1.5f}, {4, 13, 1.5f}, dark);
    box(tail, {3, -1.5f, -13}, {4, 1.5f, 13}, dark);
    // A locomotive and two wagons on one chassis.
    box(train, {-14, 0, 60}, {14, 38, 160}, yellow);
    box(train, {-12, 38, 110}, {12, 44, 150}, dark);
    box(train, {-14, 0, -50}, {14, 32, 55}, green);
    box(train, {-14, 0, -160}, {14, 32, -55}, green);
    box(train, {-15, -2, -162}, {15, 4, 162}, dark);
    box(ball, {-8, -8, -8}, {8, 8, 8}, orange);
    box(ball, {-8.5f, -2, -8.5f}, {8.5f, 2, 8.5f}, white);
    return {{"PTHPLANE.MSH", plane}, {"PTHHELI.MSH", heli},   {"PTHROTOR.MSH", rotor},
            {"PTHTAIL.MSH", tail},   {"PTHTRAIN.MSH", train}, {"PTHBALL.MSH", ball}};
}
} // namespace

std::vector<AnimFiles> path_anims()
{
    return {
        {"a_VLIEGT", {{"PTHPLANE.MSH", k_texture}}},
        {"C_HELI", {{"PTHHELI.MSH", k_texture}}},
        {"C_LBLADE", {{"PTHROTOR.MSH", k_texture}}},
        {"C_SBLADE", {{"PTHTAIL.MSH", k_texture}}},
        {"C_TREIN", {{"PTHTRAIN.MSH", k_texture}}},
        {"e00_rond", {{"PTHBALL.MSH", k_texture}}},
        // The route police car: the police model's body and lights.
        {"MPOLIZEI",
         {{"COPCBODY.MSH", "COPC.PCX"},
          {"COPCWHEL.MSH", "WHEEL.PCX"},
          {"COPCWIND.MSH", "GLASS.PCX"},
          {"COPCFLGT.MSH", "FLIGHT.PCX"},
          {"COPCRLGT.MSH", "RLIGHT.PCX"}}},
    };
}

bool write_paths(const std::string& dir)
{
    const Stage stage = make_demo_stage(k_chunks);
    const std::vector<Path> paths = demo_paths(stage);
    // The mirrored track's movers take the mirrored places.
    const Stage left = mirror_stage(stage);
    std::vector<Path> left_paths = paths;
    for (Path& p : left_paths)
        for (Vec3& q : p.points)
            q.x = -q.x;
    bool good = true;
    auto checked = [&](const char* file, const Stage& s, const std::vector<Path>& ps)
    {
        const std::vector<std::string> problems = check_paths(s, ps);
        for (const std::string& p : problems)
            std::fprintf(stderr, "mkdemo: %s: %s\n", file, p.c_str());
        good = good && problems.empty();
    };
    checked("etappe0.pth", stage, paths);
    checked("etappe1.pth", left, left_paths);
    if (!good) return false;
    for (const NamedMesh& m : meshes())
        if (!m.mesh.write(dir + "/" + m.name))
        {
            std::fprintf(stderr, "mkdemo: cannot write mesh %s\n", m.name);
            return false;
        }
    return write_file(dir, "etappe0.pth", path_file(paths)) &&
           write_file(dir, "etappe1.pth", path_file(left_paths));
}
} // namespace mkdemo
