// The damage file beside a car's mesh ("BOX.MSH" -> "BOX.DMG"): a good file
// becomes the mesh's damage model once, a missing one leaves the mesh without
// one, and every malformed field ends the program with its own text.
#include "engine/obj_dmg.h"
#include "tests/common/death.h"
#include "tests/common/temp_dir.h"
#include "tests/engine/obj_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// A damage file being written: little-endian int32 and float fields.
struct t_dmg_file
{
    std::string bytes;
    t_dmg_file& i32(std::int32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xff);
        return *this;
    }
    t_dmg_file& f32(float v)
    {
        std::uint32_t u;
        std::memcpy(&u, &v, 4);
        return i32(static_cast<std::int32_t>(u));
    }
    t_dmg_file& change(int vertex, float dx, float dy, float dz)
    {
        return i32(vertex).f32(dx).f32(dy).f32(dz);
    }
    // `levels` levels of eight empty regions.
    t_dmg_file& empty_levels(int levels)
    {
        for (int i = 0; i < levels * DMG_REGIONS; ++i)
            i32(0);
        return *this;
    }
    void save(const char* name) const { std::ofstream(name, std::ios::binary) << bytes; }
};

class DamageFile : public TempDirTest
{
  protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        math3d_init(4096);
        mesh_init(10);
        init_damages(10);
        m_mesh = obj_test::box_mesh(9, 22); // 8 vertices, named "BOX.MSH"
    }
    void TearDown() override
    {
        free_damages();
        TempDirTest::TearDown();
    }
    int m_mesh = -1;
};

// Two levels; level 1 moves two vertices of the front-right region (1). The
// mesh takes the model once: a file changed later is not read again.
TEST_F(DamageFile, AGoodFileBecomesTheMeshsModelOnce)
{
    dmg_load_for_mesh(m_mesh);
    EXPECT_EQ(dmg_get_model(m_mesh), nullptr); // no file: no model, no error
    free_damages();
    init_damages(10);

    t_dmg_file f;
    f.i32(2).empty_levels(1).i32(0).i32(2).change(7, 1.5f, -2, 0.25f).change(0, 0, 0, -3);
    for (int r = 2; r < DMG_REGIONS; ++r)
        f.i32(0);
    f.save("BOX.DMG");
    dmg_load_for_mesh(m_mesh);
    c_damage* model = dmg_get_model(m_mesh);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->m_levels, 2);
    for (int l = 0; l < 2; ++l)
        for (int r = 0; r < DMG_REGIONS; ++r)
            EXPECT_EQ(model->get_changes(l, r)->get_change_count(), l == 1 && r == 1 ? 2 : 0)
                << "level " << l << " region " << r;
    const t_damage_change& a = model->get_changes(1, 1)->get_change(0);
    const t_damage_change& b = model->get_changes(1, 1)->get_change(1);
    EXPECT_EQ(a.m_vertex, 7);
    EXPECT_FLOAT_EQ(a.m_dx, 1.5f);
    EXPECT_FLOAT_EQ(a.m_dy, -2);
    EXPECT_FLOAT_EQ(a.m_dz, 0.25f);
    EXPECT_EQ(b.m_vertex, 0);
    EXPECT_FLOAT_EQ(b.m_dz, -3);

    t_dmg_file g;
    g.i32(1).empty_levels(1);
    g.save("BOX.DMG");
    dmg_load_for_mesh(m_mesh);
    EXPECT_EQ(dmg_get_model(m_mesh), model);
    EXPECT_EQ(dmg_get_model(m_mesh)->m_levels, 2);
}

TEST_F(DamageFile, MalformedFieldsEndTheProgramWithTheirTexts)
{
    struct
    {
        t_dmg_file file;
        std::string text;
    } const cases[] = {
        {t_dmg_file().i32(0), "Damage file BOX.DMG has 0 levels (1 to 16)."},
        {t_dmg_file().i32(17).empty_levels(17), "Damage file BOX.DMG has 17 levels (1 to 16)."},
        {t_dmg_file().i32(-3), "Damage file BOX.DMG has -3 levels (1 to 16)."},
        {t_dmg_file().i32(1).i32(0).i32(-1), "Damage file BOX.DMG: bad change count -1."},
        {t_dmg_file().i32(1).i32(1).change(8, 0, 0, 0),
         "Damage file BOX.DMG: vertex 8 outside its mesh (8)."},
        {t_dmg_file().i32(1).i32(1).change(-1, 0, 0, 0),
         "Damage file BOX.DMG: vertex -1 outside its mesh (8)."},
        {t_dmg_file().i32(1).i32(3).change(1, 0, 0, 0), "Unexpected end of file BOX.DMG."},
        {t_dmg_file().i32(2).empty_levels(1).i32(0), "Unexpected end of file BOX.DMG."},
        {t_dmg_file().i32(1).i32(1).i32(2).f32(1e30f).f32(0).f32(0), "Bad number 1e+30 at byte 12"},
        {t_dmg_file().i32(1).i32(0x7fffffff), "Unexpected end of file BOX.DMG."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        c.file.save("BOX.DMG");
        EXPECT_FATAL(dmg_load_for_mesh(m_mesh), c.text);
    }
    EXPECT_FATAL(dmg_register(10, new c_damage(1)), "No damage slot for mesh 10.");
}
} // namespace
