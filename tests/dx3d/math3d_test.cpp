/*
 * Checks the 3D maths against values worked out by hand: sine tables, matrix products, projection,
 * view matrices and bit helpers. Vectors are rows multiplied from the left, so row 4 of a matrix
 * holds the translation. The fixture fills the tables with 4096 entries before each of its tests,
 * and the table test relies on that size. Calls that must end the program run under EXPECT_EXIT in
 * a child process, so they leave the tables of the test process alone.
 */
#include "libraries/dx3d/math3d.h"
#include "tests/common/expect_vector.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
class Math3dTest : public testing::Test
{
  protected:
    void SetUp() override { math3d_init(4096); }
};

void expect_matrix(const D3DMATRIX& a, const D3DMATRIX& b)
{
    // The failure text names the matrix field: r = 3, c = 0 prints _41.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a.m[r][c], b.m[r][c], 1e-5) << "_" << r + 1 << c + 1;
}
} // namespace

TEST_F(Math3dTest, TablesWrapAroundTheFullTurn)
{
    EXPECT_EQ(table_mask, 4095);
    EXPECT_EQ(table_entries_float, 4096.0f);
    // Indices wrap by the mask in both directions: -1 & 4095 is 4095 and 4096 & 4095 is 0.
    EXPECT_EQ(table_sin(-1), sin_table[4095]);
    EXPECT_EQ(table_cos(4096), cos_table[0]);
    EXPECT_EQ(cos_table[0], 1.0f);
    // A quarter of the 4096 entries is 90 degrees.
    EXPECT_NEAR(sin_table[1024], 1.0f, 1e-6);
    // Each entry: the float angle i / n x 2pi, its sine in double precision,
    // rounded to float once (a float sine is an ulp off in some entries).
    int off = 0;
    for (int i = 0; i < 4096; ++i)
    {
        const float angle = static_cast<float>(i) / 4096.0f * 6.2831855f;
        // Each mismatch adds 1 to off, so a wrong table gives one failure with a count instead of
        // thousands. The comparison is exact on purpose; a tolerance would hide entries rounded
        // twice.
        off += sin_table[i] != static_cast<float>(std::sin(static_cast<double>(angle)));
        off += cos_table[i] != static_cast<float>(std::cos(static_cast<double>(angle)));
    }
    EXPECT_EQ(off, 0);
    D3DMATRIX m;
    // The angle is a table index, not radians: 1024 stands for 90 degrees.
    matrix_rotate_x_table(m, 1024);
    EXPECT_EQ(m._22, cos_table[1024]);
    EXPECT_NEAR(m._22, 0.0f, 1e-6);
    EXPECT_NEAR(m._23, -1.0f, 1e-6);
    EXPECT_NEAR(m._32, 1.0f, 1e-6);
}

TEST_F(Math3dTest, MultiplyAppliesTheSecondArgumentFirst)
{
    D3DMATRIX translate, rotate, both;
    matrix_identity(translate);
    translate._41 = 10.0f;
    matrix_rotate_y(rotate, 3.14159265f / 2); // (1, 0, 0) -> (0, 0, 1)
    expect_vector(vector_transform({1, 0, 0}, rotate), 0, 0, 1);
    // In the other order (1, 0, 0) would first move to (11, 0, 0) and then turn to (0, 0, 11).
    matrix_multiply(both, translate, rotate);
    expect_vector(vector_transform({1, 0, 0}, both), 10, 0, 1); // rotated, then moved
    // The result may be an argument.
    matrix_multiply(rotate, translate, rotate);
    expect_matrix(rotate, both);
    expect_vector(vector_rotate({1, 0, 0}, both), 0, 0, 1); // no translation
}

