// The 3D library's maths: sine/cosine tables in angle units (a power of two
// to a full turn) and the matrix and vector helpers.
//
// Conventions: row vectors (p' = p x M); matrix_multiply(r, a, b) is b x a, so
// a point transformed by r is transformed by b first, then by a. Every
// matrix function writes its result into the caller's matrix and returns it;
// results may alias arguments.
#pragma once
#include "libraries/dx3d/d3dtypes.h"

#include <cmath>
#include <cstdint>

extern std::int32_t nb_table_entries; // angle units in a full turn
extern float table_entries_float;     // the same as a float: units = radians / 2pi x this
extern std::int32_t table_mask;       // nb_table_entries - 1: lookups take angle & table_mask
extern float* sin_table;
extern float* cos_table;
extern D3DMATRIX identity_matrix;
extern D3DMATRIX zero_matrix;

void math3d_init(int entries);
int is_power_of_two(std::int32_t value);
int lowest_set_bit(std::uint32_t mask); // 32 for a mask of 0

// The one value of pi of the game's maths (single precision, as the tables use).
constexpr float k_math_pi = 3.14159265358979f;
constexpr float k_math_two_pi = 2 * k_math_pi;

// Table lookups with wrap-around (negative angles work).
inline float table_sin(int angle)
{
    return sin_table[angle & table_mask];
}
inline float table_cos(int angle)
{
    return cos_table[angle & table_mask];
}

D3DMATRIX& matrix_identity(D3DMATRIX& result);
D3DMATRIX& matrix_zero(D3DMATRIX& result);
D3DMATRIX& matrix_projection(D3DMATRIX& result, float near_plane, float far_plane, float fov);
D3DMATRIX& d3du_view_matrix(D3DMATRIX& result, const D3DVECTOR& from, const D3DVECTOR& at,
                            const D3DVECTOR& world_up, float roll);
D3DMATRIX& d3du_look_at_matrix(D3DMATRIX& result, const D3DVECTOR& from, const D3DVECTOR& at,
                               const D3DVECTOR& world_up);
D3DMATRIX& matrix_rotate_x(D3DMATRIX& result, float radians);
D3DMATRIX& matrix_rotate_y(D3DMATRIX& result, float radians);
D3DMATRIX& matrix_rotate_z(D3DMATRIX& result, float radians);
D3DMATRIX& matrix_rotate_x_table(D3DMATRIX& result, int angle);
D3DMATRIX& matrix_rotate_y_table(D3DMATRIX& result, int angle);
D3DMATRIX& matrix_rotate_z_table(D3DMATRIX& result, int angle);
D3DMATRIX& matrix_multiply(D3DMATRIX& result, const D3DMATRIX& a, const D3DMATRIX& b);
D3DMATRIX& matrix_transpose(D3DMATRIX& result, const D3DMATRIX& m);
D3DMATRIX& matrix_scale(D3DMATRIX& m, float sx, float sy, float sz);
D3DVECTOR matrix_get_row1(const D3DMATRIX& m);
D3DVECTOR matrix_get_row2(const D3DMATRIX& m);
D3DMATRIX& matrix_set_row0(D3DMATRIX& m, float x, float y, float z);
D3DMATRIX& matrix_set_row1(D3DMATRIX& m, float x, float y, float z);
D3DMATRIX& matrix_set_row2(D3DMATRIX& m, float x, float y, float z);

D3DVECTOR vector_transform(const D3DVECTOR& p, const D3DMATRIX& m); // p x m, w = 1
D3DVECTOR vector_rotate(const D3DVECTOR& v, const D3DMATRIX& m);    // upper 3 x 3 only
D3DVECTOR vector_copy(const D3DVECTOR& v);
D3DVECTOR vector_divide(const D3DVECTOR& v, float s);

// Small vector helpers shared by the library and the engine.
inline D3DVECTOR vector_add(const D3DVECTOR& a, const D3DVECTOR& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline D3DVECTOR vector_subtract(const D3DVECTOR& a, const D3DVECTOR& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline float vector_dot(const D3DVECTOR& a, const D3DVECTOR& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline D3DVECTOR vector_cross(const D3DVECTOR& a, const D3DVECTOR& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// A zero vector stays zero rather than becoming NaN.
inline D3DVECTOR vector_normalise(const D3DVECTOR& v)
{
    const float l = std::sqrt(vector_dot(v, v));
    return l > 0.0f ? D3DVECTOR{v.x / l, v.y / l, v.z / l} : D3DVECTOR{};
}
