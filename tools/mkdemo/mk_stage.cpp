// The stage files, written from their formats: little-endian int32 and IEEE
// single floats, no headers beyond the counts.
#include "tools/mkdemo/mk_stage.h"
#include "tools/mkdemo/writers.h"

#include <cstdio>
#include <cstring>

namespace mkdemo
{
namespace
{
// Collects a whole file in memory; nothing reaches the disk until save(). Building bytes by
// shifting keeps the output the same on a host of either byte order.
class LittleEndian
{
  public:
    void i32(std::int32_t v)
    {
        // Unsigned, so the shifts bring in zeros whatever the sign. The lowest byte goes first:
        // 0x01020304 is stored as 04 03 02 01, and -1 as four FF bytes.
        const auto u = static_cast<std::uint32_t>(v);
        for (int shift = 0; shift < 32; shift += 8)
            m_bytes.push_back(static_cast<unsigned char>(u >> shift));
    }
    void f32(float f)
    {
        // Copies the bit pattern, where a cast would convert the value: 1.0f becomes 0x3F800000,
        // stored as 00 00 80 3F.
        std::uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        i32(static_cast<std::int32_t>(u));
    }
    void byte(unsigned char b) { m_bytes.push_back(b); }
    // An empty list still writes its zero count, which keeps the fields after it in place.
    void ids(const std::vector<std::int32_t>& v)
    {
        i32(static_cast<std::int32_t>(v.size()));
        for (std::int32_t id : v)
            i32(id);
    }
    bool save(const std::string& path) const
    {
        // Binary mode matters: text mode on Windows would put a 0D before each 0A byte and shift
        // everything behind it.
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f)
        {
            std::fprintf(stderr, "mkdemo: cannot write %s\n", path.c_str());
            return false;
        }
        const bool ok = std::fwrite(m_bytes.data(), 1, m_bytes.size(), f) == m_bytes.size();
        // fclose stands first so that the file is closed even after a short write; it can also
        // report a failure of the last buffered bytes.
        return std::fclose(f) == 0 && ok;
    }

