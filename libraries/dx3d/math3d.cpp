/*
 * Builds the sine and cosine tables and supplies the matrix and vector arithmetic for cameras,
 * rotations and projection. math3d_init must run before any table lookup and before
 * identity_matrix is used. The two camera functions share view_basis, which derives three
 * perpendicular axes from eye, target and up vector, and both fall back on keep_orientation when
 * there are none. The six rotation functions differ only in where sine and cosine come from and in
 * the axis they pass to rotation.
 */
#include "libraries/dx3d/math3d.h"

#include "libraries/dxdraw/msg.h"

#include <cmath>
#include <new>

// These three describe one size and change together in math3d_init. The tables stay null until
// then, in spite of the defaults.
std::int32_t nb_table_entries = 1024;
float table_entries_float = 1024.0f;
std::int32_t table_mask = 1023;
float* sin_table = nullptr;
float* cos_table = nullptr;
// All zeros until math3d_init fills in the diagonal.
D3DMATRIX identity_matrix{};
D3DMATRIX zero_matrix{};

namespace
{

float length(const D3DVECTOR& v)
{
    return std::sqrt(vector_dot(v, v));
}

// The view basis R (right), U (up), V (view direction) seen from `from`
// towards `at`. False when the up vector is parallel to the view direction:
// there is no basis then.
bool view_basis(const D3DVECTOR& from, const D3DVECTOR& at, const D3DVECTOR& up, D3DVECTOR& r,
                D3DVECTOR& u, D3DVECTOR& v)
{
    if (at.x == from.x && at.y == from.y && at.z == from.z)
        fatal_error("%s[%d] : Divide by zero (at==from)\n", SRC_FILE, __LINE__);
    // With up (0,1,0) and a view along (0,0,1), up x V gives R = (1,0,0) and V x R gives U =
    // (0,1,0). The order of the factors fixes the handedness.
    v = vector_divide(vector_subtract(at, from), length(vector_subtract(at, from)));
    r = vector_cross(up, v);
    u = vector_cross(v, r);
    const float lr = length(r);
    const float lu = length(u);
    // Tested before the divisions below. The negated form also refuses NaN, for which every
    // comparison is false.
    if (!(lr > 1e-12f) || !(lu > 1e-12f)) return false;
    r = vector_divide(r, lr);
    u = vector_divide(u, lu);
    return true;
}

// The axes go into columns, so a row vector times the matrix yields its dot product with R, U and
// V. The fourth row and column are left to the caller.
void set_columns(D3DMATRIX& m, const D3DVECTOR& r, const D3DVECTOR& u, const D3DVECTOR& v)
{
    m._11 = r.x, m._21 = r.y, m._31 = r.z;
    m._12 = u.x, m._22 = u.y, m._32 = u.z;
    m._13 = v.x, m._23 = v.y, m._33 = v.z;
}

// Without a basis the matrix keeps its orientation (and any roll in it); only
// its eye moves to `from`, so that a camera keeps following its object.
D3DMATRIX& keep_orientation(D3DMATRIX& m, const D3DVECTOR& from)
{
    // Reads the axes back from the columns, so the caller's matrix must already hold an earlier
    // view.
    const D3DVECTOR r{m._11, m._21, m._31}, u{m._12, m._22, m._32}, v{m._13, m._23, m._33};
    m._41 = -vector_dot(r, from);
    m._42 = -vector_dot(u, from);
    m._43 = -vector_dot(v, from);
    return m;
}

// axis is 0, 1 or 2 for x, y or z. The signs set the direction of turn for row vectors: a quarter
// turn about z (s = 1, c = 0) takes (1,0,0) to (0,-1,0).
D3DMATRIX& rotation(D3DMATRIX& result, int axis, float s, float c)
{
    D3DMATRIX m;
    matrix_identity(m);
    if (axis == 0)
        m._22 = c, m._23 = -s, m._32 = s, m._33 = c;
    else if (axis == 1)
        m._11 = c, m._13 = s, m._31 = -s, m._33 = c;
    else
        m._11 = c, m._12 = -s, m._21 = s, m._22 = c;
    result = m;
    return result;
}
} // namespace

// A power of two shares no bit with the number below it: 8 & 7 is 0, but 6 & 5 is 4. Working
// unsigned keeps the subtraction defined for the smallest int.
int is_power_of_two(std::int32_t value)
{
    const auto bits = static_cast<std::uint32_t>(value);
    return bits != 0 && (bits & (bits - 1)) == 0 ? 1 : 0;
}

