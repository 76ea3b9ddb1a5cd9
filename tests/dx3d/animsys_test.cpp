#include "libraries/dx3d/animsys.h"
#include "libraries/dx3d/d3dev.h"
#include "libraries/dx3d/math3d.h"
#include "libraries/dx3d/mesh.h"
#include "libraries/dx3d/object3d.h"
#include "libraries/dx3d/text.h"
#include "tests/dx3d/dx3d_env.h"

#include <gtest/gtest.h>

#include <cstring>

using dx3d_test::mesh_file;
using dx3d_test::write_file;

namespace
{
class AnimTest : public testing::Test
{
  protected:
    c_animsys anims;

    void SetUp() override
    {
        dx3d_test::start_library();
        dx3d_test::enter_scratch_dir();
        text_set_source_type(TEXT_SOURCE_PCX);
        const std::vector<dx3d_test::MeshVertex> tri = {
            {0, 0, 0, 0, 0, 1, 0, 0, 1}, {1, 0, 0, 1, 0, 1, 0, 0, 1}, {0, 1, 0, 0, 1, 1, 0, 0, 1}};
        write_file("ONE.MSH", mesh_file(-1, tri, {0, 1, 2}));
        write_file("TWO.MSH", mesh_file(-1, tri, {0, 1, 2, 0, 1, 2}));
        std::vector<unsigned char> pixels(64, 1);
        std::vector<std::uint32_t> palette(256, 0x00FF0000);
        write_file("SKIN.pcx", dx3d_test::pcx_file(8, 8, pixels, palette));
        write_file("PAINT.pcx", dx3d_test::pcx_file(8, 8, pixels, palette));
        anims.animsys_init(10, 10, 10, 10);
    }
};
} // namespace

TEST_F(AnimTest, OneFileLoadsOnceUnderTwoSpellings)
{
    const int car = anims.animsys_add_anim("Car_Red", 2);
    char mesh_name[] = "one.msh";
    const int f0 = anims.animsys_add_frame(car, mesh_name, "skin.pcx");
    const int f1 = anims.animsys_add_frame(car, "ONE.MSH", "Skin.PCX");
    EXPECT_STREQ(mesh_name, "one.msh"); // the caller's text stays as it was
    EXPECT_EQ(frame3d_ptr[f0].mesh, frame3d_ptr[f1].mesh);
    EXPECT_EQ(frame3d_ptr[f0].texture, frame3d_ptr[f1].texture);
    const meshes_t& entry = anims.Meshlist[frame3d_ptr[f0].mesh_list_index];
    EXPECT_STREQ(entry.name, "ONE.MSH");
    EXPECT_EQ(entry.use_count, 2);
    EXPECT_EQ(anims.Texturelist[frame3d_ptr[f1].texture_list_index].use_count, 2);
    EXPECT_STREQ(_d3d_mesh_ptr[entry.mesh].m_name.get_text(), "ONE.MSH");
    EXPECT_EQ(anims3d_ptr[car].loaded, 1);
    EXPECT_EQ(anims3d_ptr[car].frames[0], f0);
    EXPECT_EQ(anims3d_ptr[car].frames[1], f1);

    EXPECT_EQ(anims.find_anim_name_index("CAR_RED"), car);
    EXPECT_EQ(anims.animsys_anim_exists("car_red"), 1);
    EXPECT_EQ(anims.animsys_anim_exists("car_blue"), 0);
    EXPECT_EQ(anims.find_texture_index("skin.PCX"), frame3d_ptr[f0].texture);
    EXPECT_EXIT(anims.find_anim_name_index("car_blue"), testing::ExitedWithCode(1),
                "find_anim_name_index : anim <car_blue> not found.");
    EXPECT_EXIT(anims.find_texture_index("none.pcx"), testing::ExitedWithCode(1),
                "find_texture_index : texture <none.pcx> not found.");
}

TEST_F(AnimTest, PlacesAndNameLengthsAreGuarded)
{
    const int three = anims.animsys_add_anim("THREE", 3);
    for (int i = 0; i < 3; ++i)
        anims.animsys_add_frame(three, i == 1 ? "TWO.MSH" : "ONE.MSH", "PAINT.pcx");
    EXPECT_EXIT(anims.animsys_add_frame(three, "ONE.MSH", "PAINT.pcx"), testing::ExitedWithCode(1),
                "no free index in index frame list for anim \\[0\\] max frames \\(3\\)");
    const std::string name24(24, 'A');
    EXPECT_EQ(anims.find_anim_name_index(name24.c_str()),
              anims.animsys_add_anim(name24.c_str(), 1));
    EXPECT_EXIT(anims.animsys_add_anim(std::string(25, 'B').c_str(), 1), testing::ExitedWithCode(1),
                "anim name is to long max \\[24\\]");
    EXPECT_EXIT(anims.animsys_add_frame(three, "THIRTEEN.MESH", "PAINT.pcx"),
                testing::ExitedWithCode(1),
                "mesh file name <THIRTEEN.MESH> is to long max \\[12\\]");
    c_animsys idle;
    EXPECT_EXIT(idle.animsys_add_anim("X", 1), testing::ExitedWithCode(1),
                "Animsystem not initialised");
}

