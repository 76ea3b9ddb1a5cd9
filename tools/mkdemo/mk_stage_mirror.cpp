// The demo circuit's mirror image. A stage file cannot serve both driving
// sides: the cars of the driving side stand on its lane list facing along
// the chunk order and follow the lanes' next links, so that list's links
// must run with the chunk order and the other list's against it. The mirror
// keeps every chunk, trigger, waypoint link and object of the demo circuit
// and reflects their positions across x = 0: the chunk frames turn over with
// it (the side vector comes from the neighbours), so the lanes that were
// right of the road now lie left of it and move to the left lists.
#include "tools/mkdemo/mk_stage.h"

#include <algorithm>
#include <utility>

namespace mkdemo
{
namespace
{
// The lane-count triggers of one side and the same counts of the other.
int other_side_trigger(int id)
{
    if (id >= 18 && id <= 21) return id + 22;
    if (id >= 40 && id <= 43) return id - 22;
    return id;
}

// A side switch starts from the left lists' inner lane: with the lists
// swapped, the marks move to the same lane of the new left lists.
void move_side_switches(Stage& s)
{
    for (const StageChunk& c : s.chunks)
        for (std::size_t lane = 0; lane < c.right.size(); ++lane)
        {
            std::int32_t& type = s.waypoints[c.right[lane]].type;
            if (!(type & k_side_switch)) continue;
            type &= ~k_side_switch;
            if (lane < c.left.size()) s.waypoints[c.left[lane]].type |= k_side_switch;
        }
}

void mirror_planes(std::vector<StagePlane>& planes)
{
    for (StagePlane& p : planes)
    {
        for (StageVertex& v : p.v)
            v.x = -v.x;
        // The reflection turns the winding over: each triangle is wound back.
        std::swap(p.index[1], p.index[2]);
        std::swap(p.index[4], p.index[5]);
    }
}
} // namespace

RoadSpan road_span(const Stage& s, int chunk)
{
    const int n = static_cast<int>(s.chunks.size());
    const StageChunk &a = s.chunks[(chunk % n + n) % n], &b = s.chunks[(chunk + 1) % n];
    const float land_left = s.mirrored ? -RoadLayout::land_right : RoadLayout::land_left;
    const float land_right = s.mirrored ? -RoadLayout::land_left : RoadLayout::land_right;
    return {std::min(a.road_left, b.road_left), std::max(a.road_right, b.road_right), land_left,
            land_right};
}

Stage mirror_stage(const Stage& in)
{
    Stage s = in;
    s.mirrored = !in.mirrored;
    for (StageChunk& c : s.chunks)
    {
        c.x = -c.x;
        for (std::int32_t& t : c.triggers)
            t = other_side_trigger(t);
        std::swap(c.left, c.right);
        const float road_left = c.road_left;
        c.road_left = -c.road_right, c.road_right = -road_left;
        for (auto* planes : {&c.road, &c.land, &c.extra, &c.rail})
            mirror_planes(*planes);
    }
    for (StageWaypoint& w : s.waypoints)
        w.x = -w.x;
    move_side_switches(s);
    // A rail's slab lies on its left: reflected, it runs the other way.
    for (StageRail& r : s.rails)
    {
        r.start[0] = -(r.start[0] + r.extent[0]);
        r.start[1] += r.extent[1], r.start[2] += r.extent[2];
        r.extent[1] = -r.extent[1], r.extent[2] = -r.extent[2];
    }
    // Headings grow clockwise seen from above: reflected, anticlockwise.
    for (StageObject& o : s.objects)
    {
        o.position[0] = -o.position[0];
        o.rotation[1] = -o.rotation[1];
        o.rotation[2] = -o.rotation[2];
    }
    return s;
}
} // namespace mkdemo
