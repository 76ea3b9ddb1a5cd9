/*
 * Loads mesh files built in memory by mesh_file and checks what arrives in the mesh table. A test
 * writes its bytes into a scratch directory, mesh_load reads them by name and returns a slot, and
 * _d3d_mesh_ptr[slot] gives the mesh to inspect. Errors end the program with exit code 1, so they
 * are tested with EXPECT_EXIT, whose child process leaves the table and the meshes of the test
 * itself unchanged.
 */
#include "libraries/dx3d/mesh.h"
#include "tests/dx3d/dx3d_env.h"

#include <gtest/gtest.h>

#include <cmath>

using dx3d_test::Bytes;
using dx3d_test::mesh_file;
using dx3d_test::MeshVertex;
using dx3d_test::write_file;

namespace
{
class MeshTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        // The directory comes first since the tests use bare file names; mesh_init has to precede
        // the first mesh_load, which needs the table.
        dx3d_test::enter_scratch_dir();
        mesh_init(20);
    }
};

// The colours cover three cases: within 0..1, outside it on both sides, and all zero with zero
// alpha. The texture coordinates differ per vertex, so mixed-up vertices show.
const std::vector<MeshVertex> k_triangle = {
    {0, 0, 0, 0.5f, 0.25f, 1.0f, 0.5f, 0.0f, 1.0f},
    {1, 0, 0, 1.0f, 0.0f, 2.0f, -1.0f, 0.5f, 1.5f},
    {0, 1, 0, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
};

// The triangle with its second vertex replaced.
Bytes with_vertex(const MeshVertex& v)
{
    // Works on a copy, so k_triangle stays intact for the other cases. The replaced vertex is
    // number 1, the number the error messages must give.
    std::vector<MeshVertex> vertices = k_triangle;
    vertices[1] = v;
    return mesh_file(-1, vertices, {0, 1, 2});
}
} // namespace

