// The demo meshes, written in the mesh file format (version -1: every
// vertex with its colour). World units are tenths of a metre; a car's origin
// lies on the road under its centre, facing +z. Triangles are wound
// clockwise as seen from the side they show (the device culls the others).
#include "libraries/dx3d/math3d.h"
#include "tools/mkdemo/meshfile.h"
#include "tools/mkdemo/writers.h"

#include <cmath>
#include <cstdio>

namespace mkdemo
{
namespace
{

struct Colour
{
    float r, g, b, a;
};

constexpr Colour k_white{1.0f, 1.0f, 1.0f, 1.0f};

// A car body of box sections; each body is one colour, its windows,
// lights and wheels are separate meshes.
struct CarStyle
{
    const char* prefix; // four characters: the file names are prefix + part
    Colour body;
    float half_width, length, height;
};

// The bodies of "car_cfg.ini": the racers' CAR_0 .. CAR_7, then the
// traffic van, saloon and police car.
const CarStyle k_cars[] = {
    {"CAR0", {0.85f, 0.10f, 0.10f, 1.0f}, 9.0f, 45.0f, 13.0f},
    {"CAR1", {0.10f, 0.30f, 0.85f, 1.0f}, 9.0f, 44.0f, 13.0f},
    {"CAR2", {0.95f, 0.80f, 0.10f, 1.0f}, 9.0f, 43.0f, 12.5f},
    {"CAR3", {0.10f, 0.65f, 0.20f, 1.0f}, 9.5f, 46.0f, 13.5f},
    {"CAR4", {0.95f, 0.50f, 0.05f, 1.0f}, 9.0f, 45.0f, 13.0f},
    {"CAR5", {0.10f, 0.75f, 0.80f, 1.0f}, 9.0f, 44.0f, 12.5f},
    {"CAR6", {0.60f, 0.15f, 0.70f, 1.0f}, 9.5f, 46.0f, 13.0f},
    {"CAR7", {0.20f, 0.20f, 0.22f, 1.0f}, 9.0f, 45.0f, 13.5f},
    {"VAN0", {0.55f, 0.55f, 0.60f, 1.0f}, 10.0f, 50.0f, 20.0f},
    {"SEDN", {0.45f, 0.35f, 0.25f, 1.0f}, 9.5f, 48.0f, 14.0f},
    {"COPC", {0.95f, 0.95f, 0.95f, 1.0f}, 9.0f, 46.0f, 14.0f},
};

// The texture coordinates of a box face span the whole texture.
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

void car_body(MeshFile& m, const CarStyle& s)
{
    const float w = s.half_width, l = s.length / 2;
    // Lower body from just above the road, then the cabin set back a little.
    box(m, {-w, 2.0f, -l}, {w, s.height * 0.55f, l}, s.body);
    box(m, {-w * 0.85f, s.height * 0.55f, -l * 0.45f}, {w * 0.85f, s.height, l * 0.25f}, s.body);
}

// The windows: panes just outside the cabin's front, back and sides.
void car_windows(MeshFile& m, const CarStyle& s)
{
    const float w = s.half_width * 0.85f + 0.1f, l = s.length / 2;
    const float y0 = s.height * 0.6f, y1 = s.height * 0.95f;
    const float zf = l * 0.25f + 0.1f, zb = -l * 0.45f - 0.1f;
    const Colour glass{0.55f, 0.75f, 0.90f, 0.6f};
    const Vec3 inside{0, (y0 + y1) / 2, (zf + zb) / 2};
    const float wi = w - 1.0f;
    m.quad({-wi, y0, zf}, {wi, y0, zf}, {wi, y1, zf}, {-wi, y1, zf}, glass.r, glass.g, glass.b,
           glass.a, inside, true);
    m.quad({-wi, y0, zb}, {wi, y0, zb}, {wi, y1, zb}, {-wi, y1, zb}, glass.r, glass.g, glass.b,
           glass.a, inside, true);
    for (float x : {-w, w})
        m.quad({x, y0, zb + 1}, {x, y0, zf - 1}, {x, y1, zf - 1}, {x, y1, zb + 1}, glass.r, glass.g,
               glass.b, glass.a, inside, true);
}

// One light, centred on its own origin, facing -z: a rear light shines
// backwards as placed, a front light is turned half a turn by the car.
void car_light(MeshFile& m, Colour c)
{
    m.quad({-2.0f, -1.0f, 0.0f}, {2.0f, -1.0f, 0.0f}, {2.0f, 1.0f, 0.0f}, {-2.0f, 1.0f, 0.0f}, c.r,
           c.g, c.b, c.a, {0.0f, 0.0f, 1.0f}, true);
}

// A wheel centred on its axle (the x axis): a short cylinder.
void wheel(MeshFile& m)
{
    const int n = 12;
    const float r = 3.3f, half = 1.1f;
    const Colour tyre{0.12f, 0.12f, 0.12f, 1.0f};
    const Colour rim{0.75f, 0.75f, 0.78f, 1.0f};
    const Vec3 centre{0, 0, 0};
    for (int i = 0; i < n; ++i)
    {
        const float a0 = 2 * k_math_pi * i / n, a1 = 2 * k_math_pi * (i + 1) / n;
        const Vec3 p0{-half, r * std::cos(a0), r * std::sin(a0)};
        const Vec3 p1{-half, r * std::cos(a1), r * std::sin(a1)};
        const Vec3 q0{half, p0.y, p0.z}, q1{half, p1.y, p1.z};
        m.quad(p0, p1, q1, q0, tyre.r, tyre.g, tyre.b, tyre.a, centre, true);
        m.triangle({-half, 0, 0}, p0, p1, rim.r, rim.g, rim.b, rim.a, centre, true);
        m.triangle({half, 0, 0}, q0, q1, rim.r, rim.g, rim.b, rim.a, centre, true);
    }
}

// The sky: a dome seen from inside, radius 1000 (the game scales it by
// 10, 4, 10, which keeps it inside the far plane of 12500). The sky texture
// is laid over the dome as a whole, not once per panel: its rows run from the
// top of the dome (tv 0) down to the horizon (tv 1), so its clouds stay up in
// the sky, and its columns go round the horizon k_sky_repeats times, wrapping
// at whole numbers where the texture tiles. A texture per panel would put the
// picture's cloudless lower rows sideways into every panel, stripes round the
// horizon, with a seam at every panel edge. The colour darkens upwards vertex
// by vertex, without steps from ring to ring.
constexpr int k_sky_repeats = 4;

void sky_dome(MeshFile& m)
{
    const int around = 16, rings = 6;
    const float r = 1000.0f;
    const Vec3 centre{0, 0, 0};
    auto point = [&](int ring, int seg)
    {
        const float el = (k_math_pi / 2) * ring / rings - 0.1f;
        const float az = 2 * k_math_pi * seg / around;
        return Vec3{r * std::cos(el) * std::cos(az), r * std::sin(el),
                    r * std::cos(el) * std::sin(az)};
    };
    auto texture_and_colour = [&](MeshFile::Vertex& v, int ring, int seg)
    {
        const float t = static_cast<float>(ring) / rings;
        v.tu = static_cast<float>(k_sky_repeats * seg) / around;
        v.tv = 1.0f - t;
        v.r = 0.55f - 0.35f * t, v.g = 0.70f - 0.30f * t, v.b = 0.95f;
    };
    for (int ring = 0; ring < rings; ++ring)
        for (int seg = 0; seg < around; ++seg)
        {
            const size_t first = m.vertices.size();
            const int corners[4][2] = {
                {ring, seg}, {ring, seg + 1}, {ring + 1, seg + 1}, {ring + 1, seg}};
            m.quad(point(ring, seg), point(ring, seg + 1), point(ring + 1, seg + 1),
                   point(ring + 1, seg), 1.0f, 1.0f, 1.0f, 1.0f, centre, false);
            for (int k = 0; k < 4; ++k)
                texture_and_colour(m.vertices[first + k], corners[k][0], corners[k][1]);
        }
}

// The shadow: a quad of four vertices in the order the shadow drawer puts
// the car box's corners (max x max z, min x max z, min x min z, max x min
// z), so that it still shows upwards once reshaped.
void shadow_quad(MeshFile& m, float hx, float hz, Colour c)
{
    m.quad4({hx, 0.2f, hz}, {-hx, 0.2f, hz}, {-hx, 0.2f, -hz}, {hx, 0.2f, -hz}, c.r, c.g, c.b, c.a,
            {0.0f, 1.0f, 0.0f});
}

// A particle: a flat two-sided quad of half sizes hx, hz in the x-z plane
// (it lies flat once landed), textured from the cell (u0, v0) .. (u1, v1) of
// the effects texture.
void particle_quad(MeshFile& m, float hx, float hz, float u0, float v0, float u1, float v1)
{
    const Vec3 up{0, 1, 0}, down{0, -1, 0};
    const Vec3 p[4] = {{-hx, 0, -hz}, {-hx, 0, hz}, {hx, 0, hz}, {hx, 0, -hz}};
    const float uv[4][2] = {{u0, v1}, {u0, v0}, {u1, v0}, {u1, v1}};
    for (const Vec3& n : {up, down})
    {
        const auto base = static_cast<std::int16_t>(m.vertices.size());
        for (int i = 0; i < 4; ++i)
            m.vertices.push_back({p[i], n, uv[i][0], uv[i][1], 1.0f, 1.0f, 1.0f, 1.0f});
        // Seen from above (+y) the order 0, 1, 2 is clockwise.
        const int order[2][6] = {{0, 1, 2, 0, 2, 3}, {0, 2, 1, 0, 3, 2}};
        for (int i : order[n.y > 0 ? 0 : 1])
            m.indices.push_back(static_cast<std::int16_t>(base + i));
    }
}

// The particle meshes of the effects texture's cells (32 texels from v 0.5).
struct ParticleMesh
{
    const char* name;
    int cell;
    float hx, hz;
};
const ParticleMesh k_particles[] = {
    {"P_LEAF.MSH", 0, 1.2f, 1.2f},  {"P_BIRD0.MSH", 1, 3.0f, 3.0f}, {"P_BIRD1.MSH", 2, 3.0f, 3.0f},
    {"P_BIRD2.MSH", 3, 3.0f, 3.0f}, {"P_MAIL.MSH", 4, 1.5f, 1.5f},  {"P_TRASH.MSH", 5, 1.5f, 1.5f},
    {"P_PAPER.MSH", 6, 2.0f, 2.0f},
};

// An upright quad with exactly four vertices, facing -z (towards a camera
// behind it looking along +z).
void facing_quad(MeshFile& m, float hx, float hy, Colour c)
{
    m.quad4({-hx, -hy, 0.0f}, {-hx, hy, 0.0f}, {hx, hy, 0.0f}, {hx, -hy, 0.0f}, c.r, c.g, c.b, c.a,
            {0.0f, 0.0f, -1.0f});
}

void pylon(MeshFile& m)
{
    const Colour orange{1.0f, 0.5f, 0.0f, 1.0f};
    const Vec3 top{0, 10, 0}, inside{0, 2, 0};
    const Vec3 base[4] = {{-3, 0, -3}, {3, 0, -3}, {3, 0, 3}, {-3, 0, 3}};
    for (int i = 0; i < 4; ++i)
        m.triangle(base[i], base[(i + 1) % 4], top, orange.r, orange.g, orange.b, orange.a, inside,
                   true);
}

bool write_mesh(const std::string& dir, const char* name, const MeshFile& m)
{
    if (m.write(dir + "/" + name)) return true;
    std::fprintf(stderr, "mkdemo: cannot write mesh %s\n", name);
    return false;
}
} // namespace

bool write_meshes(const std::string& dir)
{
    for (const CarStyle& s : k_cars)
    {
        const std::string p = s.prefix;
        MeshFile body, windows, front, rear, wheels;
        car_body(body, s);
        car_windows(windows, s);
        car_light(front, {1.0f, 1.0f, 0.85f, 0.8f});
        car_light(rear, {1.0f, 0.1f, 0.1f, 0.8f});
        wheel(wheels);
        if (!write_mesh(dir, (p + "BODY.MSH").c_str(), body) ||
            !write_mesh(dir, (p + "WHEL.MSH").c_str(), wheels) ||
            !write_mesh(dir, (p + "WIND.MSH").c_str(), windows) ||
            !write_mesh(dir, (p + "FLGT.MSH").c_str(), front) ||
            !write_mesh(dir, (p + "RLGT.MSH").c_str(), rear))
            return false;
    }
    MeshFile sky, shadow, radar0, radar1, pilon, tree, block, coplight;
    sky_dome(sky);
    shadow_quad(shadow, 10.0f, 24.0f, {0.0f, 0.0f, 0.0f, 0.5f});
    for (const ParticleMesh& p : k_particles)
    {
        MeshFile particle;
        const float u0 = p.cell * 32 / 256.0f, v0 = 128 / 256.0f;
        particle_quad(particle, p.hx, p.hz, u0, v0, u0 + 31 / 256.0f, v0 + 31 / 256.0f);
        if (!write_mesh(dir, p.name, particle)) return false;
    }
    facing_quad(radar0, 1.0f, 1.0f, k_white);
    facing_quad(radar1, 1.0f, 1.0f, {1.0f, 0.2f, 0.2f, 1.0f});
    pylon(pilon);
    // The track objects of the demo stage's object definitions.
    box(tree, {-1.5f, 0, -1.5f}, {1.5f, 25, 1.5f}, {0.45f, 0.30f, 0.15f, 1.0f});
    box(tree, {-12, 25, -12}, {12, 60, 12}, {0.15f, 0.55f, 0.15f, 1.0f});
    box(block, {-5, 0, -5}, {5, 10, 5}, {0.60f, 0.60f, 0.58f, 1.0f});
    facing_quad(coplight, 2.0f, 2.0f, {0.2f, 0.3f, 1.0f, 0.7f});
    return write_mesh(dir, "SKYDOME.MSH", sky) && write_mesh(dir, "S_SHADOW.MSH", shadow) &&
           write_mesh(dir, "RADAR0.MSH", radar0) && write_mesh(dir, "RADAR1.MSH", radar1) &&
           write_mesh(dir, "PILON.MSH", pilon) && write_mesh(dir, "TREE.MSH", tree) &&
           write_mesh(dir, "BLOCK.MSH", block) && write_mesh(dir, "COPLIGHT.MSH", coplight);
}
} // namespace mkdemo