TEST_F(Math3dTest, ProjectionMapsNearToZeroAndFarToOne)
{
    const float near_plane = 1.0f, far_plane = 1000.0f, fov = 1.0f;
    D3DMATRIX p;
    matrix_projection(p, near_plane, far_plane, fov);
    EXPECT_EQ(p._44, 0.0f);
    // Screen coordinates of a 640 x 480 viewport, as the device computes them.
    auto screen = [&](D3DVECTOR v, float& sx, float& z)
    {
        D3DVECTOR t = vector_transform(v, p);
        // vector_transform returns x, y and z without the division by w, so w is worked out here
        // from column 4.
        float w = v.x * p._14 + v.y * p._24 + v.z * p._34 + p._44;
        sx = 320.0f + 320.0f * t.x / w;
        z = t.z / w;
    };
    float sx, z;
    screen({0, 0, near_plane}, sx, z);
    EXPECT_NEAR(z, 0.0f, 1e-6);
    EXPECT_NEAR(sx, 320.0f, 1e-4);
    // At the far plane half the width of the view is far x tan(fov / 2), about 546. There x / w is
    // 1, which gives 320 + 320 = 640.
    screen({far_plane * std::tan(fov / 2), 0, far_plane}, sx, z);
    EXPECT_NEAR(z, 1.0f, 1e-5);
    EXPECT_NEAR(sx, 640.0f, 1e-2); // the edge of the field of view
}

TEST_F(Math3dTest, ViewMatrices)
{
    D3DMATRIX v, expected;
    d3du_view_matrix(v, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 0.0f);
    expect_matrix(v, matrix_identity(expected));
    d3du_look_at_matrix(v, {0, 0, 0}, {0, 0, 1}, {0, 1, 0});
    // expected still holds the identity from the check above. The look-at variant differs from the
    // view matrix in its y axis, which points down.
    expected._22 = -1.0f;
    expect_matrix(v, expected);
    // The eye moves into the origin; the point looked at lies straight ahead.
    d3du_view_matrix(v, {5, 2, -3}, {5, 2, 7}, {0, 1, 0}, 0.0f);
    // The target lies 7 - (-3) = 10 in front of the eye.
    expect_vector(vector_transform({5, 2, 7}, v), 0, 0, 10);
    d3du_look_at_matrix(v, {5, 2, -3}, {5, 2, 7}, {0, 1, 0});
    // A point one unit above the eye comes out at y = -1 because of the flipped axis.
    expect_vector(vector_transform({5, 3, -3}, v), 0, -1, 0);
    // A roll turns the picture in camera space.
    d3du_view_matrix(v, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 3.14159265f / 2);
    expect_vector(vector_transform({1, 0, 5}, v), 0, 1, 5);
}

TEST_F(Math3dTest, ViewMatrixWithUpAlongTheViewKeepsThePreviousOrientation)
{
    D3DMATRIX v;
    d3du_view_matrix(v, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 0.0f);
    const D3DMATRIX before = v;
    // Looking straight up along the up vector leaves no direction for the right axis, so the
    // orientation can't be computed and the earlier one has to stay.
    d3du_view_matrix(v, {0, 0, 0}, {0, 5, 0}, {0, 1, 0}, 0.0f);
    expect_matrix(v, before);
    // before came from the view function, so even the look-at call must keep its y axis unflipped.
    d3du_look_at_matrix(v, {0, 0, 0}, {0, -5, 0}, {0, 1, 0});
    expect_matrix(v, before);
    // A moving eye still moves: the orientation (roll included) stays, the
    // eye goes into the origin.
    struct Case
    {
        bool look_at;
        float roll;
    };
    for (const Case c : {Case{false, 0.0f}, Case{false, 0.7f}, Case{true, 0.0f}})
    {
        SCOPED_TRACE(c.look_at ? "look-at" : "view");
        const D3DVECTOR eye{1, 2, -3}, ahead{1, 2, 7}, moved{4, -6, 9};
        if (c.look_at)
            d3du_look_at_matrix(v, eye, ahead, {0, 1, 0});
        else
            d3du_view_matrix(v, eye, ahead, {0, 1, 0}, c.roll);
        const D3DMATRIX oriented = v;
        const D3DVECTOR offset{0.5f, -1.5f, 2.0f};
        // The offset from the eye as the first orientation shows it. The same offset from the
        // moved eye must give the same result, which holds only if the rotation is unchanged. With
        // a roll of 0.7, applying the roll again to the kept orientation would show up here.
        const D3DVECTOR seen =
            vector_transform({eye.x + offset.x, eye.y + offset.y, eye.z + offset.z}, oriented);
        if (c.look_at)
            d3du_look_at_matrix(v, moved, {4, 1, 9}, {0, 1, 0});
        else
            d3du_view_matrix(v, moved, {4, 8, 9}, {0, 1, 0}, c.roll);
        expect_vector(vector_transform(moved, v), 0, 0, 0);
        expect_vector(
            vector_transform({moved.x + offset.x, moved.y + offset.y, moved.z + offset.z}, v),
            seen.x, seen.y, seen.z);
    }
}

