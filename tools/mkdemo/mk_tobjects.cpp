// The demo's track objects: one or more of every type the demo can show
// (cones, posts, a fence, a speed-camera post, traffic lights, blinking
// lights, a rotating sign, a beacon, a windmill, the start gantry, bins, a
// mailbox, a barrel, a newspaper box, a trailer, hoardings, a tree with birds
// and a bush), their meshes, their animations, "anmtypes.ini", and their
// places on the demo stage with the object definitions that name them.
// Meshes carry their colours; the one texture they share is nearly white.
#include "libraries/dx3d/math3d.h"
#include "tools/mkdemo/meshfile.h"
#include "tools/mkdemo/mk_stage.h"
#include "tools/mkdemo/writers.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace mkdemo
{
namespace
{

struct Colour
{
    float r, g, b;
};

constexpr Colour k_white{1.0f, 1.0f, 1.0f}, k_red{0.9f, 0.1f, 0.1f}, k_grey{0.5f, 0.5f, 0.5f},
    k_dark{0.12f, 0.12f, 0.12f}, k_amber{1.0f, 0.65f, 0.0f}, k_green{0.1f, 0.85f, 0.2f},
    k_yellow{0.95f, 0.85f, 0.1f}, k_unlit{0.25f, 0.22f, 0.2f};

Vec3 turn_y(Vec3 p, float a)
{
    return {p.x * std::cos(a) + p.z * std::sin(a), p.y, -p.x * std::sin(a) + p.z * std::cos(a)};
}

// A box from lo to hi, turned by `a` radians about the vertical axis.
void box(MeshFile& m, Vec3 lo, Vec3 hi, Colour c, float a = 0.0f)
{
    Vec3 p[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                 {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
    for (Vec3& v : p)
        v = turn_y(v, a);
    const Vec3 centre = turn_y({(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2}, a);
    const int faces[6][4] = {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 3, 7},
                             {1, 5, 6, 2}, {3, 2, 6, 7}, {4, 5, 1, 0}};
    for (const auto& f : faces)
        m.quad(p[f[0]], p[f[1]], p[f[2]], p[f[3]], c.r, c.g, c.b, 1.0f, centre, true);
}

void post(MeshFile& m, float height, Colour c)
{
    box(m, {-0.6f, 0, -0.6f}, {0.6f, height, 0.6f}, c);
}

// A lamp on the face of a housing that looks along -z.
void lamp(MeshFile& m, float x, float y, float z, Colour c)
{
    box(m, {x - 1.2f, y - 1.2f, z - 0.6f}, {x + 1.2f, y + 1.2f, z}, c);
}

struct Mesh
{
    std::string name;
    MeshFile mesh;
};

void add(std::vector<Mesh>& out, const std::string& name, const MeshFile& m)
{
    out.push_back({name, m});
}

void simple_meshes(std::vector<Mesh>& out)
{
    MeshFile paal, flits, warn, trailer, hoard, fence, papers, bin, mail, barrel, bush;
    post(paal, 12, k_white);
    box(paal, {-0.7f, 9, -0.7f}, {0.7f, 11, 0.7f}, k_red);
    post(flits, 14, k_grey);
    box(flits, {-1.5f, 14, -2.5f}, {1.5f, 17, 2.5f}, k_dark);
    lamp(flits, 0, 15.5f, -2.5f, k_yellow);
    post(warn, 6, k_grey);
    lamp(warn, 0, 7, 0, k_amber);
    box(trailer, {-9, 2, -20}, {9, 22, 20}, {0.9f, 0.9f, 0.85f});
    box(hoard, {-20, 10, -0.5f}, {20, 30, 0.5f}, {0.9f, 0.8f, 0.6f});
    box(hoard, {-18, 0, -0.4f}, {-16, 10, 0.4f}, k_grey);
    box(hoard, {16, 0, -0.4f}, {18, 10, 0.4f}, k_grey);
    // A short segment: a wide one would never leave the ground (its radius
    // is what counts as touching it).
    for (int i = 0; i < 3; ++i)
        box(fence, {-3.0f + 2 * i, 0, -0.4f}, {-2.0f + 2 * i, 10, 0.4f}, i % 2 ? k_red : k_white);
    box(fence, {-3, 7, -0.5f}, {3, 8, 0.5f}, k_white);
    box(papers, {-3, 0, -3}, {3, 9, 3}, {0.15f, 0.3f, 0.8f});
    box(bin, {-2.5f, 0, -2.5f}, {2.5f, 8, 2.5f}, {0.1f, 0.5f, 0.2f});
    post(mail, 7, k_grey);
    box(mail, {-2.5f, 7, -2}, {2.5f, 12, 2}, {0.95f, 0.45f, 0.05f});
    box(barrel, {-3, 0, -3}, {3, 9, 3}, k_red);
    box(barrel, {-3.1f, 4, -3.1f}, {3.1f, 5.5f, 3.1f}, k_white);
    box(bush, {-6, 0, -6}, {6, 8, 6}, {0.1f, 0.4f, 0.1f});
    add(out, "PAAL.MSH", paal);
    add(out, "FLITSPL.MSH", flits);
    add(out, "WARNLAMP.MSH", warn);
    add(out, "TRAILER.MSH", trailer);
    add(out, "HOARD.MSH", hoard);
    add(out, "HEK.MSH", fence);
    add(out, "PAPERS.MSH", papers);
    add(out, "BIN.MSH", bin);
    add(out, "MAILBOX.MSH", mail);
    add(out, "BARREL.MSH", barrel);
    add(out, "BUSH.MSH", bush);
}

// The frames of the traffic light (green, amber, red), the arrow trailer
// (lit, dark), the beacon (lit, dark), the rotating sign, the windmill and
// the start gantry (dark, one, two and three reds, green).
void frame_meshes(std::vector<Mesh>& out)
{
    const char* lights[3] = {"TLGREEN.MSH", "TLAMBER.MSH", "TLRED.MSH"};
    for (int lit = 0; lit < 3; ++lit)
    {
        MeshFile m;
        post(m, 25, k_grey);
        box(m, {-2, 25, -1.5f}, {2, 37, 1.5f}, k_dark);
        const Colour on[3] = {k_green, k_amber, k_red};
        const float y[3] = {28, 31, 34};
        for (int i = 0; i < 3; ++i)
            lamp(m, 0, y[i], -1.5f, i == lit ? on[i] : k_unlit);
        add(out, lights[lit], m);
    }
    for (int lit = 0; lit < 2; ++lit)
    {
        MeshFile arrow, beacon;
        box(arrow, {-8, 0, -12}, {8, 8, 12}, k_yellow);
        box(arrow, {-10, 8, -1}, {10, 28, 1}, k_dark);
        for (int i = 0; i < 5; ++i)
            lamp(arrow, -6.0f + 3 * i, 14.0f + std::abs(2 - i) * 3.0f, -1,
                 lit == 0 ? k_amber : k_unlit);
        post(beacon, 8, k_grey);
        box(beacon, {-2, 8, -2}, {2, 11, 2}, lit == 0 ? k_amber : k_unlit);
        add(out, lit == 0 ? "ARROWON.MSH" : "ARROWOFF.MSH", arrow);
        add(out, lit == 0 ? "BEACON0.MSH" : "BEACON1.MSH", beacon);
    }
    for (int k = 0; k < 4; ++k)
    {
        MeshFile sign;
        post(sign, 20, k_grey);
        box(sign, {-8, 20, -0.5f}, {8, 30, 0.5f}, k == 0 ? k_red : k_white, k * k_math_pi / 4);
        add(out, "SIGNROT" + std::to_string(k) + ".MSH", sign);
    }
    for (int k = 0; k < 3; ++k)
    {
        MeshFile mill;
        box(mill, {-6, 0, -6}, {6, 45, 6}, {0.55f, 0.35f, 0.2f});
        const float a = k * k_math_pi / 6;
        for (int blade = 0; blade < 4; ++blade)
        {
            // Blades in the plane z = -7, turning about the hub at y 42.
            const float b = a + blade * k_math_pi / 2;
            const float cx = 12 * std::cos(b), cy = 42 + 12 * std::sin(b);
            box(mill, {cx - 2.5f, cy - 2.5f, -7.5f}, {cx + 2.5f, cy + 2.5f, -6.5f}, k_white);
        }
        add(out, "MOLEN" + std::to_string(k) + ".MSH", mill);
    }
    for (int k = 0; k < 5; ++k)
    {
        MeshFile gantry;
        for (float x : {-95.0f, 95.0f})
            box(gantry, {x - 1.5f, 0, -1.5f}, {x + 1.5f, 45, 1.5f}, k_grey);
        box(gantry, {-96, 45, -2}, {96, 52, 2}, k_dark);
        for (int i = 0; i < 3; ++i)
        {
            const Colour c = k == 4 ? k_green : i < k ? k_red : k_unlit;
            lamp(gantry, -8.0f + 8 * i, 48.5f, -2, c);
        }
        add(out, "STARTL" + std::to_string(k) + ".MSH", gantry);
    }
}

std::vector<AnimFiles> anims()
{
    auto frames = [](const std::vector<std::string>& meshes)
    {
        std::vector<AnimFrameFiles> f;
        for (const std::string& m : meshes)
            f.push_back({m, "TOBJ.PCX"});
        return f;
    };
    return {
        {"VERKLICHT", frames({"TLGREEN.MSH", "TLAMBER.MSH", "TLRED.MSH"})},
        {"PIJLWAGEN", frames({"ARROWON.MSH", "ARROWOFF.MSH"})},
        {"ZWAAILICHT", frames({"BEACON0.MSH", "BEACON1.MSH"})},
        {"DRAAIBORD", frames({"SIGNROT0.MSH", "SIGNROT1.MSH", "SIGNROT2.MSH", "SIGNROT3.MSH"})},
        {"MOLEN", frames({"MOLEN0.MSH", "MOLEN1.MSH", "MOLEN2.MSH"})},
        {"STARTLICHT",
         frames({"STARTL0.MSH", "STARTL1.MSH", "STARTL2.MSH", "STARTL3.MSH", "STARTL4.MSH"})},
    };
}

// The animated-object types: the frame sequences and their durations in ms.
// The start gantry's count-down lasts 1.8 s and ends on its green frame.
std::string anmtypes_ini()
{
    struct Type
    {
        const char* names;
        std::vector<std::pair<int, int>> frames;
    };
    const Type types[] = {
        {"DRAAIBORD", {{0, 250}, {1, 250}, {2, 250}, {3, 250}}},
        {"ZWAAILICHT", {{0, 300}, {1, 300}}},
        {"MOLEN", {{0, 150}, {1, 150}, {2, 150}}},
        {"STARTLICHT", {{0, 600}, {1, 400}, {2, 400}, {3, 400}, {4, 0}}},
    };
    std::ostringstream s;
    s << "[General]\nNrAnims=" << std::size(types) << "\n";
    for (std::size_t t = 0; t < std::size(types); ++t)
    {
        s << "\n[Type" << t << "]\nAnimNames=" << types[t].names
          << "\nNrFrames=" << types[t].frames.size() << "\n";
        for (std::size_t f = 0; f < types[t].frames.size(); ++f)
            s << "Frame" << f << "=" << types[t].frames[f].first << "," << types[t].frames[f].second
              << "\n";
    }
    return s.str();
}

// --- places on the stage ----------------------------------------------------

constexpr int k_play_sample = 1;

struct Place
{
    int chunk, type;
    const char* name;
    // Along the chunk's side vector; the road runs from -70 to 105, to 140 on
    // the four-lane stretch.
    float lateral;
    float turn; // degrees from facing along the road
};

// Beside the road beyond the rails, or on it for objects that fly up, are
// touched or stand above it. The windmill's sound comes from a play-sample
// object at its foot (the sound type is placed below).
const Place k_places[] = {
    {8, 13, "STARTLICHT", 17.5f, 0}, {12, 2, "PION", 95, 0},        {13, 2, "PION", 90, 0},
    {14, 2, "PION", 95, 0},          {16, 3, "PAAL", 98, 0},        {20, 18, "HEK", 100, 90},
    {24, 22, "KRANTEN", -62, 0},     {28, 23, "VOGELBOOM", 112, 0}, {32, 24, "STRUIK", 112, 0},
    {43, 7, "FLITSPAAL", 99, 0},     {50, 6, "KNIPPER", 128, 0},    {55, 8, "PIJLWAGEN", 135, 0},
    {60, 10, "AANHANGER", -110, 90}, {66, 14, "BORD_B", 140, 0},    {68, 16, "RECLAME", -110, 180},
    {70, 17, "RECLAME2", -110, 180}, {74, 12, "DRAAIBORD", 130, 0}, {78, 15, "MOLEN", 200, 0},
    {78, 1, "MOLENGELUID", 215, 0},  {90, 4, "VERKLICHT", 128, 0},  {90, 4, "VERKLICHT", -95, 180},
    {86, 12, "ZWAAILICHT", 128, 0},  {95, 19, "AFVALBAK", -95, 0},  {97, 20, "BRIEVENBUS", -95, 0},
    {99, 21, "TON", 130, 0},         {36, 11, "BORD_C", 140, 0},
};

// The definitions of the objects that are not animations (the animations
// are found by name first).
const ObjectDefinition k_definitions[] = {
    {"PILON.MSH", "PILON.PCX", "PION"},
    {"PAAL.MSH", "TOBJ.PCX", "PAAL"},
    {"HEK.MSH", "TOBJ.PCX", "HEK"},
    {"PAPERS.MSH", "TOBJ.PCX", "KRANTEN"},
    {"TREE.MSH", "TREE.PCX", "VOGELBOOM"},
    {"BUSH.MSH", "TOBJ.PCX", "STRUIK"},
    {"FLITSPL.MSH", "TOBJ.PCX", "FLITSPAAL"},
    {"WARNLAMP.MSH", "TOBJ.PCX", "KNIPPER"},
    {"TRAILER.MSH", "TOBJ.PCX", "AANHANGER"},

    {"HOARD.MSH", "SIGN_B.PCX", "BORD_B"},
    // Shares the texture-cache pipeline of BORD_B (types 11 and 14): the
    // second object of a filled pipeline is loaded to system memory only.
    {"HOARD.MSH", "SIGN_B.PCX", "BORD_C"},
    {"HOARD.MSH", "TOBJ.PCX", "RECLAME"},
    {"HOARD.MSH", "PILON.PCX", "RECLAME2"},
    {"BIN.MSH", "TOBJ.PCX", "AFVALBAK"},
    {"MAILBOX.MSH", "TOBJ.PCX", "BRIEVENBUS"},
    {"BARREL.MSH", "TOBJ.PCX", "TON"},
    {"BUSH.MSH", "TOBJ.PCX", "MOLENGELUID"},
};

// Degrees of the object's heading along chunk i, as the stage file gives it
// (the game turns it into table units about y, negated).
float along_road(const Stage& s, int i)
{
    const int n = static_cast<int>(s.chunks.size());
    const StageChunk& a = s.chunks[i];
    const StageChunk& b = s.chunks[(i + 1) % n];
    const float heading = std::atan2(b.z - a.z, b.x - a.x) - k_math_pi / 2;
    return -heading * 180.0f / k_math_pi;
}

// The middle of chunk i's slice at `lateral`.
void slice_point(const Stage& s, int i, float lateral, float& x, float& z)
{
    const int n = static_cast<int>(s.chunks.size());
    float sx0, sz0, sx1, sz1;
    chunk_side(s, i, sx0, sz0);
    chunk_side(s, (i + 1) % n, sx1, sz1);
    const StageChunk& a = s.chunks[i];
    const StageChunk& b = s.chunks[(i + 1) % n];
    x = (a.x + sx0 * lateral + b.x + sx1 * lateral) / 2;
    z = (a.z + sz0 * lateral + b.z + sz1 * lateral) / 2;
}
} // namespace

std::vector<AnimFiles> track_object_anims()
{
    return anims();
}

void add_track_objects(Stage& s)
{
    for (const ObjectDefinition& d : k_definitions)
        s.definitions.push_back(d);
    // The animated ones are found as animations first; their definitions
    // name the first frame, for a game without the animation.
    for (const AnimFiles& a : anims())
        s.definitions.push_back({a.frames[0].mesh, a.frames[0].texture, a.name});
    for (const Place& p : k_places)
    {
        StageObject o;
        o.chunk = p.chunk;
        o.type = p.type;
        o.name = p.name;
        slice_point(s, p.chunk, p.lateral, o.position[0], o.position[2]);
        o.rotation[1] = along_road(s, p.chunk) + p.turn;
        if (p.type == k_play_sample) o.sound_type = k_windmill_sound_type;
        s.objects.push_back(o);
    }
}

bool write_track_objects(const std::string& dir)
{
    std::vector<Mesh> meshes;
    simple_meshes(meshes);
    frame_meshes(meshes);
    for (const Mesh& m : meshes)
        if (m.name.size() > 12 || !m.mesh.write(dir + "/" + m.name))
        {
            std::fprintf(stderr, "mkdemo: cannot write mesh %s\n", m.name.c_str());
            return false;
        }
    // Nearly white, so that the meshes show their own colours.
    std::vector<std::uint8_t> texels(16 * 16);
    for (int i = 0; i < 16 * 16; ++i)
        texels[static_cast<std::size_t>(i)] = (i / 16 + i % 16) % 4 ? 15 : 13;
    if (!write_texture_files(dir, "TOBJ", 16, 16, texels)) return false;
    std::ofstream f(dir + "/anmtypes.ini", std::ios::binary);
    f << anmtypes_ini();
    if (!f)
    {
        std::fprintf(stderr, "mkdemo: cannot write anmtypes.ini\n");
        return false;
    }
    return true;
}
} // namespace mkdemo