TEST_F(MeshTest, FileVersionsAndColours)
{
    struct Case
    {
        const char* what;
        int version;
        int type;
        std::uint32_t colours[3]; // LVERTEX colours expected
    };
    // The second vertex (2, -1, 0.5, 1.5) clamps to (1, 0, 0.5, 1), and 0.5 x 255 = 127.5 is cut
    // to 0x7F, which makes 0xFFFF007F. Unlit vertices have no colour field, so the last row leaves
    // its colours empty and the loop doesn't read them.
    const Case cases[] = {
        {"version 0 gives white", 0, MESH_TYPE_LVERTEX, {0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF}},
        // (1, .5, 0, 1) packs as 0xFFFF7F00; components outside 0..1 are clamped
        {"version -1 packs a r g b", -1, MESH_TYPE_LVERTEX, {0xFFFF7F00, 0xFFFF007F, 0x00000000}},
        {"version -1 into unlit vertices", -1, MESH_TYPE_VERTEX, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each pass overwrites the same file, so the load has to read it afresh and not return an
        // earlier mesh of that name.
        write_file("m.msh", mesh_file(c.version, k_triangle, {0, 1, 2}));
        c_mesh& m = _d3d_mesh_ptr[mesh_load(c.type, "m.msh")];
        // An assertion that stops the test: with the wrong type the accessors below would end the
        // whole test program.
        ASSERT_EQ(m.m_type, c.type);
        EXPECT_EQ(m.vertex_count(), 3);
        EXPECT_EQ(m.m_index_count, 3);
        EXPECT_STREQ(m.m_name.get_text(), "m.msh");
        for (int i = 0; i < 3; ++i)
        {
            if (c.type == MESH_TYPE_LVERTEX)
            {
                EXPECT_EQ(m.get_lvertex(i).color, c.colours[i]) << i;
                EXPECT_EQ(m.get_lvertex(i).tu, k_triangle[i].tu);
                EXPECT_EQ(m.get_lvertex(i).specular, 0u);
            }
            else
            {
                EXPECT_EQ(m.get_vertex(i).x, k_triangle[i].x);
                EXPECT_EQ(m.get_vertex(i).tv, k_triangle[i].tv);
                // mesh_file writes the normal (0, 1, 0) for each vertex.
                EXPECT_EQ(m.get_vertex(i).ny, 1.0f);
            }
        }
    }
}

TEST_F(MeshTest, BadFilesAreFatalNamingTheMesh)
{
    Bytes truncated = mesh_file(-1, k_triangle, {0, 1, 2});
    // A triangle record is 9 bytes, three 16-bit indices and 3 filler bytes. Without the last 4
    // the file ends inside the third index.
    truncated.data.resize(truncated.data.size() - 4);
    Bytes short_vertices = mesh_file(0, k_triangle, {0, 1, 2});
    // 88 bytes: the 8-byte header and two 33-byte vertices take 74, so the file ends 14 bytes into
    // the third vertex.
    short_vertices.data.resize(12 + 33 * 2 + 10);
    Bytes version_2 = mesh_file(-1, k_triangle, {0, 1, 2});
    // Byte 0 is the lowest byte of the version.
    version_2.data[0] = 0xFE; // -1 becomes -2
    Bytes huge_vertices = mesh_file(-1, k_triangle, {0, 1, 2});
    // Bytes 4 to 7 hold the vertex count, lowest byte first, so byte 7 is its highest.
    huge_vertices.data[7] = 0x10; // 3 vertices become 0x10000003
    const Bytes regression =
        dx3d_test::read_file(RARA_FIXTURES_DIR "/loaders/mesh-12GB-counts.msh");
    struct Case
    {
        const char* what;
        Bytes file;
        const char* message;
    };
    // The messages are regular expressions, hence the escaped brackets and plus signs. With 3
    // vertices index 3 is the first one out of range, and index -1 is stored as 0xFFFF, so it has
    // to be read as signed. The last two rows hold finite numbers: the loader must check a range,
    // not just for infinity and NaN.
    const Case cases[] = {
        {"version -2", version_2, "unsupported version number \\(-2\\) in <bad.msh>"},
        {"index past the vertices", mesh_file(-1, k_triangle, {0, 1, 3}),
         "triangle 0 has index 3 outside \\[0..2\\] in <bad.msh>"},
        {"negative index", mesh_file(0, k_triangle, {0, -1, 2}), "triangle 0 has index -1 outside"},
        {"ends in the triangles", truncated, "unexpected end of file in <bad.msh>"},
        {"ends in the vertices", short_vertices, "unexpected end of file in <bad.msh>"},
        {"no vertices", mesh_file(0, {}, {}), "trying to allocate negative or zero vertices 0"},
        // Counts the rest of the file cannot hold end before anything is sized from them.
        {"a quarter of a billion vertices", huge_vertices, "unexpected end of file in <bad.msh>"},
        {"a damaged file asking for 12 GB", regression, "unexpected end of file in <bad.msh>"},
        // Values that reached the damage code, the box test and the texture steps.
        {"an infinite vertex", with_vertex({0, INFINITY, 0, 0, 0, 1, 1, 1, 1}),
         "Bad number inf in value 1 of vertex 1 in <bad.msh>"},
        {"a NaN texture coordinate", with_vertex({0, 0, 0, NAN, 0, 1, 1, 1, 1}),
         "Bad number nan in value 6 of vertex 1 in <bad.msh>"},
        {"a texture coordinate beyond the range of long",
         with_vertex({0, 0, 0, 0, 3e15f, 1, 1, 1, 1}),
         "Bad number 3e\\+15 in value 7 of vertex 1 in <bad.msh>"},
        {"a vertex beyond any mesh", with_vertex({-2e6f, 0, 0, 0, 0, 1, 1, 1, 1}),
         "Bad number -2e\\+06 in value 0 of vertex 1 in <bad.msh>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        write_file("bad.msh", c.file);
        // The child process ends at the first error, so the loop can go on with the next file. The
        // name in the message comes from the argument, which is why the cases share bad.msh.
        EXPECT_EXIT(mesh_load(MESH_TYPE_LVERTEX, "bad.msh"), testing::ExitedWithCode(1), c.message);
    }
    // No test step creates this file, so the load fails at opening it.
    EXPECT_EXIT(mesh_load(MESH_TYPE_LVERTEX, "none.msh"), testing::ExitedWithCode(1),
                "Unable to load object, can't open file none.msh");
}

TEST_F(MeshTest, BoundingBoxAndGroundRadius)
{
    // The first two vertices span the box and the third lies inside it, so it must not change the
    // result.
    write_file("box.msh", mesh_file(-1,
                                    {{-2, 0, -1, 0, 0, 1, 1, 1, 1},
                                     {2, 3, 1, 0, 0, 1, 1, 1, 1},
                                     {0, 1, 0, 0, 0, 1, 1, 1, 1}},
                                    {0, 1, 2}));
    const c_mesh& m = _d3d_mesh_ptr[mesh_load(MESH_TYPE_LVERTEX, "box.msh")];
    EXPECT_EQ(m.m_bbox.m_valid, 1);
    // The radius is measured on the ground, in x and z: 2 x 2 + 1 x 1 = 5. With the height of 3
    // included, the second vertex would give the root of 14.
    EXPECT_FLOAT_EQ(m.m_bbox.m_radius, std::sqrt(5.0f));
    // Corners 0 and 6 are opposite each other, the lowest and the highest values of all three
    // axes.
    const D3DVECTOR lo = m.m_bbox.m_corners[0], hi = m.m_bbox.m_corners[6];
    EXPECT_EQ(lo.x, -2);
    EXPECT_EQ(lo.y, 0);
    EXPECT_EQ(lo.z, -1);
    EXPECT_EQ(hi.x, 2);
    EXPECT_EQ(hi.y, 3);
    EXPECT_EQ(hi.z, 1);
    EXPECT_EQ(m.m_bbox.m_corners[1].x, 2); // (x1, y0, z0)
    EXPECT_EQ(m.m_bbox.m_corners[1].y, 0);
    EXPECT_EQ(m.m_bbox.m_corners[7].x, -2); // (x0, y1, z1)
    EXPECT_EQ(m.m_bbox.m_corners[7].z, 1);
}

// A shared mesh drawn with two atlas cells is mapped from its own
// coordinates each time, and a copy starts from them too.
TEST_F(MeshTest, CellMappingStartsFromTheLoadedCoordinates)
{
    write_file("m.msh", mesh_file(-1, k_triangle, {0, 1, 2}));
    const int slot = mesh_load(MESH_TYPE_LVERTEX, "m.msh");
    c_mesh& m = _d3d_mesh_ptr[slot];
    // The first two arguments are the corner of the cell, the last two its size: tu 0.5 becomes
    // 0.5 + 0.25 x 0.5 = 0.625.
    m.map_uv_to_cell(0.5f, 0.25f, 0.25f, 0.25f);
    EXPECT_FLOAT_EQ(m.get_lvertex(0).tu, 0.5f + 0.25f * 0.5f);
    EXPECT_FLOAT_EQ(m.get_lvertex(0).tv, 0.25f + 0.25f * 0.25f);
    m.map_uv_to_cell(0.0f, 0.75f, 0.25f, 0.25f);
    // Starting from the loaded 0.5 gives 0.125. Mapping the already mapped 0.625 once more would
    // give 0.15625.
    EXPECT_FLOAT_EQ(m.get_lvertex(0).tu, 0.25f * 0.5f);
    EXPECT_FLOAT_EQ(m.get_lvertex(1).tu, 0.25f);
    EXPECT_FLOAT_EQ(m.get_lvertex(2).tv, 0.75f + 0.25f);

    // At this point the source holds the mapped tu 0.125, yet the copy must show the loaded 0.5
    // and no mapped texture.
    const c_mesh& copy = _d3d_mesh_ptr[mesh_copy(slot)];
    EXPECT_STREQ(copy.m_name.get_text(), "copy mesh");
    EXPECT_EQ(copy.m_mapped_texture, -1);
    EXPECT_EQ(copy.m_lvertices[0].tu, 0.5f);
    EXPECT_EQ(copy.m_lvertices[0].color, 0xFFFF7F00u);
    EXPECT_EQ(copy.m_indices[2], 2);
    EXPECT_FLOAT_EQ(copy.m_bbox.m_radius, m.m_bbox.m_radius);
}

TEST_F(MeshTest, AccessorsGuardTypeAndBounds)
{
    write_file("m.msh", mesh_file(0, k_triangle, {0, 1, 2}));
    c_mesh& m = _d3d_mesh_ptr[mesh_load(MESH_TYPE_LVERTEX, "m.msh")];
    EXPECT_EXIT(m.get_vertex(0), testing::ExitedWithCode(1),
                "mesh is not of requested VERTEX type");
    // Index 3 is the first one past the three vertices.
    EXPECT_EXIT(m.get_lvertex(3), testing::ExitedWithCode(1), "index 3 is out of LVERTEX bounds");
    // Once a mesh is loaded its type is fixed.
    EXPECT_EXIT(m.set_type(MESH_TYPE_VERTEX), testing::ExitedWithCode(1),
                "illegal change of mesh type");
    // A mesh that got neither a type nor data. allocate needs the type first, and since it runs in
    // the child process, fresh is still untouched for the second check.
    c_mesh fresh;
    EXPECT_EXIT(fresh.allocate(3, 3), testing::ExitedWithCode(1), "error unknown mesh type init");
    EXPECT_EXIT(fresh.check_initialised(), testing::ExitedWithCode(1),
                "mesh has not been initialised");
}