TEST_F(Math3dTest, TransposeScaleRows)
{
    D3DMATRIX m, t;
    matrix_identity(m);
    m._12 = 2.0f;
    m._41 = 7.0f;
    matrix_transpose(t, m);
    EXPECT_EQ(t._21, 2.0f);
    EXPECT_EQ(t._14, 7.0f);
    EXPECT_EQ(m._12, 2.0f); // the source is unchanged
    // Each factor scales a whole row, not just the diagonal: the 2 in _12 becomes 4 with the
    // factor of row 1.
    matrix_scale(m, 2.0f, 3.0f, 4.0f);
    EXPECT_EQ(m._11, 2.0f);
    EXPECT_EQ(m._12, 4.0f);
    EXPECT_EQ(m._22, 3.0f);
    EXPECT_EQ(m._33, 4.0f);
    EXPECT_EQ(m._41, 7.0f); // row 4 untouched
    EXPECT_EQ(m._44, 1.0f);
    matrix_set_row0(m, 1, 2, 3);
    matrix_set_row1(m, 4, 5, 6);
    matrix_set_row2(m, 7, 8, 9);
    expect_vector(matrix_get_row1(m), 4, 5, 6);
    expect_vector(matrix_get_row2(m), 7, 8, 9);
    EXPECT_EQ(m._13, 3.0f);
    expect_vector(vector_divide({3, 6, 9}, 3), 1, 2, 3);
}

TEST(Math3dBits, PowersOfTwoAndLowestBit)
{
    struct Case
    {
        std::int32_t value;
        int power;
        int lowest;
    };
    // Zero has no set bit and gives 32. -4096 is 0xFFFFF000: its lowest bit is 12, but many bits
    // are set. 0x80000000 has a single bit and counts as a power of two although it is negative as
    // an int. 1000 is 8 x 125, hence bit 3.
    const Case cases[] = {
        {0x00F0, 0, 4},
        {0, 0, 32},
        {1, 1, 0},
        {4096, 1, 12},
        {1000, 0, 3},
        {-4096, 0, 12},
        {static_cast<std::int32_t>(0x80000000u), 1, 31},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(is_power_of_two(c.value), c.power) << c.value;
        EXPECT_EQ(lowest_set_bit(static_cast<std::uint32_t>(c.value)), c.lowest) << c.value;
    }
}

TEST(Math3dDeath, TableSizeMustBeAPowerOfTwo)
{
    EXPECT_EXIT(math3d_init(1000), testing::ExitedWithCode(1),
                R"(nb_table_entries \(1000\) moet een macht zijn van 2! \(256,512,1024,etc\))");
    // This value passes is_power_of_two but is negative as an int, so it must still be refused as
    // a table size.
    EXPECT_EXIT(math3d_init(static_cast<int>(0x80000000u)), testing::ExitedWithCode(1),
                "moet een macht zijn van 2");
    D3DMATRIX m;
    // Equal eye and target give a view direction of length zero, which can't be normalised. The
    // pattern leaves the source line number open.
    EXPECT_EXIT(d3du_view_matrix(m, {1, 2, 3}, {1, 2, 3}, {0, 1, 0}, 0.0f),
                testing::ExitedWithCode(1),
                R"(math3d\.cpp\[[0-9]+\] : Divide by zero \(at==from\))");
}