  private:
    std::vector<unsigned char> m_bytes;
};

// A plane takes 104 bytes, four vertices of 20 and six indices of 4, or 120 in colour mode -1,
// where each vertex grows by four.
void put_planes(LittleEndian& out, const std::vector<StagePlane>& planes, std::int32_t colour_mode)
{
    out.i32(static_cast<std::int32_t>(planes.size()));
    for (const StagePlane& p : planes)
    {
        for (const StageVertex& v : p.v)
        {
            out.f32(v.x), out.f32(v.y), out.f32(v.z), out.f32(v.tu), out.f32(v.tv);
            if (colour_mode == -1) out.byte(v.r), out.byte(v.g), out.byte(v.b), out.byte(0);
        }
        for (std::int32_t n : p.index)
            out.i32(n);
    }
}

// 24 bytes a rail. The extent is the vector from start to end, not the end point.
LittleEndian rails_file(const Stage& s)
{
    LittleEndian out;
    out.i32(static_cast<std::int32_t>(s.rails.size()));
    for (const StageRail& r : s.rails)
    {
        for (float f : r.start)
            out.f32(f);
        for (float f : r.extent)
            out.f32(f);
    }
    return out;
}

LittleEndian driver_map_file(const Stage& s)
{
    LittleEndian out;
    out.i32(static_cast<std::int32_t>(s.waypoints.size()));
    for (const StageWaypoint& w : s.waypoints)
    {
        out.i32(w.type), out.i32(w.trigger);
        out.f32(w.x), out.f32(w.y), out.f32(w.z);
        // Side B goes before side A, unlike the order in StageWaypoint; swapping them would
        // exchange the inner and outer lanes.
        out.i32(w.next), out.i32(w.side_b), out.i32(w.side_a), out.i32(w.previous);
    }
    return out;
}

LittleEndian chunk_file(const Stage& s)
{
    LittleEndian out;
    out.i32(static_cast<std::int32_t>(s.chunks.size()));
    for (const StageChunk& c : s.chunks)
    {
        out.f32(c.x), out.f32(c.y), out.f32(c.z);
        out.i32(c.triggers[0]), out.i32(c.triggers[1]);
        out.ids(c.rails);
        out.ids(c.left);
        out.ids(c.right);
    }
    return out;
}

LittleEndian plane_file(const Stage& s)
{
    LittleEndian out;
    out.i32(s.colour_mode);
    // Wider than the test in put_planes: mode -2 would get the extra word but no vertex colours.
    if (s.colour_mode < 0) out.i32(s.extra_word);
    out.i32(static_cast<std::int32_t>(s.chunks.size()));
    for (const StageChunk& c : s.chunks)
    {
        // Each kind has its own count, so an empty one still writes a zero. The chunks follow the
        // order of chunk_file, which pairs the two files by position.
        put_planes(out, c.road, s.colour_mode);
        put_planes(out, c.land, s.colour_mode);
        put_planes(out, c.extra, s.colour_mode);
        put_planes(out, c.rail, s.colour_mode);
    }
    return out;
}

// 68 bytes an object, 32 of them the name.
LittleEndian object_file(const Stage& s)
{
    LittleEndian out;
    out.i32(static_cast<std::int32_t>(s.objects.size()));
    for (const StageObject& o : s.objects)
    {
        out.i32(o.chunk), out.i32(o.type);
        for (float f : o.position)
            out.f32(f);
        for (float f : o.rotation)
            out.f32(f);
        // Zero-filled, so "cone" is followed by 28 zeros. A name of 32 characters or more fills
        // the field without a terminator; check_objects reports it.
        char name[32] = {};
        std::memcpy(name, o.name.data(), o.name.size() < 32 ? o.name.size() : 32);
        for (char ch : name)
            out.byte(static_cast<unsigned char>(ch));
        out.i32(o.sound_type);
    }
    return out;
}

bool write_definitions(const std::string& path, const Stage& s)
{
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f)
    {
        std::fprintf(stderr, "mkdemo: cannot write %s\n", path.c_str());
        return false;
    }
    // Fields 2, 3 and 5 are not read by the game.
    std::fprintf(f, "[objects]\ncount=%d\n", static_cast<int>(s.definitions.size()));
    // Keys count up from 0, as in "0=mesh,texture,0,0,name,0".
    for (std::size_t i = 0; i < s.definitions.size(); ++i)
    {
        const ObjectDefinition& d = s.definitions[i];
        std::fprintf(f, "%d=%s,%s,0,0,%s,0\n", static_cast<int>(i), d.mesh.c_str(),
                     d.texture.c_str(), d.name.c_str());
    }
    return std::fclose(f) == 0;
}
} // namespace

bool write_stage_files(const std::string& dir, const std::string& base, const Stage& stage)
{
    const std::string stem = dir + "/" + base + ".";
    // The first failure stops the chain, leaving the files already written in place. The directory
    // must exist, as fopen creates none.
    return rails_file(stage).save(stem + "cmp") && driver_map_file(stage).save(stem + "dmp") &&
           chunk_file(stage).save(stem + "pmp") && plane_file(stage).save(stem + "rmp") &&
           object_file(stage).save(stem + "omp") && write_definitions(stem + "INI", stage);
}

namespace
{
bool write_checked(const std::string& dir, const char* base, const Stage& stage)
{
    if (!write_stage_files(dir, base, stage)) return false;
    // Reads the files back from disk, so all of them must be complete by now. They stay there even
    // when problems are found.
    const std::vector<std::string> problems = check_stage(dir, base, stage);
    for (const std::string& p : problems)
        std::fprintf(stderr, "mkdemo: stage %s: %s\n", base, p.c_str());
    return problems.empty();
}
} // namespace

bool write_stage(const std::string& dir)
{
    // 150 is the count that the fixed chunk numbers in the header assume, such as the traffic
    // lights at 90.
    const Stage stage = make_demo_stage(150);
    return write_checked(dir, k_stage_base_name, stage) &&
           write_checked(dir, k_left_stage_base_name, mirror_stage(stage));
}
} // namespace mkdemo
