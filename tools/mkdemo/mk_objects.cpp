// The demo stage's track objects beside the start (a start gantry over the
// road, two signs that share one cached texture surface, blocks), their
// meshes, and one damage model per car body mesh.
//
// A damage file "BODY.DMG" beside "BODY.MSH" (little-endian): int32 levels,
// then per level and per body region 0..7 an int32 change count and that many
// records {int32 vertex, float dx, dy, dz}. Regions, as the collision damage
// maps contact points: 0 front, 1 front +x, 2 +x side, 3 rear +x, 4 rear,
// 5 rear -x, 6 -x side, 7 front -x.
#include "tools/mkdemo/meshfile.h"
#include "tools/mkdemo/mk_objects.h"
#include "tools/mkdemo/mkdemo.h"
#include "tools/mkdemo/writers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace mkdemo
{
namespace
{
constexpr int k_damage_levels = 3;
constexpr float k_dent = 5.0f; // units a region gives at the heaviest level

struct Colour
{
    float r, g, b, a;
};

void box(MeshFile& m, Vec3 lo, Vec3 hi, Colour c)
{
    const Vec3 centre{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
    const Vec3 p[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z},
                       {lo.x, hi.y, lo.z}, {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z},
                       {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
    const int faces[6][4] = {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 3, 7},
                             {1, 5, 6, 2}, {3, 2, 6, 7}, {4, 5, 1, 0}};
    for (const auto& f : faces)
        m.quad(p[f[0]], p[f[1]], p[f[2]], p[f[3]], c.r, c.g, c.b, c.a, centre, true);
}

// A board facing both ways along z, its texture on each face.
void board(MeshFile& m, float x0, float x1, float y0, float y1, float z)
{
    const Vec3 a{x0, y0, z}, b{x0, y1, z}, c{x1, y1, z}, d{x1, y0, z};
    m.quad4(a, b, c, d, 1, 1, 1, 1, {0, 0, z - 1});
    m.quad4(d, c, b, a, 1, 1, 1, 1, {0, 0, z + 1});
}

// Posts at x = 0 and x = span, a beam over the road with its banner.
MeshFile gantry(float span)
{
    MeshFile m;
    const Colour steel{0.75f, 0.75f, 0.78f, 1.0f};
    box(m, {-2, 0, -2}, {2, 70, 2}, steel);
    box(m, {span - 2, 0, -2}, {span + 2, 70, 2}, steel);
    box(m, {-2, 70, -2}, {span + 2, 74, 2}, steel);
    board(m, 10, span - 10, 52, 70, -2.2f);
    return m;
}

MeshFile sign()
{
    MeshFile m;
    box(m, {-1, 0, -1}, {1, 20, 1}, {0.4f, 0.4f, 0.42f, 1.0f});
    board(m, -8, 8, 20, 36, -1.2f);
    return m;
}

struct t_point
{
    float x, z;
};

t_point lateral_point(const Stage& s, int chunk, float w)
{
    float sx = 0, sz = 0;
    chunk_side(s, chunk, sx, sz);
    const StageChunk& c = s.chunks[static_cast<std::size_t>(chunk)];
    return {c.x + w * sx, c.z + w * sz};
}

void place(Stage& s, int chunk, int type, const char* name, float w, float rot_y)
{
    // Half-way to the next chunk, well inside its own chunk.
    const t_point a = lateral_point(s, chunk, w), b = lateral_point(s, chunk + 1, w);
    const t_point p{(a.x + b.x) / 2, (a.z + b.z) / 2};
    StageObject o;
    o.chunk = chunk;
    o.type = type;
    o.name = name;
    o.position[0] = p.x;
    o.position[2] = p.z;
    o.rotation[1] = rot_y;
    s.objects.push_back(o);
}

// The mesh file's vertex positions (version -1 records of 49 bytes).
std::vector<Vec3> read_positions(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
    auto u32 = [&](std::size_t at)
    {
        return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
               static_cast<std::uint32_t>(b[at + 2]) << 16 |
               static_cast<std::uint32_t>(b[at + 3]) << 24;
    };
    auto f32 = [&](std::size_t at)
    {
        const std::uint32_t u = u32(at);
        float f;
        std::memcpy(&f, &u, 4);
        return f;
    };
    std::vector<Vec3> out;
    if (b.size() < 12 || u32(0) != 0xFFFFFFFFu) return out;
    const std::size_t n = u32(4);
    if (b.size() < 12 + n * 49) return out;
    for (std::size_t i = 0; i < n; ++i)
        out.push_back({f32(12 + i * 49), f32(16 + i * 49), f32(20 + i * 49)});
    return out;
}

// The zones of a point against 0.6 of the half extents: -1, 0 or 1.
int zone(float v, float lo, float hi)
{
    if (v < 0.6f * lo) return -1;
    if (v > 0.6f * hi) return 1;
    return 0;
}

// Region r takes the vertices of its side or corner; a middle region takes
// the whole front, rear or side, so every region moves something.
bool in_region(int region, int wx, int hz)
{
    switch (region)
    {
    case 0:
        return hz == 1;
    case 1:
        return hz == 1 && wx == 1;
    case 2:
        return wx == 1;
    case 3:
        return hz == -1 && wx == 1;
    case 4:
        return hz == -1;
    case 5:
        return hz == -1 && wx == -1;
    case 6:
        return wx == -1;
    default:
        return hz == 1 && wx == -1;
    }
}

void put32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void put_float(std::string& out, float f)
{
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    put32(out, u);
}

// Dents push the region's vertices towards the car's centre and a little down.
std::string damage_model(const std::vector<Vec3>& v)
{
    float x0 = 0, x1 = 0, z0 = 0, z1 = 0, ymax = 0;
    for (const Vec3& p : v)
    {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        z0 = std::min(z0, p.z), z1 = std::max(z1, p.z);
        ymax = std::max(ymax, p.y);
    }
    std::string out;
    put32(out, k_damage_levels);
    for (int level = 0; level < k_damage_levels; ++level)
        for (int region = 0; region < 8; ++region)
        {
            const float depth = k_dent * static_cast<float>(level + 1) / k_damage_levels;
            std::string changes;
            std::uint32_t count = 0;
            for (std::size_t i = 0; i < v.size(); ++i)
            {
                const int wx = zone(v[i].x, x0, x1), hz = zone(v[i].z, z0, z1);
                if (!in_region(region, wx, hz)) continue;
                const bool sideways = region == 2 || region == 6;
                const bool lengthways = region == 0 || region == 4;
                const float dx = lengthways ? 0.0f : -static_cast<float>(wx) * depth * 0.5f;
                const float dz = sideways ? 0.0f : -static_cast<float>(hz) * depth;
                const float dy = v[i].y > ymax * 0.5f ? -depth * 0.3f : 0.0f;
                put32(changes, static_cast<std::uint32_t>(i));
                put_float(changes, dx);
                put_float(changes, dy);
                put_float(changes, dz);
                ++count;
            }
            put32(out, count);
            out += changes;
        }
    return out;
}
} // namespace

void add_start_objects(Stage& s)
{
    constexpr float k_left = RoadLayout::left_edge - 40, k_right = RoadLayout::right_edge + 40;
    s.definitions.push_back({"GANTRY.MSH", "GANTRY.PCX", "GANTRY"});
    s.definitions.push_back({"SIGN.MSH", "SIGN_A.PCX", "SIGN_A"});
    s.definitions.push_back({"SIGN.MSH", "SIGN_B.PCX", "SIGN_B"});
    // The start line lies at chunk 8; the objects stand in the first
    // stretch ahead of it, some 50 to 140 m on (a chunk of the straights is
    // about 6 m long). The gantry's local x runs along the chunk's side
    // vector, across the road.
    constexpr int k_gantry = 16;
    float sx = 0, sz = 0;
    chunk_side(s, k_gantry, sx, sz);
    const float heading = std::atan2(sz, sx) * 57.29578f;
    place(s, k_gantry, 0, "GANTRY", k_left, -heading);
    // Two signs of type 11: they share texture-cache pipeline 0.
    place(s, 20, 11, "SIGN_A", k_right, -heading);
    place(s, 24, 11, "SIGN_B", k_left, -heading);
    place(s, 31, 11, "SIGN_A", k_right, -heading);
    place(s, 21, 5, "BLOCK", k_left - 20, 0);
    place(s, 28, 5, "BLOCK", k_right + 20, 0);
}

bool write_object_art(const std::string& dir)
{
    const float span = (RoadLayout::right_edge + 40) - (RoadLayout::left_edge - 40);
    if (!gantry(span).write(dir + "/GANTRY.MSH") || !sign().write(dir + "/SIGN.MSH"))
    {
        std::fprintf(stderr, "mkdemo: cannot write the track object meshes\n");
        return false;
    }
    // One damage model beside every car body mesh.
    std::vector<std::string> bodies;
    for (const auto& e : std::filesystem::directory_iterator(dir))
    {
        const std::string n = e.path().filename().string();
        if (n.size() > 8 && n.compare(n.size() - 8, 8, "BODY.MSH") == 0) bodies.push_back(n);
    }
    std::sort(bodies.begin(), bodies.end());
    for (const std::string& n : bodies)
    {
        const std::vector<Vec3> v = read_positions(dir + "/" + n);
        if (v.empty())
        {
            std::fprintf(stderr, "mkdemo: cannot read the body mesh %s\n", n.c_str());
            return false;
        }
        if (!write_file(dir, n.substr(0, n.size() - 3) + "DMG", damage_model(v))) return false;
    }
    return true;
}
} // namespace mkdemo
