/*
 * Builds stages in memory, writes them with the demo tool's writer and loads them through the
 * engine, comparing what arrives with what went in. A small synthetic loop checks fields, byte
 * layout, load order and the refusal of broken files; the generated demo circuit and its mirror
 * image are then checked for the features the game expects. The engine's globals g_road, g_rails,
 * g_driver_map and g_chunks hold the result of the latest load, so a test has to load, directly or
 * through check_stage, before it reads them. For direct loads prepare_engine comes first, as
 * textures and callbacks must be in place.
 */
#include "tests/common/log_order.h"
#include "tests/common/stale_dirs.h"
#include "engine/rd_chunk.h"
#include "engine/rd_drmap.h"
#include "engine/rd_main.h"
#include "engine/rd_rail.h"
#include "engine/rceng_main.h"
#include "game/gfx_progress.h"
#include "libraries/dx3d/math3d.h"
#include "libraries/dx3d/text.h"
#include "libraries/dxdraw/msg.h"
#include "tools/mkdemo/mk_stage.h"
#include "tools/mkdemo/writers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <algorithm>
#include <set>
#include <bit>
#include <fstream>
#include <iterator>
#include <utility>
#include <functional>
#include <string>
#include <unistd.h>

using namespace mkdemo;

namespace
{
// Returns an empty folder even when the same name is asked for again within one process, as the
// case loops do: old contents are deleted before the folder is made.
std::string fresh_dir(const std::string& name)
{
    // One folder per test process: ctest runs the tests of this file in parallel.
    remove_stale_test_dirs("rara_stage_");
    const std::string dir =
        testing::TempDir() + "rara_stage_" + std::to_string(getpid()) + "_" + name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// Makes a level 10 by 10 square at height y with its near left corner at x, z. Chunk and k flow
// into the colours and texture coordinates so that planes can be told apart: chunk 6 with k = 7
// gets red 67. The winding decides whether the normals point up or down.
StagePlane flat_plane(float x, float z, float y, int chunk, int k, bool clockwise)
{
    StagePlane p;
    const float corner[4][2] = {
        {0, 0}, {0, 10}, {10, 10}, {10, 0}}; // near left, far left, far right, near right
    for (int v = 0; v < 4; ++v)
    {
        StageVertex& s = p.v[v];
        s.x = x + corner[v][0], s.y = y, s.z = z + corner[v][1];
        // Corner 1 is negative because the software path takes the absolute value of a coordinate,
        // while the other path passes it on with its sign. With k = 7 it is -0.18, so it stays
        // below zero for the values of k in use.
        s.tu = (v == 1 ? -0.25f : 0.1f * v) + 0.01f * k; // one negative coordinate
        s.tv = 0.2f * v + 0.03f * chunk;
        s.r = static_cast<unsigned char>(10 * chunk + k), s.g = static_cast<unsigned char>(100 + v),
        s.b = 200;
    }
    if (!clockwise)
    {
        // Swaps the last two vertices of both triangles of the default order 0, 1, 2, 0, 2, 3. The
        // square covers the same area but its normals turn downwards.
        const std::int32_t reversed[6] = {0, 2, 1, 0, 3, 2};
        std::copy(reversed, reversed + 6, p.index);
    }
    return p;
}

// An 8-chunk loop with a different value in every field, so that a swapped
// or skipped field shows.
Stage make_loop(std::int32_t colour_mode)
{
    Stage s;
    s.colour_mode = colour_mode;
    s.extra_word = 1234;
    for (int j = 0; j < 10; ++j)
    {
        StageRail r;
        // Start and extent grow with j while the extent's height stays 5. Rail 0 gets the extent
        // (3, 5, 4), which gives a whole-number length in the round trip test.
        const float start[3] = {1.0f * j, 2.0f * j, 3.0f * j}, extent[3] = {3.0f + j, 5, 4.0f + j};
        std::copy(start, start + 3, r.start);
        std::copy(extent, extent + 3, r.extent);
        s.rails.push_back(r);
    }
    for (int j = 0; j < 40; ++j)
    {
        StageWaypoint w;
        // The periods 4 and 7 differ, so type and trigger rarely agree and a swap shows. Waypoint
        // 7 gets type 3 and trigger 0, the pair the log check looks for.
        w.type = j % 4, w.trigger = j % 7;
        w.x = 1.0f * j, w.y = j + 0.5f, w.z = -1.0f * j;
        // The four links of a waypoint differ from each other: waypoint 0 leads to 1, has 5 as
        // side B, 7 as side A and 39 before it. The modulo keeps them inside the 40 waypoints, as
        // the loader refuses links outside the map.
        w.next = (j + 1) % 40, w.side_b = (j + 5) % 40, w.side_a = (j + 7) % 40,
        w.previous = (j + 39) % 40;
        s.waypoints.push_back(w);
    }
    for (int i = 0; i < 8; ++i)
    {
        StageChunk c;
        const float a = 6.2831855f * i / 8;
        // The chunks stand on a circle of radius 400, 45 degrees apart, so no two neighbours share
        // x and z; the loader rejects a stage where they do. The chunk's own height, 5 * i,
        // differs from the height of its planes, 100 + i.
        c.x = 400 * std::cos(a), c.y = 5.0f * i, c.z = 400 * std::sin(a);
        c.triggers[0] = i, c.triggers[1] = 50 + i;
        // List lengths vary with the chunk: chunk 0 has one rail and no left waypoint, chunk 2 has
        // rails 2, 3, 4 and left waypoints 13 and 14. A reader that loses count in one list then
        // misreads the chunks that follow.
        for (int j = 0; j <= i % 3; ++j)
            c.rails.push_back((i + j) % 10);
        for (int j = 0; j < i % 3; ++j)
            c.left.push_back(5 * i + 3 + j);
        for (int j = 0; j < 3; ++j)
            c.right.push_back(5 * i + j);
        const float y = 100.0f + i;
        for (int k = 0; k <= i % 2; ++k)
            c.road.push_back(flat_plane(c.x, c.z, y, i, k, true));
        // An absent group has to load as an empty range. In chunk 1 the second land plane is wound
        // the other way, which gives the normal check a downward case.
        if (i != 3) // a chunk without land
            for (int k = 0; k < 2; ++k)
                c.land.push_back(flat_plane(c.x + 20, c.z, y, i, k, !(i == 1 && k == 1)));
        // Extra planes exist in chunks 0 and 4. The numbers 5 here and 7 for the rail planes
        // differ from the road's and land's 0 and 1, so a plane filed under the wrong group shows
        // by its colour and coordinates.
        if (i % 4 == 0) c.extra.push_back(flat_plane(c.x, c.z + 20, y, i, 5, true));
        c.rail.push_back(flat_plane(c.x, c.z - 20, y, i, 7, true));
        s.chunks.push_back(c);
    }
    StageObject block;
    block.chunk = 3, block.type = 5, block.name = "BLOCK", block.sound_type = 2;
    const float pos[3] = {1.5f, 2.5f, 3.5f}, rot[3] = {10, 20, 30};
    std::copy(pos, pos + 3, block.position);
    std::copy(rot, rot + 3, block.rotation);
    StageObject full = block;
    // Exactly 32 characters fill the name field of the object record, leaving no room for a
    // terminator in the file. The sound type -1 also tests a negative number.
    full.chunk = 6, full.type = 0, full.name = std::string(32, 'N'), full.sound_type = -1;
    s.objects = {block, full};
    s.definitions = {{"BLOCK.MSH", "BLOCK.PCX", "BLOCK"}};
    return s;
}

// Stands for the game's track-object creator: records what reached it.
void record_track_object(int type, char* name, char* path, float rot_x, float rot_y, float rot_z,
                         float pos_x, float pos_y, float pos_z, int sound_type, int chunk,
                         int draw_mode)
{
    // The %g format prints 10 as "10" and 1.5 as "1.5", without trailing zeros; the round trip
    // test searches for this exact wording.
    log_printf(
        "track object %d <%s> from %s rot (%g,%g,%g) pos (%g,%g,%g) sound %d chunk %d mode %d\n",
        type, name, path, rot_x, rot_y, rot_z, pos_x, pos_y, pos_z, sound_type, chunk, draw_mode);
}

// The software renderer's textures are cells of the main texture (slot 0):
// here 96 x 96 pixels in 6 x 6 cells, the road's texture (slot 1) in column 2,
// row 1, that is pixels 32 to 47 across and 16 to 31 down.
void software_textures()
{
    text_set_partition(6.0f);
    text_init(4);
    // The order of creation matters: the first texture taken after text_init has to be the main
    // one in slot 0, the second the road's in slot 1, because prepare_engine hands out the number
    // 1 for road, land and rail.
    c_texture& main = _d3d_texture_ptr[_d3d_texture_ptr.get_new()];
    main.m_width = main.m_height = 96;
    c_texture& road = _d3d_texture_ptr[_d3d_texture_ptr.get_new()];
    road.m_software = 1;
    // Left, top, right and bottom edge as fractions of the main texture: 2 / 6 of 96 pixels is
    // pixel 32, 3 / 6 is pixel 48.
    const float cell[4] = {2 / 6.0f, 1 / 6.0f, 3 / 6.0f, 2 / 6.0f};
    std::copy(cell, cell + 4, road.m_cell);
}

// What the road's coordinates of 0 to 1 become in the main texture, by plane
// kind: the road texture's cell, half a pixel in from each edge so that
// filtering never reaches the neighbour cell (32.5 to 47.5 of 96 across, 16.5
// to 31.5 down); the extra planes have no texture and take the first cell.
struct UvCell
{
    // A coordinate c becomes |c| * step + start. For a road plane 0.25 gives (0.25 * 15 + 32.5) /
    // 96, about 0.3776.
    float u, v, step_u, step_v;
};
// The rows are indexed by plane kind and have to stay in the same order as the member table in
// expect_planes: land, road, extra, rail.
const UvCell k_uv_cells[PLANE_KINDS] = {
    {32.5f / 96, 16.5f / 96, 15.0f / 96, 15.0f / 96}, // land
    {32.5f / 96, 16.5f / 96, 15.0f / 96, 15.0f / 96}, // road
    {0, 0, 1 / 6.0f, 1 / 6.0f},                       // extra
    {32.5f / 96, 16.5f / 96, 15.0f / 96, 15.0f / 96}, // rail
};

// Puts the engine into a known state before a load. Draw mode 0 is the software path and needs the
// texture cells as well; with another mode the coordinates pass through unchanged, so no texture
// is set up.
void prepare_engine(int draw_mode)
{
    math3d_init(4096);
    g_road.m_road_texture = g_road.m_land_texture = g_road.m_rail_texture = 1;
    // -1 stands for no texture. For the extra planes the load accepts that; for the land it ends
    // the program, which the last check of the broken-file test relies on.
    g_road.m_extra_texture = -1;
    g_road.m_draw_mode = draw_mode;
    if (draw_mode == 0) software_textures();
    // The game's loading step, as its start-up installs it, and a creator
    // that records the objects.
    rceng_set_loading_step_callback(handle_progress_bar);
    rceng_set_track_object_creator(record_track_object);
}

// Loads the stage the way the game does and returns the log of it.
std::string load_logged(const std::string& dir, const char* base)
{
    // The log goes to stderr, so output is switched on before the capture and off again after it.
    // This keeps the long load logs out of the tests' normal output.
    set_log_output(1, 1);
    testing::internal::CaptureStderr();
    g_road.load((dir + "/" + base).c_str());
    std::string log = testing::internal::GetCapturedStderr();
    set_log_output(0, 0);
    return log;
}

// Checks the four plane buffers against the stage they came from. The planes of all chunks of a
// kind lie one after the other in one buffer, so the running counts vertex and index carry on from
// chunk to chunk and predict where each chunk's part must start and end.
void expect_planes(const Stage& s, int colour_mode, int draw_mode)
{
    // Pointers to members let one loop walk the four plane lists of a stage chunk in the order of
    // the plane kinds.
    const std::vector<StagePlane> StageChunk::*groups[PLANE_KINDS] = {
        &StageChunk::land, &StageChunk::road, &StageChunk::extra, &StageChunk::rail};
    for (int kind = 0; kind < PLANE_KINDS; ++kind)
    {
        const t_road_buffer& b = g_road.buffer(static_cast<t_plane_kind>(kind));
        const UvCell& cell = k_uv_cells[kind];
        int vertex = 0, index = 0;
        for (int i = 0; i < 8; ++i)
        {
            SCOPED_TRACE("kind " + std::to_string(kind) + " chunk " + std::to_string(i));
            const c_chunk& c = g_chunks[g_road.m_chunks[i]];
            const t_chunk_planes chunk_planes = c.planes(static_cast<t_plane_kind>(kind));
            const std::int32_t* range = chunk_planes.indices;
            const D3DVECTOR* normals = chunk_planes.normals;
            const float* distances = chunk_planes.distances;
            // A chunk's range starts where the one before ended. For the land, chunks 0 to 2 use 2
            // planes of 6 indices each, so chunk 3, which has none, gets the range 36 to 36 and
            // chunk 4 starts at 36 too.
            EXPECT_EQ(range[0], index);
            const std::vector<StagePlane>& planes = s.chunks[i].*groups[kind];
            for (std::size_t p = 0; p < planes.size(); ++p)
            {
                // The stage numbers a plane's vertices 0 to 3; in the buffer they count from its
                // start, so the plane's first vertex has to be added to every index.
                const int first = vertex;
                for (const StageVertex& sv : planes[p].v)
                {
                    const D3DLVERTEX& v = b.m_vertices[vertex++];
                    EXPECT_EQ(v.x, sv.x);
                    EXPECT_EQ(v.y, sv.y);
                    EXPECT_EQ(v.z, sv.z);
                    // With draw mode 0 the coordinate is made positive and squeezed into the
                    // texture's cell; otherwise it arrives as written, sign included.
                    EXPECT_FLOAT_EQ(v.tu,
                                    draw_mode ? sv.tu : std::fabs(sv.tu) * cell.step_u + cell.u);
                    EXPECT_FLOAT_EQ(v.tv,
                                    draw_mode ? sv.tv : std::fabs(sv.tv) * cell.step_v + cell.v);
                    // Red goes to bits 16 to 23, green to 8 to 15 and blue to 0 to 7: 10, 100, 200
                    // becomes 0x0A64C8. In the file the bytes stand as r, g, b, 0, so the loader
                    // has to reorder them.
                    const D3DCOLOR rgb = static_cast<D3DCOLOR>(sv.r) << 16 | sv.g << 8 | sv.b;
                    // Of the colour modes tested, -1 keeps the vertex colours; 0 and -2 turn the
                    // vertices white.
                    EXPECT_EQ(v.color, colour_mode == -1 ? rgb : 0xffffffu);
                    EXPECT_EQ(v.specular, 0u);
                }
                for (int k = 0; k < 6; ++k)
                    EXPECT_EQ(b.m_indices[index++], first + planes[p].index[k]);
                // Clockwise seen from above: the normal points up.
                const bool up = planes[p].index[1] == 1;
                // A plane has two triangles with a normal and a distance each, stored in pairs:
                // those of plane p are at 2 * p and 2 * p + 1.
                for (int t = 0; t < 2; ++t)
                {
                    const D3DVECTOR& n = normals[2 * p + t];
                    EXPECT_NEAR(n.y, up ? 1.0f : -1.0f, 1e-6);
                    // The distance is the normal times a point of the plane, so it changes sign
                    // with the normal: chunk 1's planes at height 101 give 101 when facing up and
                    // -101 when facing down.
                    EXPECT_NEAR(distances[2 * p + t], up ? 100.0f + i : -100.0f - i, 1e-4);
                }
            }
            EXPECT_EQ(range[1], index);
        }
        // The totals show that nothing follows the last chunk. The land's 14 planes make 56
        // vertices and 84 indices.
        EXPECT_EQ(b.m_vertex_count, vertex);
        EXPECT_EQ(b.m_index_count, index);
    }
}
} // namespace

TEST(StageFiles, RoundTripGivesBackEveryField)
{
    struct Case
    {
        std::int32_t colour_mode;
        int draw_mode;
    };
    // The three pairs cover kept colours, white vertices and the software path, in that order of
    // modes 0, -1 and -2 with draw modes 1, 1 and 0. They load in one process, so the later rounds
    // also test loading over an earlier stage.
    for (const Case c : {Case{0, 1}, Case{-1, 1}, Case{-2, 0}})
    {
        SCOPED_TRACE("colour mode " + std::to_string(c.colour_mode));
        const std::string dir = fresh_dir("loop" + std::to_string(-c.colour_mode));
        const Stage s = make_loop(c.colour_mode);
        ASSERT_TRUE(write_stage_files(dir, "LOOP", s));
        prepare_engine(c.draw_mode);
        const std::string log = load_logged(dir, "LOOP");

        // The sizes are asserted before the loops because indexing past a short table would be
        // undefined.
        ASSERT_EQ(g_rails.m_size, 10);
        for (int j = 0; j < 10; ++j)
        {
            const c_rail& r = g_rails[j];
            EXPECT_EQ(r.m_start.x, s.rails[j].start[0]);
            EXPECT_EQ(r.m_start.z, s.rails[j].start[2]);
            EXPECT_EQ(r.m_extent.y, s.rails[j].extent[1]);
            EXPECT_EQ(r.m_extent.z, s.rails[j].extent[2]);
        }
        // The length is measured on the ground: the square root of 3 * 3 + 4 * 4 is 5. With the
        // height of 5 included it would be about 7.07.
        EXPECT_FLOAT_EQ(g_rails[0].m_length, 5.0f); // extent (3, 5, 4)

        ASSERT_EQ(g_driver_map.m_size, 40);
        EXPECT_EQ(g_driver_map[0].m_side_b, 5); // stored before side A
        EXPECT_EQ(g_driver_map[0].m_side_a, 7);
        for (int j = 0; j < 40; ++j)
        {
            const c_waypoint& w = g_driver_map[j];
            const StageWaypoint& e = s.waypoints[j];
            EXPECT_EQ(w.m_type, e.type);
            EXPECT_EQ(w.m_trigger, e.trigger);
            EXPECT_EQ(w.m_position.x, e.x);
            EXPECT_EQ(w.m_position.y, e.y);
            EXPECT_EQ(w.m_position.z, e.z);
            EXPECT_EQ(w.m_next, e.next);
            EXPECT_EQ(w.m_side_a, e.side_a);
            EXPECT_EQ(w.m_side_b, e.side_b);
            EXPECT_EQ(w.m_previous, e.previous);
            // Obstacles are not part of the file, so the loader has to set them to empty itself: a
            // count of 0 and -1 in the slots, of which slot 9 is looked at.
            EXPECT_EQ(w.m_obstacle_count, 0);
            EXPECT_EQ(w.m_obstacles[9], -1);
        }
        EXPECT_NE(log.find("Loaded type 3 and trigger: 0 on waypoint 7\n"), std::string::npos);

        ASSERT_EQ(g_road.m_chunks.m_size, 8);
        for (int i = 0; i < 8; ++i)
        {
            // The road holds numbers of entries in the global chunk table, not the chunks
            // themselves. These have to run from 0 in all three rounds, so a new load must reuse
            // the entries of the one before.
            const c_chunk& ch = g_chunks[g_road.m_chunks[i]];
            const StageChunk& e = s.chunks[i];
            EXPECT_EQ(g_road.m_chunks[i], i);
            EXPECT_EQ(ch.m_loaded, 1);
            EXPECT_EQ(ch.m_position.x, e.x);
            EXPECT_EQ(ch.m_position.y, e.y);
            EXPECT_EQ(ch.m_position.z, e.z);
            EXPECT_EQ(ch.m_triggers[0], e.triggers[0]);
            EXPECT_EQ(ch.m_triggers[1], e.triggers[1]);
            // Pointer and count are turned into a vector so that length and contents are compared
            // together, empty lists included.
            EXPECT_EQ(std::vector<std::int32_t>(ch.m_rails, ch.m_rails + ch.m_rail_count), e.rails);
            EXPECT_EQ(std::vector<std::int32_t>(ch.m_left_waypoints,
                                                ch.m_left_waypoints + ch.m_left_count),
                      e.left);
            EXPECT_EQ(std::vector<std::int32_t>(ch.m_right_waypoints,
                                                ch.m_right_waypoints + ch.m_right_count),
                      e.right);
        }
        expect_planes(s, c.colour_mode, c.draw_mode);

        // The objects reach the creator with every field; a name that fills
        // its 32 bytes arrives terminated.
        const std::string path = dir + "/LOOP.omp";
        EXPECT_NE(log.find("track object 5 <BLOCK> from " + path +
                           " rot (10,20,30) pos (1.5,2.5,3.5) sound 2 chunk 3 mode " +
                           std::to_string(c.draw_mode) + "\n"),
                  std::string::npos)
            << log;
        // The closing bracket directly after the 32nd letter proves that no byte of the next field
        // was taken into the name.
        EXPECT_NE(log.find("track object 0 <" + std::string(32, 'N') + "> from"),
                  std::string::npos);
        EXPECT_NE(log.find("Currently loaded objects: 2 of 2\n"), std::string::npos);
        EXPECT_NE(log.find("m_chunks alloc 8\nT_ARRAY"), std::string::npos);
    }
}

// Little-endian bytes, field by field as the stage files lay them out.
struct Bytes
{
    // Collects the expected bytes of a file. The methods return the object itself, so a record can
    // be written as one chain in the order of its fields.
    std::string out;
    Bytes& i32(std::uint32_t v)
    {
        // Shifting takes the lowest byte first whatever the machine's own byte order: 0x01020304
        // is appended as 04 03 02 01.
        for (int k = 0; k < 4; ++k)
            out += static_cast<char>((v >> (8 * k)) & 0xFF);
        return *this;
    }
    // Keeps the bit pattern of the float instead of converting its value: 1.5 becomes 0x3FC00000,
    // in the file 00 00 C0 3F.
    Bytes& f32(float v) { return i32(std::bit_cast<std::uint32_t>(v)); }
    // The length is passed along because the data may contain zero bytes, at which a plain string
    // append would stop.
    Bytes& raw(const char* text, std::size_t n)
    {
        out.append(text, n);
        return *this;
    }
};

// One record of each of the five files, written out by hand from the format:
// what the game reads must be what the writer put there, byte for byte.
TEST(StageFiles, OneRecordOfEachFileHasItsByteLayout)
{
    Stage s;
    s.colour_mode = -1;
    s.extra_word = 0x01020304;
    StageRail rail;
    const float start[3] = {1.5f, 2, -3}, extent[3] = {4, 0, 0.25f};
    std::copy(start, start + 3, rail.start);
    std::copy(extent, extent + 3, rail.extent);
    s.rails = {rail};
    StageWaypoint w;
    w.type = 2, w.trigger = 3, w.x = 10, w.y = 0.5f, w.z = -20;
    // The side links 7 and 5 name waypoints this stage does not have. That does no harm here, as
    // the files are compared and not loaded; differing values are what shows the order of the two
    // sides.
    w.next = 0, w.side_a = 7, w.side_b = 5, w.previous = -1;
    s.waypoints = {w};
    StageChunk c;
    c.x = 100, c.y = 1, c.z = -100;
    c.triggers[0] = 11, c.triggers[1] = 12;
    c.rails = {0};
    c.left = {0};
    StagePlane plane;
    for (int v = 0; v < 4; ++v)
    {
        plane.v[v].x = static_cast<float>(v), plane.v[v].y = 1,
        plane.v[v].z = -static_cast<float>(v);
        plane.v[v].tu = 0.5f * v, plane.v[v].tv = 0.25f;
        plane.v[v].r = 0x10, plane.v[v].g = 0x20,
        plane.v[v].b = static_cast<unsigned char>(0x30 + v);
    }
    c.road = {plane};
    s.chunks = {c};
    StageObject o;
    o.chunk = 0, o.type = 5, o.name = "SIGN", o.sound_type = 2;
    const float pos[3] = {1, 2, 3}, rot[3] = {0, 90, 0};
    std::copy(pos, pos + 3, o.position);
    std::copy(rot, rot + 3, o.rotation);
    s.objects = {o};
    const std::string dir = fresh_dir("bytes");
    ASSERT_TRUE(write_stage_files(dir, "ONE", s));

    Bytes cmp;
    // The count is followed by start and extent of the rail, 4 + 24 = 28 bytes.
    cmp.i32(1).f32(1.5f).f32(2).f32(-3).f32(4).f32(0).f32(0.25f);
    Bytes dmp; // side B is stored before side A
    dmp.i32(1).i32(2).i32(3).f32(10).f32(0.5f).f32(-20).i32(0).i32(5).i32(7).i32(0xFFFFFFFFu);
    Bytes pmp; // one rail, one left lane, no right lane
    // After position and triggers come three lists, each a count followed by its numbers; an empty
    // list is a single 0. That makes 11 words, 44 bytes.
    pmp.i32(1).f32(100).f32(1).f32(-100).i32(11).i32(12).i32(1).i32(0).i32(1).i32(0).i32(0);
    Bytes rmp; // colour mode, the extra word of a negative mode, one chunk
    rmp.i32(0xFFFFFFFFu).i32(0x01020304).i32(1);
    // The file holds the road planes first, unlike the order of plane kinds in memory, where land
    // comes first. A plane takes 4 vertices of 24 bytes and 6 indices of 4 bytes, 120 bytes
    // together.
    rmp.i32(1); // one road plane: vertices x, y, z, tu, tv, colour bytes r, g, b, 0
    for (int v = 0; v < 4; ++v)
    {
        const char colour[4] = {0x10, 0x20, static_cast<char>(0x30 + v), 0};
        rmp.f32(static_cast<float>(v)).f32(1).f32(-static_cast<float>(v)).f32(0.5f * v).f32(0.25f);
        rmp.raw(colour, 4);
    }
    rmp.i32(0).i32(1).i32(2).i32(0).i32(2).i32(3); // two triangles
    rmp.i32(0).i32(0).i32(0);                      // no land, extra or rail planes
    Bytes omp;
    // The object record is chunk, type, position and rotation in 32 bytes, the name padded with
    // zeros to 32, and the sound type in 4: 68 bytes after the count.
    omp.i32(1).i32(0).i32(5).f32(1).f32(2).f32(3).f32(0).f32(90).f32(0);
    omp.raw("SIGN", 4).raw(std::string(28, '\0').data(), 28).i32(2);
    EXPECT_EQ(omp.out.size(), 4u + 68u);

    const std::pair<const char*, const Bytes*> files[] = {
        {"cmp", &cmp}, {"dmp", &dmp}, {"pmp", &pmp}, {"rmp", &rmp}, {"omp", &omp}};
    for (const auto& [ext, want] : files)
    {
        std::ifstream in(dir + "/ONE." + ext, std::ios::binary);
        // The extra brackets around the first iterator are needed; without them the line would
        // declare a function.
        const std::string got((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
        EXPECT_EQ(got.size(), want->out.size()) << ext;
        // The contents are compared with == and not printed, since they are binary. The message
        // names the first differing byte instead; the form of mismatch with both ends copes with
        // files of unequal length.
        EXPECT_TRUE(got == want->out)
            << ext << ": first difference at byte "
            << std::distance(
                   got.begin(),
                   std::mismatch(got.begin(), got.end(), want->out.begin(), want->out.end()).first);
    }
}

// Chunks name rails and waypoints by number and the loader checks those numbers against the
// tables, so rails and drive map have to be there before the chunks.
TEST(StageFiles, LoadingOrderIsRailsDriveMapChunksObjects)
{
    const std::string dir = fresh_dir("order");
    ASSERT_TRUE(write_stage_files(dir, "LOOP", make_loop(-1)));
    prepare_engine(1);
    const std::string log = load_logged(dir, "LOOP");
    // Chunk 0 has two land planes: its land range is 0 to 12.
    expect_in_order(
        log, {"g_rails", "Loaded type", "loading chunk: 0\n", "Start:0\nEnd:12\n", "track object"});
}

// Each case damages one thing in an otherwise valid loop and expects the load to end the program
// with exit code 1 and a given message. The damage is done to the stage before it is written, to
// the files afterwards, or both, depending on which of them can express it.
TEST(StageFilesDeath, BrokenFilesAreRefusedWithTheirText)
{
    using Edit = std::function<void(Stage&)>;
    using FileEdit = std::function<void(const std::string& dir)>;
    auto truncate = [](const char* ext)
    {
        return FileEdit(
            [ext](const std::string& dir)
            {
                const std::string path = dir + "/LOOP." + ext;
                // The files end in a 4-byte value, so cutting 3 bytes leaves a part of it and the
                // last read falls short.
                std::filesystem::resize_file(path, std::filesystem::file_size(path) - 3);
            });
    };
    // Overwrites the int32 at `offset` of one file.
    auto poke = [](const char* ext, long offset, std::uint32_t value)
    {
        // The arguments are captured by value because the returned function runs long after poke
        // has returned.
        return FileEdit(
            [=](const std::string& dir)
            {
                std::FILE* f = std::fopen((dir + "/LOOP." + ext).c_str(), "r+b");
                std::fseek(f, offset, SEEK_SET);
                // The value is split by hand into little-endian order, the layout of the stage
                // files.
                const unsigned char bytes[4] = {static_cast<unsigned char>(value),
                                                static_cast<unsigned char>(value >> 8),
                                                static_cast<unsigned char>(value >> 16),
                                                static_cast<unsigned char>(value >> 24)};
                std::fwrite(bytes, 1, 4, f);
                std::fclose(f);
            });
    };
    auto remove = [](const char* ext)
    {
        return FileEdit([ext](const std::string& dir)
                        { std::filesystem::remove(dir + "/LOOP." + ext); });
    };
    struct Case
    {
        const char* what;
        // An empty function means no change at this step; the loop tests for that before calling.
        Edit edit;
        FileEdit file_edit;
        // A regular expression matched against the stderr of the exiting process, hence the
        // escaped dots and brackets.
        const char* message;
    };
    // Offsets count from the start of the file. In the .cmp, 16 is the first extent, after the
    // count and three start values; in the .dmp it is the first height, after count, type, trigger
    // and x; in the .rmp it is the first vertex's x, after mode, extra word, chunk count and road
    // plane count. In the .omp, 24 is the first rotation, after count, chunk, type and position.
    // The limits are tested with one more than they allow, such as 13 for 12.
    const Case cases[] = {
        {"short rail file", nullptr, truncate("cmp"), R"(Unexpected end of file .*LOOP\.cmp)"},
        {"short drive map", nullptr, truncate("dmp"), R"(Unexpected end of file .*LOOP\.dmp)"},
        {"short chunk file", nullptr, truncate("pmp"), R"(Unexpected end of file .*LOOP\.pmp)"},
        {"short plane file", nullptr, truncate("rmp"), R"(Unexpected end of file .*LOOP\.rmp)"},
        {"short object file", nullptr, truncate("omp"), R"(Unexpected end of file .*LOOP\.omp)"},
        // Counts that the file cannot hold are refused before a table is sized by them.
        {"rail count beyond the file", nullptr, poke("cmp", 0, 0x7fffffff),
         R"(Unexpected end of file .*LOOP\.cmp)"},
        {"waypoint count beyond the file", nullptr, poke("dmp", 0, 0x7fffffff),
         R"(Unexpected end of file .*LOOP\.dmp)"},
        {"chunk count beyond the files", nullptr,
         [poke](const std::string& dir)
         {
             // Both files get the same count, otherwise the load might complain about differing
             // chunk counts and not about the file's size.
             poke("pmp", 0, 1000000)(dir);
             poke("rmp", 8, 1000000)(dir); // after the colour mode and its extra word
         },
         R"(Unexpected end of file .*LOOP\.pmp)"},
        // Floats that are not finite (or beyond any road) are refused where they are read.
        {"NaN chunk position", nullptr, poke("pmp", 4, 0x7fc00000),
         R"(Bad number nan at byte 4 of file .*LOOP\.pmp)"},
        {"infinite rail extent", nullptr, poke("cmp", 16, 0x7f800000),
         R"(Bad number inf at byte 16 of file .*LOOP\.cmp)"},
        {"NaN waypoint height", nullptr, poke("dmp", 16, 0xffc00000),
         R"(Bad number -nan at byte 16 of file .*LOOP\.dmp)"},
        {"huge plane vertex", nullptr, poke("rmp", 16, 0x7149f2ca), // 1e30
         R"(Bad number 1e\+30 at byte 16 of file .*LOOP\.rmp)"},
        {"infinite object rotation", nullptr, poke("omp", 24, 0xff800000),
         R"(Bad number -inf at byte 24 of file .*LOOP\.omp)"},
        {"missing rail file", nullptr, remove("cmp"), R"(File open failed for file .*LOOP\.cmp\.)"},
        {"missing plane file", nullptr, remove("rmp"),
         R"(c_road::load_chunks\(\) - File open failed for file .*LOOP\.rmp\.)"},
        {"missing object file", nullptr, remove("omp"),
         R"(File open failed for file .*LOOP\.omp\.)"},
        {"13 rails in a chunk", [](Stage& s) { s.chunks[2].rails.assign(13, 0); }, nullptr,
         R"(chunk rail overflow \(13 of max 12\))"},
        {"13 left waypoints", [](Stage& s) { s.chunks[2].left.assign(13, 0); }, nullptr,
         "chunk waypoint left overflow\n"},
        {"13 right waypoints", [](Stage& s) { s.chunks[5].right.assign(13, 0); }, nullptr,
         "chunk waypoint right overflow\n"},
        {"negative waypoint count",
         [](Stage& s) { s.chunks[0].right.clear(), s.chunks[0].left.clear(); },
         [](const std::string& dir)
         {
             // The right count of chunk 0 sits just before chunk 1's record.
             std::FILE* f = std::fopen((dir + "/LOOP.pmp").c_str(), "r+b");
             // Chunk 0 has one rail and its waypoint lists were emptied above, so the right count
             // is at 4 for the chunk count, 20 for position and triggers, 4 for the rail count, 4
             // for the rail and 4 for the left count: byte 36.
             std::fseek(f, 4 + 20 + 4 + 4 + 4, SEEK_SET);
             const unsigned char minus_one[4] = {0xff, 0xff, 0xff, 0xff};
             std::fwrite(minus_one, 1, 4, f);
             std::fclose(f);
         },
         R"(Negative count \(-1\) in .*LOOP\.pmp)"},
        {"17 road planes", [](Stage& s) { s.chunks[1].road.assign(17, s.chunks[1].road[0]); },
         nullptr, R"(Too many road-planes \(17\) of max \(16\))"},
        {"25 land planes", [](Stage& s) { s.chunks[0].land.assign(25, s.chunks[0].land[0]); },
         nullptr, R"(Too many land-planes \(25\) of max \(24\))"},
        {"13 extra planes", [](Stage& s) { s.chunks[4].extra.assign(13, s.chunks[4].extra[0]); },
         nullptr, R"(Too many extra-planes \(13\) of max \(12\))"},
        {"13 rail planes", [](Stage& s) { s.chunks[7].rail.assign(13, s.chunks[7].rail[0]); },
         nullptr, R"(Too many rail-planes \(13\) of max \(12\))"},
        {"plane vertex number 4", [](Stage& s) { s.chunks[6].rail[0].index[5] = 4; }, nullptr,
         R"(Plane vertex number 4 outside 0\.\.3)"},
        {"trigger id 256", [](Stage& s) { s.chunks[3].triggers[1] = 256; }, nullptr,
         R"(Trigger id 256 outside 0\.\.255)"},
        {"negative trigger id", [](Stage& s) { s.chunks[3].triggers[0] = -1; }, nullptr,
         R"(Trigger id -1 outside 0\.\.255)"},
        {"rail id outside the rails", [](Stage& s) { s.chunks[1].rails[0] = 10; }, nullptr,
         R"(Chunk rail id 10 outside \[0\.\.10\])"},
        {"waypoint id outside the map", [](Stage& s) { s.chunks[1].right[2] = 40; }, nullptr,
         R"(Chunk waypoint id 40 outside \[0\.\.40\])"},
        {"link outside the map", [](Stage& s) { s.waypoints[4].side_a = 40; }, nullptr,
         R"(Waypoint 4 links to 40 outside the drive map \[0\.\.40\])"},
        {"negative rail count", [](Stage& s) { s.rails.clear(); },
         [](const std::string& dir)
         {
             const unsigned char minus_two[4] = {0xfe, 0xff, 0xff, 0xff};
             // Opening with "wb" empties the file, so it consists of nothing but the count -2.
             std::FILE* f = std::fopen((dir + "/LOOP.cmp").c_str(), "wb");
             std::fwrite(minus_two, 1, 4, f);
             std::fclose(f);
         },
         R"(T_ARRAY\(construction\) illegal array size c_rail g_rails\[0\.\.-2\])"},
        {"chunk counts that differ", nullptr,
         [](const std::string& dir)
         {
             // Changes the count alone and leaves the .rmp at 8 chunks, so the two files disagree.
             std::FILE* f = std::fopen((dir + "/LOOP.pmp").c_str(), "r+b");
             const unsigned char nine[4] = {9, 0, 0, 0};
             std::fwrite(nine, 1, 4, f);
             std::fclose(f);
         },
         "\nData-chunk count does not match draw-chunk count 8 \\(draw\\) !=9 \\(data\\)"},
        {"two chunks", [](Stage& s) { s.chunks.resize(2); }, nullptr,
         R"(A road needs at least 3 chunks, .*LOOP\.pmp has 2)"},
        {"two chunks on one spot",
         [](Stage& s) { s.chunks[5].x = s.chunks[4].x, s.chunks[5].z = s.chunks[4].z; }, nullptr,
         R"(Chunks 4 and 5 lie on the same x and z)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string dir = fresh_dir("broken");
        Stage s = make_loop(-1);
        if (c.edit) c.edit(s);
        ASSERT_TRUE(write_stage_files(dir, "LOOP", s));
        if (c.file_edit) c.file_edit(dir);
        prepare_engine(1);
        // The load runs in a child process, which it ends; the engine state of the test itself
        // stays as prepare_engine left it, and the next case can go on.
        EXPECT_EXIT(g_road.load((dir + "/LOOP").c_str()), testing::ExitedWithCode(1), c.message);
    }
    prepare_engine(1);
    g_road.m_land_texture = -1;
    // The files do not exist, yet the message is about textures: the texture check has to come
    // before any file is opened.
    EXPECT_EXIT(g_road.load_chunks("x.pmp", "x.rmp"), testing::ExitedWithCode(1),
                R"(Textures not set\. Cannot load road\.)");
}

TEST(DemoStage, PassesItsChecks)
{
    const std::string dir = fresh_dir("demo");
    const Stage s = make_demo_stage(150);
    ASSERT_TRUE(write_stage_files(dir, k_stage_base_name, s));
    // The checks refuse a base name of 12 characters, so 11 is the longest allowed.
    EXPECT_LE(std::string(k_stage_base_name).size(), 11u);
    const std::vector<std::string> problems = check_stage(dir, k_stage_base_name, s);
    EXPECT_TRUE(problems.empty()) << problems.front();
    // check_stage loads the files into g_road as part of its work, so the road can be inspected
    // afterwards without another load.
    EXPECT_EQ(g_road.m_chunks.m_size, 150);
    // Every placed object reaches the creator.
    set_log_output(1, 1);
    testing::internal::CaptureStderr();
    g_road.load_objects((dir + "/" + k_stage_base_name + ".omp").c_str());
    const std::string log = testing::internal::GetCapturedStderr();
    set_log_output(0, 0);
    // Both numbers in the log line have to equal the stage's own count: the objects read and those
    // announced by the file.
    const std::string all = std::to_string(s.objects.size());
    EXPECT_GE(s.objects.size(), 12u); // the start's gantry, signs and blocks, and the trees
    EXPECT_NE(log.find("Currently loaded objects: " + all + " of " + all + "\n"), std::string::npos)
        << log;
}

// The mirrored circuit of track 1: its left lists hold the lanes that run
// with the chunk order (three of them, four on the stretch after the lights,
// the closed lane outermost) and its
// right lists the oncoming ones; every trigger means what it means on the
// demo circuit, the lane counts now for the left side; the checks hold.
TEST(DemoStage, MirrorDrivesOnTheLeftLists)
{
    const Stage demo = make_demo_stage(150);
    const Stage s = mirror_stage(demo);
    const std::string dir = fresh_dir("mirror");
    ASSERT_TRUE(write_stage_files(dir, k_left_stage_base_name, s));
    EXPECT_LE(std::string(k_left_stage_base_name).size(), 11u);
    const std::vector<std::string> problems = check_stage(dir, k_left_stage_base_name, s);
    EXPECT_TRUE(problems.empty()) << problems.front();
    const int n = static_cast<int>(s.chunks.size());
    for (int k = 0; k < n; ++k)
    {
        const StageChunk &c = s.chunks[k], &d = demo.chunks[k];
        // The limits are inclusive: the last chunk of the stretch still has its fourth lane.
        const bool four_lanes = k >= k_four_lanes_first && k <= k_four_lanes_last;
        ASSERT_EQ(c.left.size(), four_lanes ? 4u : 3u) << k;
        ASSERT_EQ(c.right.size(), 2u) << k;
        // Mirroring keeps the waypoint numbers and moves the whole list to the other side.
        EXPECT_EQ(c.left, d.right);
        for (int i = 0; i < 2; ++i)
        {
            const int t = d.triggers[i];
            // The lane-count triggers of the two sides lie 22 apart, 18 to 21 and 40 to 43.
            // Mirroring swaps them, so 19 becomes 41 and 41 becomes 19; other ids stay as they
            // are.
            const int lane_side_swapped = t >= 18 && t <= 21   ? t + 22
                                          : t >= 40 && t <= 43 ? t - 22
                                                               : t;
            EXPECT_EQ(c.triggers[i], lane_side_swapped) << k;
        }
        // The left lanes lead to the next chunk, the right ones to the one before.
        EXPECT_EQ(s.waypoints[c.left[0]].next, s.chunks[(k + 1) % n].left[0]);
        // Adding n before the modulo keeps the number from going negative: before chunk 0 comes
        // chunk 149.
        EXPECT_EQ(s.waypoints[c.right[0]].next, s.chunks[(k + n - 1) % n].right[0]);
        // The left list lies left of the driving direction.
        float sx, sz;
        chunk_side(s, k, sx, sz);
        const StageWaypoint& w = s.waypoints[c.left[1]];
        // The product with the side vector measures how far the lane lies across the road from the
        // chunk's point; the right is positive, so a left lane gives a negative value.
        EXPECT_LT((w.x - c.x) * sx + (w.z - c.z) * sz, 0) << k;
    }
    EXPECT_EQ(s.objects.size(), demo.objects.size());
    // The side switches stay on the left lists' inner lane, chunk for chunk.
    int switches = 0;
    // The length test comes first because the loops ask for three lanes and the right lists of the
    // mirrored stage have two. The switch is one bit of the type, so other bits may be set beside
    // it.
    auto marked = [](const Stage& t, const std::vector<std::int32_t>& lanes, std::size_t lane)
    { return lane < lanes.size() && (t.waypoints[lanes[lane]].type & k_side_switch) != 0; };
    for (int k = 0; k < n; ++k)
        for (std::size_t lane = 0; lane < 3; ++lane)
        {
            const bool here = marked(s, s.chunks[k].left, lane);
            // Compares left with left, although mirroring turned the demo's right lists into left
            // ones: the switches had to move to other waypoints to stay where they are.
            EXPECT_EQ(here, marked(demo, demo.chunks[k].left, lane)) << k;
            EXPECT_FALSE(marked(s, s.chunks[k].right, lane)) << k;
            switches += here;
        }
    // Without this the comparisons above would also pass on stages that have no switch at all.
    EXPECT_GT(switches, 0);
}

// An object of every track-object type the game knows but 11 (inert, like
// type 0, in texture-cache mode 0): the one play-sample object carries the
// windmill's sound type, no other object a sound type.
TEST(DemoStage, PlacesEveryKindOfTrackObject)
{
    const Stage s = make_demo_stage(150);
    // A set, because several objects can share a type and one of each is enough.
    std::set<int> types;
    int play_samples = 0;
    for (const StageObject& o : s.objects)
    {
        types.insert(o.type);
        if (o.type == 1)
        {
            ++play_samples;
            EXPECT_EQ(o.sound_type, k_windmill_sound_type);
        }
        else
            EXPECT_EQ(o.sound_type, -1) << o.name;
    }
    EXPECT_EQ(play_samples, 1);
    for (int t = 0; t < 25; ++t)
        EXPECT_EQ(types.count(t), 1u) << "type " << t; // a set: 0 or 1
}

// The ground as the engine reads it: one hill with its crest, one banked
// curve, everything else flat; the figures are printed for the record.
TEST(DemoStage, HasAHillAndABankedCurve)
{
    const std::string dir = fresh_dir("hills");
    const Stage s = make_demo_stage(150);
    ASSERT_TRUE(write_stage_files(dir, k_stage_base_name, s));
    // Besides checking, this loads the stage; the measurements below read the engine's chunks, not
    // the stage in memory.
    ASSERT_TRUE(check_stage(dir, k_stage_base_name, s).empty());
    const int n = g_road.m_chunks.m_size;
    auto at = [](int k) -> const c_chunk& { return g_chunks[g_road.m_chunks[k]]; };
    int high = 0, low = 0, steep = 0, banked = 0, crests = 0;
    float slope = 0, bank = 0;
    for (int k = 0; k < n; ++k)
    {
        const c_chunk &c = at(k), &next = at((k + 1) % n), &prev = at((k + n - 1) % n);
        // The comparison is strict, so the first of several equal heights counts. On a flat lowest
        // level the lowest chunk remains the first one that reaches it.
        if (c.m_position.y > at(high).m_position.y) high = k;
        if (c.m_position.y < at(low).m_position.y) low = k;
        const float run =
            std::hypot(next.m_position.x - c.m_position.x, next.m_position.z - c.m_position.z);
        // Rise over horizontal run: 0.05 is a slope of 5 percent. Up and down compete by absolute
        // value, but the stored slope keeps its sign for the printout.
        const float grade = (next.m_position.y - c.m_position.y) / run;
        if (std::fabs(grade) > std::fabs(slope)) slope = grade, steep = k;
        // A crest has to stand above both neighbours by more than 0.01, so flat road and rounding
        // errors do not count as hills.
        if (c.m_position.y > prev.m_position.y + 0.01f &&
            c.m_position.y > next.m_position.y + 0.01f)
            ++crests;
        // The index range divided by 3 is the number of road triangles, which is also the number
        // of their normals.
        for (int t = 0; t < (c.m_road_indices[1] - c.m_road_indices[0]) / 3; ++t)
        {
            const D3DVECTOR& nrm = c.m_road_normals[t];
            // For a unit normal the part that points across the road is the sine of the bank
            // angle; about 0.078 means 4.5 degrees. A slope along the road does not enter, as it
            // tilts the normal forwards or backwards.
            const float across = std::fabs(nrm.x * c.m_side.x + nrm.z * c.m_side.z);
            if (across > bank) bank = across, banked = k;
        }
    }
    const float bank_degrees = std::asin(bank) * 180 / 3.14159265f;
    std::printf("highest chunk point %.2f at chunk %d, lowest %.2f at chunk %d, steepest slope "
                "%.1f%% from chunk %d, largest bank %.2f degrees at chunk %d\n",
                at(high).m_position.y, high, at(low).m_position.y, low, 100 * slope, steep,
                bank_degrees, banked);
    EXPECT_NEAR(at(high).m_position.y, 20.0f, 0.01f);
    EXPECT_EQ(high, 125);
    EXPECT_EQ(at(low).m_position.y, 0.0f);
    EXPECT_EQ(crests, 1);
    EXPECT_GT(std::fabs(slope), 0.04f);
    EXPECT_LT(std::fabs(slope), 0.06f);
    EXPECT_GT(bank_degrees, 4.0f);
    EXPECT_LT(bank_degrees, 5.0f);
    // The start, its grid and the finish lie on the flat.
    for (int k = 0; k <= 10; ++k)
        EXPECT_EQ(at(k).m_position.y, 0.0f) << k;
}

// The computer drivers see speed sections of 60, 80 and 120, a stretch where
// the right side has two lanes instead of three, and one where the oncoming side has one lane
// instead of two. Each stretch starts with its count in its side's driving direction (the right
// side drives with the chunk order, the left against it) and ends with the count of the road around
// it; no other lane is closed.
TEST(DemoStage, SpeedAndLaneSections)
{
    const Stage s = make_demo_stage(150);
    std::vector<int> speed;
    for (const StageChunk& c : s.chunks)
        for (int t : c.triggers)
            if (t == 4 || t == 5 || t == 6 || t == 8) speed.push_back(t);
    // Trigger ids 4, 5, 6 and 8 each have to occur somewhere on the lap, in whichever of a chunk's
    // two trigger places.
    for (int t : {4, 5, 6, 8})
        EXPECT_NE(std::find(speed.begin(), speed.end(), t), speed.end()) << t;
    struct Section
    {
        bool right;
        // From and to follow the driving direction, so from is the larger number on the left side.
        int from, to, lane, count_id, after_id; // from, to: the first and last chunk driven
    };
    // On the right, lane 2 is closed from chunk 38 to 55, with trigger 19 at 38 and 20 at 56. On
    // the left, lane 0 is closed from 111 down to 102, with 40 at 111 and 41 at 101.
    const Section sections[] = {{true, 38, 55, 2, 19, 20}, {false, 111, 102, 0, 40, 41}};
    for (const Section& x : sections)
    {
        const int step = x.right ? 1 : -1;
        EXPECT_EQ(s.chunks[x.from].triggers[1], x.count_id) << x.from;
        // The count of the surrounding road stands on the first chunk after the stretch, one step
        // further in the driving direction.
        EXPECT_EQ(s.chunks[x.to + step].triggers[1], x.after_id) << x.from;
    }
    for (int k = 0; k < static_cast<int>(s.chunks.size()); ++k)
        for (bool right : {false, true})
        {
            const std::vector<std::int32_t>& lanes = right ? s.chunks[k].right : s.chunks[k].left;
            for (int lane = 0; lane < static_cast<int>(lanes.size()); ++lane)
            {
                bool closed = false;
                // Minimum and maximum put the bounds in ascending order, since the left section is
                // listed from high to low.
                for (const Section& x : sections)
                    closed = closed || (x.right == right && x.lane == lane &&
                                        k >= std::min(x.from, x.to) && k <= std::max(x.from, x.to));
                const StageWaypoint& w = s.waypoints[lanes[lane]];
                // A closed lane carries trigger 2 and bit 4 of the type together. Comparing with
                // closed in both directions also catches a lane closed outside the two sections.
                EXPECT_EQ(w.trigger == 2, closed) << "chunk " << k << " lane " << lane;
                EXPECT_EQ((w.type & 4) != 0, closed) << "chunk " << k << " lane " << lane;
            }
        }
}

// After the traffic lights the driving side has four lanes on both tracks:
// the fourth lane's waypoints come after every other (whose indices stay
// five a chunk), outermost in the driving side's lists, begun from and
// ended in the third lane; the road and its rail lie one lane further out
// there, back at three lanes' width on the chunks around it; the stretch
// counts four lanes from its first chunk and three again after its last.
TEST(DemoStage, HasAFourLaneStretchAfterTheLights)
{
    const Stage demo = make_demo_stage(150);
    const Stage left = mirror_stage(demo);
    const int first = k_four_lanes_first, last = k_four_lanes_last;
    ASSERT_GT(first, k_traffic_light_chunk);
    for (const Stage* s : {&demo, &left})
    {
        SCOPED_TRACE(s->mirrored ? "mirrored" : "demo circuit");
        const std::string dir = fresh_dir(s->mirrored ? "four_left" : "four");
        const char* base = s->mirrored ? k_left_stage_base_name : k_stage_base_name;
        ASSERT_TRUE(write_stage_files(dir, base, *s));
        const std::vector<std::string> problems = check_stage(dir, base, *s);
        EXPECT_TRUE(problems.empty()) << problems.front();
        const float out = s->mirrored ? -1.0f : 1.0f; // the driving side's way across
        const int lanes = s->mirrored ? 40 : 18;      // the id of one lane
        // Five waypoints for each of the 150 chunks, then one per chunk of the stretch; the fourth
        // lane therefore starts at number 750.
        EXPECT_EQ(s->waypoints.size(), 150u * 5 + (last - first + 1));
        // Two chunks on either side are included to see that width, lanes and links are back to
        // normal right outside the stretch.
        for (int k = first - 2; k <= last + 2; ++k)
        {
            const StageChunk& c = s->chunks[k];
            const std::vector<std::int32_t>& driving = s->mirrored ? c.left : c.right;
            const bool four = k >= first && k <= last;
            ASSERT_EQ(driving.size(), four ? 4u : 3u) << k;
            for (int j = 0; j < 3; ++j)
                EXPECT_EQ(driving[j], 5 * k + j) << k;
            // The left edge is stored as a negative distance, so it is negated for the mirrored
            // track. Four lanes of 35 give 140, three give 105.
            const float edge = out > 0 ? c.road_right : -c.road_left;
            EXPECT_EQ(edge, four ? 140.0f : 105.0f) << k;
            const StageWaypoint& third = s->waypoints[driving[2]];
            if (!four)
            {
                // A lane with nothing further out has no side A. The remaining checks are skipped
                // here, as there is no driving[3] outside the stretch.
                EXPECT_EQ(third.side_a, -1) << k;
                continue;
            }
            const int id = 750 + k - first;
            EXPECT_EQ(driving[3], id);
            const StageWaypoint& w = s->waypoints[id];
            EXPECT_EQ(third.side_a, id);
            EXPECT_EQ(w.side_b, driving[2]);
            EXPECT_EQ(w.side_a, -1);
            EXPECT_EQ(w.type, 0);
            EXPECT_EQ(w.trigger, 0);
            const std::vector<std::int32_t>& before =
                s->mirrored ? s->chunks[k - 1].left : s->chunks[k - 1].right;
            const std::vector<std::int32_t>& after =
                s->mirrored ? s->chunks[k + 1].left : s->chunks[k + 1].right;
            // The fourth lane is a chain of its own: its first waypoint comes from the third lane
            // of the chunk before, its last leads to the third lane of the chunk after, and in
            // between the numbers run on by one.
            EXPECT_EQ(w.previous, k == first ? before[2] : id - 1);
            EXPECT_EQ(w.next, k == last ? after[2] : id + 1);
            float sx, sz;
            chunk_side(*s, k, sx, sz);
            // The middle of the fourth lane: 105 for three lanes plus half a lane, 17.5. The
            // factor out makes it positive on both tracks.
            EXPECT_NEAR(((w.x - c.x) * sx + (w.z - c.z) * sz) * out, 122.5f, 0.01f) << k;
        }
        // With lanes as the id for one lane, four lanes are lanes + 3 and three are lanes + 2: 21
        // and 20 on the demo circuit, 43 and 42 on the mirrored one.
        EXPECT_EQ(s->chunks[first].triggers[1], lanes + 3);
        EXPECT_EQ(s->chunks[last + 1].triggers[1], lanes + 2);
    }
}

// One repair place on the lap, on the flat third straight: the outer lane
// of the driving side repairs, the other lanes of its chunk do not; the
// mirrored circuit has it on the same lane, now in its left lists.
TEST(DemoStage, HasOneRepairLaneOnTheThirdStraight)
{
    const Stage demo = make_demo_stage(150);
    const Stage left = mirror_stage(demo);
    for (const Stage* s : {&demo, &left})
    {
        SCOPED_TRACE(s->mirrored ? "mirrored" : "demo circuit");
        std::vector<int> places, lanes;
        for (int k = 0; k < static_cast<int>(s->chunks.size()); ++k)
        {
            const StageChunk& c = s->chunks[k];
            // The repair place is marked twice, by trigger 2 on the chunk and by type 2 on the
            // waypoint. They are collected separately so that one without the other shows.
            if (c.triggers[0] == 2 || c.triggers[1] == 2) places.push_back(k);
            for (const auto* list : {&c.left, &c.right})
                for (int w : *list)
                    if (s->waypoints[w].type == 2) lanes.push_back(w);
        }
        ASSERT_EQ(places, std::vector<int>{78});
        const StageChunk& c = s->chunks[78];
        const std::vector<int>& driving = s->mirrored ? c.left : c.right;
        // Comparing whole vectors demands exactly one repair lane, and that it is the outermost on
        // the driving side.
        EXPECT_EQ(lanes, std::vector<int>{driving.back()});
        for (int k = 76; k <= 80; ++k)
        {
            EXPECT_EQ(s->chunks[k].y, 0.0f) << k;
            EXPECT_EQ(s->chunks[k].bank, 0.0f) << k;
            // On a straight: the chunks before and after lie on one line.
            const StageChunk &p = s->chunks[k - 1], &q = s->chunks[k + 1];
            // The cross product of the steps into and out of the chunk is twice the area of the
            // triangle they form, which is 0 when the three points lie on one line.
            const float cross = (s->chunks[k].x - p.x) * (q.z - s->chunks[k].z) -
                                (s->chunks[k].z - p.z) * (q.x - s->chunks[k].x);
            EXPECT_NEAR(cross, 0.0f, 1.0f) << k;
        }
    }
}

// Each case breaks one rule of the demo circuit and expects check_stage to report it. This guards
// the checks themselves: one that finds nothing would let the tests above pass on a bad stage.
TEST(DemoStage, ChecksCatchWhatTheGameWouldTripOver)
{
    using Edit = std::function<void(Stage&, std::string & base)>;
    struct Case
    {
        const char* what;
        Edit edit;
        // A part of the expected message; it is enough if one of the reported problems contains
        // it.
        const char* problem;
    };
    const Case cases[] = {
        {"side links swapped",
         [](Stage& s, std::string&) { std::swap(s.waypoints[7].side_a, s.waypoints[7].side_b); },
         "side A must be the lane outwards"},
        {"a broken next link", [](Stage& s, std::string&) { s.waypoints[12].next = 12; },
         "next and previous do not link back"},
        {"a road plane wound the other way",
         [](Stage& s, std::string&)
         {
             // Both triangles of the chunk's road plane then face down and no longer count as
             // ground, hence the 0 road planes in the message.
             const std::int32_t reversed[6] = {0, 2, 1, 0, 3, 2};
             std::copy(reversed, reversed + 6, s.chunks[9].road[0].index);
         },
         "chunk 9: 0 road and 0 land planes"},
        {"land overlapping the road",
         [](Stage& s, std::string&) { s.chunks[20].land.push_back(s.chunks[20].road[0]); },
         "chunk 20: 1 road and 1 land planes"},
        // Only the two strips beside the road: the world ends there.
        {"a chunk without its far land",
         [](Stage& s, std::string&) { s.chunks[30].land.resize(2); }, "the ground ends"},
        // The outer strip once more, 200 units further out.
        {"a chunk's own slice under land beyond its strip",
         [](Stage& s, std::string&)
         {
             StagePlane p = s.chunks[40].land[1];
             float sx, sz;
             // The side vector of chunk 40 gives the direction outwards, so the copy is shifted
             // straight across the road.
             chunk_side(s, 40, sx, sz);
             for (StageVertex& v : p.v)
                 v.x += 200 * sx, v.z += 200 * sz;
             s.chunks[40].land.push_back(p);
         },
         "chunk 40 carries land over its own slice"},
        {"texture coordinates beyond 1",
         [](Stage& s, std::string&) { s.chunks[3].land[1].v[2].tu = 1.5f; },
         "texture coordinates outside 0..1"},
        {"a rail with its slab towards the road",
         [](Stage& s, std::string&)
         {
             StageRail& r = s.rails[10];
             // Start and end change places: a start of 10 with an extent of 4 becomes 14 with -4.
             // The rail covers the same line but runs the other way, which turns its slab to the
             // other side.
             for (int a = 0; a < 3; ++a)
                 r.start[a] += r.extent[a], r.extent[a] = -r.extent[a];
         },
         "rail 10 has its slab towards the road"},
        {"a rail a neighbour does not list",
         [](Stage& s, std::string&) { s.chunks[41].rails.pop_back(); },
         "chunk 41 does not list rail"},
        {"start line before chunk 7",
         [](Stage& s, std::string&) { s.chunks[8].triggers[0] = 0, s.chunks[3].triggers[0] = 13; },
         "start line"},
        {"ten time checks",
         [](Stage& s, std::string&)
         {
             // Puts a time check on ten chunks in a row, one more than the lap may have.
             for (int k = 10; k < 20; ++k)
                 s.chunks[k].triggers[1] = 45;
         },
         "time checks, at most 9"},
        {"the fog lifted before the half lap",
         [](Stage& s, std::string&)
         { s.chunks[135].triggers[0] = 0, s.chunks[20].triggers[0] = 17; },
         "the fog lifts at chunk 20"},
        {"a camera hold without its end",
         [](Stage& s, std::string&) { s.chunks[120].triggers[0] = 0; },
         "a hold does not end in the lap"},
        {"a radio place in a chunk's second id",
         [](Stage& s, std::string&)
         { s.chunks[27].triggers[0] = 0, s.chunks[27].triggers[1] = 52; },
         "chunk 27: place 4 is not the chunk's first id"},
        {"a radio place twice on the lap",
         [](Stage& s, std::string&) { s.chunks[12].triggers[0] = 57; }, "place 9 twice on the lap"},
        {"the finish on chunk 0", [](Stage& s, std::string&) { s.chunks[0].triggers[0] = 14; },
         "checks the direction"},
        {"no lane trigger on the last chunk",
         [](Stage& s, std::string&) { s.chunks[149].triggers[1] = 0; },
         "chunk 149 needs a speed sign and a lane trigger"},
        {"a side switch on a right lane",
         [](Stage& s, std::string&) { s.waypoints[s.chunks[70].right[0]].type |= k_side_switch; },
         "its side switch does not lead on to the oncoming lanes"},
        {"a lane closed where the lane trigger counts it",
         [](Stage& s, std::string&)
         {
             StageWaypoint& w = s.waypoints[s.chunks[70].right.back()];
             // Sets both marks of a closed lane, so the pairing is right and what remains wrong is
             // the count: two lanes open where the trigger still says three.
             w.type |= 4, w.trigger = 2;
         },
         "chunk 70: side 1 has 2 open lanes, its lane trigger says 3"},
        {"the four-lane stretch counted as three lanes",
         [](Stage& s, std::string&) { s.chunks[k_four_lanes_first].triggers[1] = 0; },
         "chunk 92: side 1 has 4 open lanes, its lane trigger says 3"},
        {"the four-lane stretch without its end",
         [](Stage& s, std::string&) { s.chunks[k_four_lanes_last + 1].triggers[1] = 0; },
         "chunk 99: side 1 has 3 open lanes, its lane trigger says 4"},
        {"the fourth lane ending in the middle lane",
         [](Stage& s, std::string&)
         { s.waypoints[s.chunks[k_four_lanes_last].right[3]].next = s.chunks[99].right[1]; },
         "waypoint 756: next and previous do not link back"},
        {"the fourth lane beyond the road's edge",
         [](Stage& s, std::string&)
         {
             float sx, sz;
             chunk_side(s, 95, sx, sz);
             StageWaypoint& w = s.waypoints[s.chunks[95].right[3]];
             // One lane outwards moves the waypoint from 122.5 to 157.5 across, past the road's
             // edge at 140.
             w.x += sx * RoadLayout::lane_width, w.z += sz * RoadLayout::lane_width;
         },
         "waypoint 753 lies off the road of chunk 95"},
        {"the rail left at three lanes' width where the road widens",
         [](Stage& s, std::string&)
         {
             float sx, sz;
             chunk_side(s, 95, sx, sz);
             // Rails come in pairs, so chunk 95 has 190 and 191, and the odd one is on the right.
             // Moving the start is enough to shift the whole rail, because the other end is stored
             // relative to it.
             StageRail& r = s.rails[2 * 95 + 1];
             r.start[0] -= sx * RoadLayout::lane_width, r.start[2] -= sz * RoadLayout::lane_width;
         },
         "rail 191 does not run along the road's edge"},
        {"the one-lane stretch without its end",
         [](Stage& s, std::string&) { s.chunks[101].triggers[1] = 0; },
         "side 0 has 2 open lanes, its lane trigger says 1"},
        {"a closed lane the traffic would still take",
         [](Stage& s, std::string&) { s.waypoints[s.chunks[105].left.front()].type &= ~4; },
         "a closed lane needs trigger 2 and type 4 together"},
        {"every right lane closed",
         [](Stage& s, std::string&)
         {
             // Closes all lanes of the side, leaving nowhere to drive.
             for (int w : s.chunks[44].right)
                 s.waypoints[w].trigger = 2;
         },
         "chunk 44: every lane of side 1 is closed"},
        {"the repair lane with the closed-lane bit as well",
         [](Stage& s, std::string&) { s.waypoints[s.chunks[78].right.back()].type = 2 | 4; },
         "chunk 78: a repair place without a lane of waypoint type 2"},
        {"a repair lane without its trigger",
         [](Stage& s, std::string&) { s.chunks[78].triggers[0] = 0; },
         "a repair lane in chunk 78, which is no repair place"},
        {"the repair lane on the oncoming side",
         [](Stage& s, std::string&)
         {
             // Moves the repair type from the right side to the left, so chunk 78 still has one
             // repair lane but it runs against the chunk order.
             s.waypoints[s.chunks[78].right.back()].type = 0;
             s.waypoints[s.chunks[78].left.back()].type = 2;
         },
         "a repair lane against the chunk order repairs no one"},
        {"an object on the road",
         [](Stage& s, std::string&)
         {
             StageObject& o = s.objects[0];
             const StageChunk& c = s.chunks[o.chunk];
             const StageChunk& d = s.chunks[o.chunk + 1];
             // Halfway between two neighbouring chunk points lies on the road itself.
             o.position[0] = (c.x + d.x) / 2, o.position[2] = (c.z + d.z) / 2;
         },
         "stands on the road"},
        {"an object in another chunk", [](Stage& s, std::string&) { s.objects[1].chunk += 2; },
         "stands in chunk"},
        {"an object without definition", [](Stage& s, std::string&) { s.objects[2].name = "ROCK"; },
         "has no definition"},
        {"a base name of 12 characters", [](Stage&, std::string& base) { base = "DEMORINGLONG"; },
         "base name"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string dir = fresh_dir("checks");
        // Built anew for every case, so the damage of one case does not carry over to the next.
        Stage s = make_demo_stage(150);
        std::string base = k_stage_base_name;
        c.edit(s, base);
        // The writer accepts the damaged stage; judging it is left to check_stage.
        ASSERT_TRUE(write_stage_files(dir, base, s));
        const std::vector<std::string> problems = check_stage(dir, base, s);
        bool found = false;
        // One change can break several rules, so all problems are searched and not just the first.
        for (const std::string& p : problems)
            found = found || p.find(c.problem) != std::string::npos;
        EXPECT_TRUE(found) << (problems.empty() ? "no problem found" : problems.front());
    }
}