TEST_F(AnimTest, ObjectsDrawTheirFrameAndBuildTheirMatrix)
{
    const int anim = anims.animsys_add_anim("WHEELS", 2);
    const int f0 = anims.animsys_add_frame(anim, "ONE.MSH", "SKIN.pcx");
    const int f1 = anims.animsys_add_frame(anim, "TWO.MSH", "PAINT.pcx");
    const int obj = obj3d_add_anim_object(1, 2, 3, 0, 0, 0, anim, 0, nullptr);
    EXPECT_EQ(obj3d_mesh(obj), frame3d_ptr[f0].mesh);
    EXPECT_EQ(obj3d_texture(obj), frame3d_ptr[f0].texture);
    D3DMATRIX view; // looking down at the origin, where the objects stand
    d3d_device.set_view_transform(d3du_view_matrix(view, {2, 30, 30}, {0, 0, 0}, {0, 1, 0}, 0));
    plat::RasterDevice* device = d3d_device.device();
    device->reset_stats();
    obj3d_draw(obj);
    EXPECT_EQ(device->stats().triangles, 1u);
    EXPECT_EQ(d3d_device.m_texture, frame3d_ptr[f0].texture);
    _d3d_objects[obj].m_frame = 1;
    _d3d_objects[obj].m_blend_mode = 2;
    device->reset_stats();
    obj3d_draw(obj);
    EXPECT_EQ(device->stats().triangles, 2u);
    EXPECT_EQ(d3d_device.m_texture, frame3d_ptr[f1].texture);
    EXPECT_EQ(d3d_device.m_alpha_blending, 1);
    EXPECT_EQ(d3d_device.m_world._43, 3.0f);
    _d3d_objects[obj].m_frame = 2;
    EXPECT_EXIT(obj3d_draw(obj), testing::ExitedWithCode(1), "frame 2 outside the 2 frames");

    // Order Z, X, Y: world = Rz x Rx, then the position in the last row.
    obj3d_set_rotation_order(0);
    const int turned = obj3d_add_mesh_object(5, 6, 7, 1024, 0, 1024, frame3d_ptr[f0].mesh,
                                             frame3d_ptr[f0].texture, nullptr);
    _d3d_objects[turned].m_scale[0] = 1.0f;
    obj3d_calc_matrix(turned);
    D3DMATRIX rx, rz, want;
    matrix_multiply(want, matrix_rotate_x_table(rx, 1024), matrix_rotate_z_table(rz, 1024));
    const D3DMATRIX& got = _d3d_objects[turned].m_world;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_FLOAT_EQ(got.m[r][c], want.m[r][c]) << r << c;
    EXPECT_EQ(got._41, 5.0f);
    EXPECT_EQ(got._43, 7.0f);
    // A fraction of a table unit turns by entry 0: no turn at all.
    _d3d_objects[turned].m_rotation[0] = 0;
    _d3d_objects[turned].m_rotation[1] = 0.9f;
    _d3d_objects[turned].m_rotation[2] = 0;
    _d3d_objects[turned].m_scale[1] = 2.0f;
    obj3d_calc_matrix(turned);
    EXPECT_EQ(got._11, 1.0f);
    EXPECT_EQ(got._13, 0.0f);
    EXPECT_EQ(got._22, 2.0f);
    obj3d_set_rotation_order(1);

    // A reused slot keeps what its last owner left, but delete's fields.
    _d3d_objects[turned].m_visible = 0;
    _d3d_objects[turned].m_blend_mode = 1;
    _d3d_objects[turned].m_matrix_mode = OBJ3D_MATRIX_OWNER;
    obj3d_delete(turned);
    obj3d_delete(obj);
    int reused = -1;
    for (int i = 0; i < 100 && reused != turned; ++i)
        reused = obj3d_add_anim_object(0, 0, 0, 0, 0, 0, anim, 0, nullptr);
    ASSERT_EQ(reused, turned);
    const c_3dobject& o = _d3d_objects[reused];
    EXPECT_EQ(o.m_scale[1], 2.0f);
    EXPECT_EQ(o.m_visible, 0);
    EXPECT_EQ(o.m_blend_mode, 1);
    EXPECT_EQ(o.m_matrix_mode, OBJ3D_MATRIX_AUTO);
    EXPECT_EQ(o.m_mesh, -1);
    EXPECT_EQ(o.m_type, OBJ3D_ANIM);
}

TEST_F(AnimTest, AfterExitNoFrameTableIsReachable)
{
    const int car = anims.animsys_add_anim("CAR", 1);
    anims.animsys_add_frame(car, "ONE.MSH", "SKIN.PCX");
    anims.animsys_exit();
    EXPECT_EQ(anims3d_ptr[car].frames, nullptr);
    EXPECT_EXIT(anim_frame_slot(car, 0), testing::ExitedWithCode(1),
                "frame 0 outside the 0 frames of anim");
}
