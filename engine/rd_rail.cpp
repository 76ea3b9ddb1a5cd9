/*
 * Fills g_rails from a file of start points and extents, deriving each rail's ground length and
 * heading as it is stored.
 */
#include "engine/rd_rail.h"

#include "engine/rd_file.h"
#include "libraries/dx3d/math3d.h"
#include "libraries/dxdraw/msg.h"

#include <cmath>

T_ARRAY<c_rail> g_rails("g_rails", "c_rail");

c_rail::c_rail()
{
    matrix_identity(m_matrix);
}

void c_rail::set(const D3DVECTOR& start, const D3DVECTOR& extent)
{
    m_start = start;
    m_extent = extent;
    m_length = std::sqrt(extent.x * extent.x + extent.z * extent.z);
    // A rail without ground length has no direction: it keeps (0, 0), not NaN.
    float nx = 0.0f, nz = 0.0f;
    if (m_length > 0.0f) nx = extent.x / m_length, nz = extent.z / m_length;
    // Zero points along +z, where atan2 gives a quarter turn that is taken off again; +x gives
    // minus a quarter of the table. Height plays no part.
    m_heading = (std::atan2(nz, nx) - k_math_pi / 2) * table_entries_float / (2 * k_math_pi);
}

void load_rails(const char* path)
{
    c_stage_file file(path);
    if (!file.is_open())
        fatal_error("%s(%d) - File open failed for file %s.\n", SRC_FILE, __LINE__, path);
    const int count = file.read_int32();
    // Six floats of four bytes make 24.
    file.expect_records(count, 24);
    g_rails.alloc(count);
    for (int i = 0; i < count; ++i)
    {
        D3DVECTOR start, extent;
        start.x = file.read_float();
        start.y = file.read_float();
        start.z = file.read_float();
        extent.x = file.read_float();
        extent.y = file.read_float();
        extent.z = file.read_float();
        g_rails[g_rails.get_new()].set(start, extent);
    }
}