// Gives the shift of a bit field: 0x07E0 yields 5.
int lowest_set_bit(std::uint32_t mask)
{
    for (int bit = 0; bit < 32; ++bit)
        if (mask & (1u << bit)) return bit;
    return 32;
}

void math3d_init(int entries)
{
    // The sign bit alone is a single set bit, but no table size.
    if (!is_power_of_two(entries) || entries < 0)
        fatal_error("nb_table_entries (%d) moet een macht zijn van 2! (256,512,1024,etc)\n",
                    entries);
    nb_table_entries = entries;
    table_entries_float = static_cast<float>(entries);
    // Wraps angles only because the size is a power of two: with 1024 entries, -1 & 1023 is 1023.
    table_mask = entries - 1;
    // The old tables go first, so the library can be started again with another size.
    delete[] sin_table;
    delete[] cos_table;
    sin_table = new (std::nothrow) float[entries]();
    cos_table = new (std::nothrow) float[entries]();
    if (!sin_table || !cos_table)
        fatal_error(" %s(%d) : error allocating cos/sin table\n", SRC_FILE, __LINE__);
    for (int i = 0; i < entries; ++i)
    {
        // With 1024 entries, entry 256 is a quarter turn: its sine is 1.
        const float angle = static_cast<float>(i) / static_cast<float>(entries) * k_math_two_pi;
        // The sine of the float angle in double precision, rounded once.
        sin_table[i] = static_cast<float>(std::sin(static_cast<double>(angle)));
        cos_table[i] = static_cast<float>(std::cos(static_cast<double>(angle)));
    }
    matrix_identity(identity_matrix);
    matrix_zero(zero_matrix);
}

D3DMATRIX& matrix_identity(D3DMATRIX& result)
{
    matrix_zero(result);
    result._11 = result._22 = result._33 = result._44 = 1.0f;
    return result;
}

D3DMATRIX& matrix_zero(D3DMATRIX& result)
{
    for (auto& row : result.m)
        for (float& e : row)
            e = 0.0f;
    return result;
}

// The usual projection multiplied through by sin(fov/2), which cancels in the division by w. With
// near 1 and far 101, q is 1.01 s: z = 1 gives depth 0, and z = 101 gives 101 s over w = 101 s, so
// 1. far_plane must differ from near_plane. x and y are scaled alike, so no aspect ratio is
// applied.
D3DMATRIX& matrix_projection(D3DMATRIX& result, float near_plane, float far_plane, float fov)
{
    const float c = std::cos(fov * 0.5f);
    const float s = std::sin(fov * 0.5f);
    const float q = s * far_plane / (far_plane - near_plane);
    matrix_zero(result);
    result._11 = c;
    result._22 = c;
    result._33 = q;
    result._34 = s;
    result._43 = -near_plane * q;
    return result;
}

D3DMATRIX& d3du_view_matrix(D3DMATRIX& result, const D3DVECTOR& from, const D3DVECTOR& at,
                            const D3DVECTOR& world_up, float roll)
{
    D3DVECTOR r, u, v;
    // result is an input here too: it must hold a previous view for this case.
    if (!view_basis(from, at, world_up, r, u, v)) return keep_orientation(result, from);
    D3DMATRIX view;
    matrix_identity(view);
    set_columns(view, r, u, v);
    view._41 = -vector_dot(r, from);
    view._42 = -vector_dot(u, from);
    view._43 = -vector_dot(v, from);
    view._44 = 1.0f;
    if (roll != 0.0f)
    {
        D3DMATRIX turn;
        // The product is view x turn, so the roll comes after the view and turns the picture about
        // the viewing axis.
        matrix_multiply(view, matrix_rotate_z(turn, -roll), view);
    }
    result = view;
    return result;
}

// Unlike d3du_view_matrix this moves the eye to the origin with a separate matrix, applied first,
// and negates the up axis, so points above the eye get a negative y.
D3DMATRIX& d3du_look_at_matrix(D3DMATRIX& result, const D3DVECTOR& from, const D3DVECTOR& at,
                               const D3DVECTOR& world_up)
{
    D3DMATRIX t;
    matrix_identity(t);
    t._41 = -from.x, t._42 = -from.y, t._43 = -from.z;
    D3DVECTOR r, u, v;
    if (!view_basis(from, at, world_up, r, u, v)) return keep_orientation(result, from);
    D3DMATRIX m;
    matrix_identity(m);
    set_columns(m, r, {-u.x, -u.y, -u.z}, v);
    return matrix_multiply(result, m, t);
}

