// The demo circuit: a rounded rectangle turned off the axes, curves of radius
// 700, with lanes, rails, triggers and a few objects beside the road. The
// chunks of a curve lie about 220 units apart and those of the straights
// about 60: a computer racer looks six waypoints ahead, and only that far
// into a curve does the curve bend enough for the racers' skill to show in
// their corner speed. The fourth straight has a hill and the last curve
// before the start is banked.
#include "tools/mkdemo/mk_objects.h"
#include "tools/mkdemo/mk_stage.h"

#include <cmath>

namespace mkdemo
{
namespace
{
constexpr double k_pi = 3.14159265358979323846;
// Half lengths of the straights and the corner radius, before the turn.
constexpr double k_half_x = 1000.0, k_half_z = 900.0, k_radius = 700.0;
constexpr double k_turn = 17.0 * k_pi / 180.0; // no lane parallel to an axis
constexpr int k_curve_chunks = 7;              // per quarter circle

struct Pt
{
    double x, z;
};

double perimeter()
{
    return 4.0 * (k_half_x + k_half_z) + 2.0 * k_pi * k_radius;
}

// The centre line at arc length s, driving anticlockwise seen from above,
// starting at the left end of the straight below the centre.
Pt centre_line(double s)
{
    const double p = perimeter();
    s = std::fmod(s, p);
    if (s < 0) s += p;
    const double straight[2] = {2 * k_half_x, 2 * k_half_z};
    const double arc = k_pi * k_radius / 2;
    // Four straight + corner pairs, each turned a quarter further.
    const Pt corner[4] = {
        {k_half_x, -k_half_z}, {k_half_x, k_half_z}, {-k_half_x, k_half_z}, {-k_half_x, -k_half_z}};
    for (int q = 0; q < 4; ++q)
    {
        const double len = straight[q % 2];
        const double a0 = -k_pi / 2 + q * k_pi / 2; // angle of the corner's start from its centre
        const Pt from = corner[(q + 3) % 4];
        if (s < len)
        {
            const double dx = std::cos(a0 + k_pi / 2), dz = std::sin(a0 + k_pi / 2);
            return {from.x + k_radius * std::cos(a0) + dx * s,
                    from.z + k_radius * std::sin(a0) + dz * s};
        }
        s -= len;
        if (s < arc)
        {
            const double a = a0 + s / k_radius;
            return {corner[q].x + k_radius * std::cos(a), corner[q].z + k_radius * std::sin(a)};
        }
        s -= arc;
    }
    return centre_line(0);
}

// The arc length of the centre line at chunk position t (chunks from the
// start of the first straight; fractions lie between chunks): each straight
// and each curve gets its share of the `chunks` chunks.
double arc_at(double t, int chunks)
{
    const double straight[2] = {2 * k_half_x, 2 * k_half_z};
    const double arc = k_pi * k_radius / 2;
    const int pair = chunks / 2 - 2 * k_curve_chunks; // a long and a short straight
    const int longer =
        static_cast<int>(std::lround(pair * straight[0] / (straight[0] + straight[1])));
    const int counts[2] = {longer, pair - longer};
    t = std::fmod(t, chunks);
    if (t < 0) t += chunks;
    double s = 0;
    for (int q = 0; q < 4; ++q)
    {
        const int m = counts[q % 2];
        if (t < m) return s + t * straight[q % 2] / m;
        t -= m, s += straight[q % 2];
        if (t < k_curve_chunks) return s + t * arc / k_curve_chunks;
        t -= k_curve_chunks, s += arc;
    }
    return s;
}

Pt turned(Pt p)
{
    return {p.x * std::cos(k_turn) - p.z * std::sin(k_turn),
            p.x * std::sin(k_turn) + p.z * std::cos(k_turn)};
}

// The point at lateral offset w on chunk i's boundary line (chunk n is chunk 0).
Pt boundary(const Stage& s, int i, float w)
{
    const int n = static_cast<int>(s.chunks.size());
    i %= n;
    float sx, sz;
    chunk_side(s, i, sx, sz);
    return {s.chunks[i].x + sx * w, s.chunks[i].z + sz * w};
}

// The banked curve: the last one before the start, its outside up by 8
// units in 100 across (4.6 degrees), reached over two chunks either side.
constexpr float k_bank = 0.08f;
float bank_share(int i, int chunks)
{
    const int pair = chunks / 2 - 2 * k_curve_chunks;
    const int first = 2 * pair + 3 * k_curve_chunks - 3, last = first + k_curve_chunks - 1;
    if (i >= first && i <= last) return 1.0f;
    if (i == first - 1 || i == last + 1) return 0.5f;
    if (i == first - 2 || i == last + 2) return 0.25f;
    return 0.0f;
}

// The hill on the fourth straight: a smooth climb and drop of 20 units
// (2 m) over 20 chunks, its crest at the middle, round enough that a racer
// at full speed goes light over it without leaving the road for long.
constexpr float k_hill_height = 20.0f;
constexpr int k_hill_chunks = 20;
float hill_height(int i, int chunks)
{
    const int from = static_cast<int>(0.76f * chunks) + 1;
    if (i <= from || i >= from + k_hill_chunks) return 0.0f;
    const double a = 2 * k_pi * (i - from) / k_hill_chunks;
    return static_cast<float>(k_hill_height / 2 * (1 - std::cos(a)));
}

void add_heights(Stage& s)
{
    const int n = static_cast<int>(s.chunks.size());
    for (int i = 0; i < n; ++i)
        s.chunks[i].y = hill_height(i, n);
    // The outside of the curve lies away from where the road bends to.
    for (int i = 0; i < n; ++i)
    {
        const float share = bank_share(i, n);
        if (share == 0.0f) continue;
        const StageChunk &p = s.chunks[(i + n - 1) % n], &c = s.chunks[i],
                         &q = s.chunks[(i + 1) % n];
        float sx, sz;
        chunk_side(s, i, sx, sz);
        const float inward = (q.x - 2 * c.x + p.x) * sx + (q.z - 2 * c.z + p.z) * sz;
        s.chunks[i].bank = (inward < 0 ? k_bank : -k_bank) * share;
    }
}

StageVertex vertex(Pt p, float y, float tu, float tv, const unsigned char rgb[3])
{
    StageVertex v;
    v.x = static_cast<float>(p.x), v.y = y, v.z = static_cast<float>(p.z);
    v.tu = tu, v.tv = tv;
    v.r = rgb[0], v.g = rgb[1], v.b = rgb[2];
    return v;
}

// The ground between lateral offsets w0 < w1 of chunk i's slice, on its
// near boundary line, and v0 < v1 on its far one; wound clockwise seen from
// above: near left, far left, far right, near right.
StagePlane ground(const Stage& s, int i, float w0, float v0, float w1, float v1,
                  const unsigned char rgb[3])
{
    StagePlane p;
    p.v[0] = vertex(boundary(s, i, w0), ground_height(s, i, w0), 0, 0, rgb);
    p.v[1] = vertex(boundary(s, i + 1, v0), ground_height(s, i + 1, v0), 0, 1, rgb);
    p.v[2] = vertex(boundary(s, i + 1, v1), ground_height(s, i + 1, v1), 1, 1, rgb);
    p.v[3] = vertex(boundary(s, i, w1), ground_height(s, i, w1), 1, 0, rgb);
    return p;
}

// The road beyond the three lanes' edge across chunk i's slice, out to w on
// its near boundary line and to v on the far one, textured with plain
// asphalt (clear of the texture's line). Across a slice where the road
// widens or narrows the strip is a triangle, and both triangles of its plane
// are that one: a triangle of no area would have no normal.
StagePlane added_strip(const Stage& s, int i, float w, float v, const unsigned char rgb[3])
{
    const float edge = RoadLayout::right_edge;
    StagePlane p = ground(s, i, edge, edge, std::fmax(w, edge), std::fmax(v, edge), rgb);
    for (StageVertex& x : p.v)
        x.tu = 0.05f + 0.35f * x.tu;
    const bool narrow_near = w <= edge, narrow_far = v <= edge;
    if (narrow_near || narrow_far)
    {
        const std::int32_t whole[3] = {0, narrow_near ? 1 : 2, narrow_near ? 2 : 3};
        for (int k = 0; k < 6; ++k)
            p.index[k] = whole[k % 3];
    }
    return p;
}

// A rail face from offset w on chunk i's boundary line to offset v on the
// next one, facing the road.
StagePlane rail_face(const Stage& s, int i, float w, float v, bool right,
                     const unsigned char rgb[3])
{
    const Pt near = boundary(s, i, w), far = boundary(s, i + 1, v);
    const float h = RoadLayout::rail_height;
    const float y0 = ground_height(s, i, w), y1 = ground_height(s, i + 1, v);
    StagePlane p;
    if (right)
    {
        p.v[0] = vertex(near, y0, 0, 1, rgb), p.v[1] = vertex(far, y1, 1, 1, rgb);
        p.v[2] = vertex(far, y1 + h, 1, 0, rgb), p.v[3] = vertex(near, y0 + h, 0, 0, rgb);
    }
    else
    {
        p.v[0] = vertex(near, y0, 0, 1, rgb), p.v[1] = vertex(near, y0 + h, 0, 0, rgb);
        p.v[2] = vertex(far, y1 + h, 1, 0, rgb), p.v[3] = vertex(far, y1, 1, 1, rgb);
    }
    return p;
}

// The rail from offset wa on chunk a's boundary line to offset wb on chunk
// b's, on the ground.
StageRail rail(const Stage& s, int a, float wa, int b, float wb)
{
    const Pt from = boundary(s, a, wa), to = boundary(s, b, wb);
    const float y0 = ground_height(s, a, wa), y1 = ground_height(s, b, wb);
    StageRail r;
    r.start[0] = static_cast<float>(from.x), r.start[2] = static_cast<float>(from.z);
    r.start[1] = y0;
    r.extent[0] = static_cast<float>(to.x - from.x),
    r.extent[2] = static_cast<float>(to.z - from.z);
    r.extent[1] = y1 - y0;
    return r;
}

// The road between its edges on the two boundary lines of each slice (it
// widens or narrows across a slice where the edges differ), the land beyond
// it and a rail along each edge, which so never steps.
void add_geometry(Stage& s)
{
    static const unsigned char road_rgb[3] = {200, 200, 200}, land_rgb[3] = {140, 190, 110},
                               rail_rgb[3] = {255, 255, 255};
    const int n = static_cast<int>(s.chunks.size());
    for (int i = 0; i < n; ++i)
    {
        StageChunk& c = s.chunks[i];
        const StageChunk& d = s.chunks[(i + 1) % n];
        // The road texture's line runs down the middle of the three lanes' road;
        // where the road is wider, the added strip is a plane of its own, so
        // that the line stays where it is.
        const float edge = RoadLayout::right_edge;
        c.road.push_back(ground(s, i, c.road_left, d.road_left, std::fmin(c.road_right, edge),
                                std::fmin(d.road_right, edge), road_rgb));
        if (c.road_right > edge || d.road_right > edge)
            c.road.push_back(added_strip(s, i, c.road_right, d.road_right, road_rgb));
        c.land.push_back(ground(s, i, RoadLayout::land_left, RoadLayout::land_left, c.road_left,
                                d.road_left, land_rgb));
        c.land.push_back(ground(s, i, c.road_right, d.road_right, RoadLayout::land_right,
                                RoadLayout::land_right, land_rgb));
        c.rail.push_back(rail_face(s, i, c.road_left, d.road_left, false, rail_rgb));
        c.rail.push_back(rail_face(s, i, c.road_right, d.road_right, true, rail_rgb));
        // The slab of a rail lies on its left: the left rail runs with the
        // traffic, the right one against it.
        s.rails.push_back(rail(s, i, c.road_left, i + 1, d.road_left));
        s.rails.push_back(rail(s, i + 1, d.road_right, i, c.road_right));
        for (int k : {i + n - 1, i, i + 1})
            c.rails.push_back(2 * (k % n)), c.rails.push_back(2 * (k % n) + 1);
    }
}

// Per chunk five waypoints: right lanes 0..2 (driving with the chunk order),
// then left lanes 0..1 (driving against it). Side A is the next lane
// outwards, side B the next lane inwards. The four-lane stretch's extra lane
// comes after them all (add_fourth_lane).
void add_lanes(Stage& s)
{
    const int n = static_cast<int>(s.chunks.size());
    constexpr int per_chunk = RoadLayout::right_lanes + RoadLayout::left_lanes;
    for (int i = 0; i < n; ++i)
    {
        const int ahead = (i + 1) % n, behind = (i + n - 1) % n;
        for (int j = 0; j < per_chunk; ++j)
        {
            const bool right = j < RoadLayout::right_lanes;
            const int lane = right ? j : j - RoadLayout::right_lanes;
            const int lanes = right ? RoadLayout::right_lanes : RoadLayout::left_lanes;
            const float offset = (lane + 0.5f) * RoadLayout::lane_width * (right ? 1.0f : -1.0f);
            const Pt p = boundary(s, i, offset);
            StageWaypoint w;
            w.x = static_cast<float>(p.x), w.z = static_cast<float>(p.z);
            w.y = ground_height(s, i, offset);
            w.next = per_chunk * (right ? ahead : behind) + j;
            w.previous = per_chunk * (right ? behind : ahead) + j;
            w.side_a = lane + 1 < lanes ? per_chunk * i + j + 1 : -1;
            w.side_b = lane > 0 ? per_chunk * i + j - 1 : -1;
            s.waypoints.push_back(w);
            (right ? s.chunks[i].right : s.chunks[i].left).push_back(per_chunk * i + j);
        }
    }
}

void add_triggers(Stage& s)
{
    const int n = static_cast<int>(s.chunks.size());
    auto set = [&](int chunk, int a, int b)
    {
        s.chunks[chunk].triggers[0] = a;
        s.chunks[chunk].triggers[1] = b;
    };
    constexpr int start_finish = 8;
    set(0, 6, 20);     // speed sign and three lanes on the right side
    set(n - 1, 6, 41); // speed sign and two lanes on the left side
    set(start_finish, 13, 14);
    set(start_finish + n / 2, 49, 15); // arms the finish; the police radio's place '1'
    set(n / 5, 5, 45);                 // speed limits along the lap, with time checks
    set(2 * n / 5, 8, 45);
    set(7 * n / 10, 4, 45);
    set(17 * n / 20, 6, 45);
    // Time checks, speed cameras (the first within reach of its post's
    // knock-down), the radio's places and the traffic light's stop line.
    set(n / 6, 48, 45);
    set(3 * n / 10, 1, 45);
    set(3 * n / 5, 10, 45);
    set(23 * n / 30, 50, 1);
    set(14 * n / 15, 51, 45);
    for (int lane : s.chunks[3 * n / 5].right)
        s.waypoints[lane].trigger = 10;
    for (int lane : s.chunks[3 * n / 5].left)
        s.waypoints[lane].trigger = 10;
    set(10, 4, 0); // a 60 km/h section up to the 80 sign
    // Fog that came with the race lifts on the lap's last stretch.
    set(9 * n / 10, 17, 0);
    // The camera hold starts at one pass of its trigger and ends at the next.
    set(2 * n / 3, 7, 0);
    set(4 * n / 5, 7, 0);
    // The radio's places '4' to '9', in order after place '0' and before
    // '1'. The radio loads the speech of a place from a chunk's first id
    // only, so each stands first in a chunk of its own.
    const int places[6] = {27, 33, 62, 66, 70, 74};
    for (int i = 0; i < 6; ++i)
        set(places[i] * n / 150, 52 + i, 0);
}

// A closed lane: its waypoints are marked as a lane not to be entered
// (type 4, which the traffic and the racers' lane pick read) and as a closed
// lane (trigger 2, which moves a racer standing on it to an open one).
void close_lane(Stage& s, int waypoint)
{
    s.waypoints[waypoint].type |= 4;
    s.waypoints[waypoint].trigger = 2;
}

// Stretches with fewer lanes; the lane triggers start and end each one in
// the driving direction of its side, where the computer drivers' backward
// search for the lane count in force finds them. On the second straight the
// outer right lane is closed: the right side has two lanes there and three
// everywhere else. Round the third curve the inner oncoming lane is closed:
// one lane from chunk 111 down to 102 (the oncoming traffic drives against
// the chunk order), between the lay-by's exit on the right at chunk 100 and
// the police car that waits on the inner oncoming lane at chunk 114. The
// traffic goes round that car on the outer lane and stays there; were the
// outer lane the closed one, the traffic would have to move in again right
// at the waiting car and pile into it.
void add_lane_sections(Stage& s)
{
    const int n = static_cast<int>(s.chunks.size());
    const int from = 38 * n / 150, to = 55 * n / 150;
    for (int k = from; k <= to; ++k)
        close_lane(s, s.chunks[k].right.back());
    s.chunks[from].triggers[1] = 19;   // two lanes on the right side
    s.chunks[to + 1].triggers[1] = 20; // three lanes again
    const int first = 111 * n / 150, last = 102 * n / 150;
    for (int k = last; k <= first; ++k)
        close_lane(s, s.chunks[k].left.front());
    s.chunks[first].triggers[1] = 40;    // one lane on the left side
    s.chunks[last - 1].triggers[1] = 41; // two lanes again
}

// The four-lane stretch after the traffic lights, on the straight between
// the lights and the lay-by: the driving side gains a fourth, outermost lane
// where the cars that leave the lights together can spread out. The road's
// edge lies one lane further out on the stretch's boundary lines and moves
// across the slices before and after it, where the lane begins from and
// ends in the outer of the three lanes. Its waypoints come after all the
// others, so that every other waypoint keeps its index.
void widen_road(Stage& s)
{
    const int n = static_cast<int>(s.chunks.size());
    for (int k = k_four_lanes_first * n / 150; k <= k_four_lanes_last * n / 150; ++k)
        s.chunks[k].road_right = RoadLayout::wide_right_edge;
}

void add_fourth_lane(Stage& s)
{
    const int n = static_cast<int>(s.chunks.size());
    const int first = k_four_lanes_first * n / 150, last = k_four_lanes_last * n / 150;
    const int base = static_cast<int>(s.waypoints.size());
    const float offset = (RoadLayout::right_lanes + 0.5f) * RoadLayout::lane_width;
    for (int k = first; k <= last; ++k)
    {
        const int id = base + k - first;
        const int inner = s.chunks[k].right.back();
        const Pt p = boundary(s, k, offset);
        StageWaypoint w;
        w.x = static_cast<float>(p.x), w.z = static_cast<float>(p.z);
        w.y = ground_height(s, k, offset);
        w.next = k < last ? id + 1 : s.chunks[(k + 1) % n].right.back();
        w.previous = k > first ? id - 1 : s.chunks[(k + n - 1) % n].right.back();
        w.side_b = inner;
        s.waypoints[inner].side_a = id;
        s.waypoints.push_back(w);
        s.chunks[k].right.push_back(id);
    }
    s.chunks[first].triggers[1] = 21;    // four lanes on the right side
    s.chunks[last + 1].triggers[1] = 20; // three lanes again
}

// Where the second lap's hunting police car begins its hunt (the end of the
// first straight, the first curve and the start of the second straight) a
// car of left-hand traffic may leave the inner lane of its side for the
// oncoming lanes, to go round what blocks it: its walker of the waypoint
// graph switches sides at a waypoint of a left list marked so (type 8) and
// goes on from the previous link of the nearest waypoint of the right lists,
// the oncoming lane beside it one chunk further along the left lane's way.
// The search for a free way ahead tries that step only when the lane ahead
// is taken and there is no lane further in, so the marks go on the inner
// lane. The mark belongs to the left lists (the mirror moves it with them);
// walkers of right-hand traffic never switch.
void add_side_switches(Stage& s)
{
    const int n = static_cast<int>(s.chunks.size());
    for (int k = 20 * n / 150; k <= 40 * n / 150; ++k)
        s.waypoints[s.chunks[k].left.front()].type |= k_side_switch;
}

// The repair place on the third straight, flat and away from the hill and
// the banked curve: a car that drives into its chunk on the outer lane of
// the driving side is repaired (waypoint type 2, which the game compares as
// a whole: no other bit may go with it); the other lanes pass it by. No
// computer driver reads the id or the type, so only the player's race is
// changed by it.
void add_repair_place(Stage& s)
{
    const int n = static_cast<int>(s.chunks.size());
    const int at = 78 * n / 150;
    s.chunks[at].triggers[0] = 2;
    s.waypoints[s.chunks[at].right.back()].type = 2;
}

void add_objects(Stage& s)
{
    const int n = static_cast<int>(s.chunks.size());
    s.definitions = {{"TREE.MSH", "TREE.PCX", "TREE"}, {"BLOCK.MSH", "BLOCK.PCX", "BLOCK"}};
    const double at[] = {0.13, 0.3, 0.47, 0.63, 0.8, 0.93};
    for (int k = 0; k < 6; ++k)
    {
        const int chunk = static_cast<int>(at[k] * n);
        const bool right = k % 2 == 0;
        const float w = right ? 190.0f : -160.0f; // on the land, beyond the rails
        const Pt a = boundary(s, chunk, w), b = boundary(s, chunk + 1, w);
        StageObject o;
        o.chunk = chunk;
        o.type = right ? 0 : 5;
        o.name = right ? "TREE" : "BLOCK";
        o.position[0] = static_cast<float>((a.x + b.x) / 2);
        o.position[2] = static_cast<float>((a.z + b.z) / 2);
        o.rotation[1] = 30.0f * k;
        s.objects.push_back(o);
    }
    add_track_objects(s);
}

// Every object stands on the ground under it: the heights of its chunk's
// two boundary lines, shared by how far along the slice it stands.
void lift_objects(Stage& s)
{
    const int n = static_cast<int>(s.chunks.size());
    for (StageObject& o : s.objects)
    {
        const StageChunk &a = s.chunks[o.chunk % n], &b = s.chunks[(o.chunk + 1) % n];
        const float dx = b.x - a.x, dz = b.z - a.z, l2 = dx * dx + dz * dz;
        float t = ((o.position[0] - a.x) * dx + (o.position[2] - a.z) * dz) / l2;
        t = std::fmin(std::fmax(t, 0.0f), 1.0f);
        float sx, sz;
        chunk_side(s, o.chunk % n, sx, sz);
        const float w = (o.position[0] - a.x) * sx + (o.position[2] - a.z) * sz;
        o.position[1] +=
            (1 - t) * ground_height(s, o.chunk, w) + t * ground_height(s, o.chunk + 1, w);
    }
}
} // namespace

float ground_height(const Stage& stage, int i, float w)
{
    const int n = static_cast<int>(stage.chunks.size());
    const StageChunk& c = stage.chunks[(i % n + n) % n];
    return c.y + c.bank * w;
}

void chunk_side(const Stage& stage, int i, float& sx, float& sz)
{
    const int n = static_cast<int>(stage.chunks.size());
    if (i == n - 1) i = n - 2;
    const StageChunk& p = stage.chunks[(i + n - 1) % n];
    const StageChunk& q = stage.chunks[(i + 1) % n];
    const float x = q.z - p.z, z = p.x - q.x;
    const float l = std::sqrt(x * x + z * z);
    sx = x / l;
    sz = z / l;
}

Stage make_demo_stage(int chunks)
{
    Stage s;
    s.colour_mode = -1;
    // Chunk 0 three chunks into the first straight: n-2 .. 1 on one straight.
    for (int i = 0; i < chunks; ++i)
    {
        const Pt p = turned(centre_line(arc_at(i + 3, chunks)));
        StageChunk c;
        c.x = static_cast<float>(p.x);
        c.z = static_cast<float>(p.z);
        s.chunks.push_back(c);
    }
    add_heights(s);
    widen_road(s);
    add_geometry(s);
    add_far_land(s);
    add_lanes(s);
    add_triggers(s);
    add_lane_sections(s);
    add_fourth_lane(s);
    add_side_switches(s);
    add_repair_place(s);
    add_objects(s);
    add_stop_lines(s);
    add_start_objects(s);
    add_police_cars(s);
    lift_objects(s);
    return s;
}
} // namespace mkdemo