D3DMATRIX& matrix_rotate_x(D3DMATRIX& result, float radians)
{
    return rotation(result, 0, std::sin(radians), std::cos(radians));
}
D3DMATRIX& matrix_rotate_y(D3DMATRIX& result, float radians)
{
    return rotation(result, 1, std::sin(radians), std::cos(radians));
}
D3DMATRIX& matrix_rotate_z(D3DMATRIX& result, float radians)
{
    return rotation(result, 2, std::sin(radians), std::cos(radians));
}
// The table versions take angle units, not radians: 256 of 1024 is a quarter turn.
D3DMATRIX& matrix_rotate_x_table(D3DMATRIX& result, int angle)
{
    return rotation(result, 0, table_sin(angle), table_cos(angle));
}
D3DMATRIX& matrix_rotate_y_table(D3DMATRIX& result, int angle)
{
    return rotation(result, 1, table_sin(angle), table_cos(angle));
}
D3DMATRIX& matrix_rotate_z_table(D3DMATRIX& result, int angle)
{
    return rotation(result, 2, table_sin(angle), table_cos(angle));
}

D3DMATRIX& matrix_multiply(D3DMATRIX& result, const D3DMATRIX& a, const D3DMATRIX& b)
{
    // Into a temporary: the result may be one of the arguments.
    D3DMATRIX p;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += b.m[r][k] * a.m[k][c];
            p.m[r][c] = sum;
        }
    result = p;
    return result;
}

D3DMATRIX& matrix_transpose(D3DMATRIX& result, const D3DMATRIX& m)
{
    // A temporary, because m may be the result itself and would be overwritten halfway.
    D3DMATRIX t;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            t.m[r][c] = m.m[c][r];
    result = t;
    return result;
}

// Scales the rows in place, which puts the scaling before the existing transform; the translation
// in the fourth row stays as it was.
D3DMATRIX& matrix_scale(D3DMATRIX& m, float sx, float sy, float sz)
{
    const float s[3] = {sx, sy, sz};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m.m[r][c] *= s[r];
    return m;
}

// Rows count from 0, so row 1 begins at _21.
D3DVECTOR matrix_get_row1(const D3DMATRIX& m)
{
    return {m._21, m._22, m._23};
}
D3DVECTOR matrix_get_row2(const D3DMATRIX& m)
{
    return {m._31, m._32, m._33};
}

D3DMATRIX& matrix_set_row0(D3DMATRIX& m, float x, float y, float z)
{
    m._11 = x, m._12 = y, m._13 = z;
    return m;
}
D3DMATRIX& matrix_set_row1(D3DMATRIX& m, float x, float y, float z)
{
    m._21 = x, m._22 = y, m._23 = z;
    return m;
}
D3DMATRIX& matrix_set_row2(D3DMATRIX& m, float x, float y, float z)
{
    m._31 = x, m._32 = y, m._33 = z;
    return m;
}

// The fourth column is ignored and nothing is divided by w, so this does not suit a projection
// matrix.
D3DVECTOR vector_transform(const D3DVECTOR& p, const D3DMATRIX& m)
{
    return {p.x * m._11 + p.y * m._21 + p.z * m._31 + m._41,
            p.x * m._12 + p.y * m._22 + p.z * m._32 + m._42,
            p.x * m._13 + p.y * m._23 + p.z * m._33 + m._43};
}

D3DVECTOR vector_rotate(const D3DVECTOR& v, const D3DMATRIX& m)
{
    return {v.x * m._11 + v.y * m._21 + v.z * m._31, v.x * m._12 + v.y * m._22 + v.z * m._32,
            v.x * m._13 + v.y * m._23 + v.z * m._33};
}

D3DVECTOR vector_copy(const D3DVECTOR& v)
{
    return v;
}

// s must not be zero; vector_normalise is the one that handles a zero vector.
D3DVECTOR vector_divide(const D3DVECTOR& v, float s)
{
    return {v.x / s, v.y / s, v.z / s};
}
