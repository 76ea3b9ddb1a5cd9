/*
 * Loads, copies and draws indexed triangle meshes kept in a table and addressed by slot. A mesh
 * gets its type first, then its arrays, and holds either plain or pre-coloured vertices; the type
 * decides which array the accessors, the loader and the draw call use. Loading checks the file's
 * counts, numbers and indices before they reach the device. For textures that live in a cell of
 * the shared accumulator, the texture coordinates are rewritten to that cell on drawing, while the
 * loaded ones are kept aside so that a mesh can be mapped again.
 */
#include "libraries/dx3d/mesh.h"
#include "libraries/dx3d/d3dev.h"
#include "libraries/dx3d/material.h"
#include "libraries/dx3d/text.h"
#include "libraries/dxdraw/fileio.h"
#include "libraries/dxdraw/lefile.h"
#include "libraries/dxdraw/msg.h"

#include <cmath>
#include <cstdio>
#include <cstring>

T_ARRAY<c_mesh> _d3d_mesh_ptr("_d3d_mesh_ptr", "c_mesh");

// m_type is the type asked for, m_alloc_type the type of the arrays that exist; they differ
// between set_type and allocate. A mapped texture of -1 means not mapped to any cell.
c_mesh::c_mesh()
    : m_type(MESH_TYPE_NONE), m_alloc_type(MESH_TYPE_NONE), m_fill_override(MESH_FILL_NORMAL),
      m_vertices(nullptr), m_vertex_count(0), m_lvertices(nullptr), m_lvertex_count(0),
      m_indices(nullptr), m_index_count(0), m_mapped_texture(-1)
{
}

c_mesh::~c_mesh()
{
    release_arrays();
    m_name.free();
}

// Leaves m_type alone, so allocate can follow directly. Clearing m_alloc_type makes set_type
// possible again, and the kept texture coordinates go because they belong to the old vertices.
void c_mesh::release_arrays()
{
    delete[] m_vertices;
    delete[] m_lvertices;
    delete[] m_indices;
    m_vertices = nullptr;
    m_lvertices = nullptr;
    m_indices = nullptr;
    m_vertex_count = 0;
    m_lvertex_count = 0;
    m_index_count = 0;
    m_alloc_type = MESH_TYPE_NONE;
    m_original_uv.clear();
}

void c_mesh::check_initialised() const
{
    if (m_alloc_type == MESH_TYPE_NONE)
        fatal_error(" %s(%d) : mesh has not been initialised\n", SRC_FILE, __LINE__);
}

// The type can change only while there are no arrays, since it says which of the two vertex arrays
// is in use.
void c_mesh::set_type(int type)
{
    if (m_alloc_type != MESH_TYPE_NONE)
        fatal_error(" %s(%d) : illegal change of mesh type\n", SRC_FILE, __LINE__);
    m_type = type;
}

// Needs set_type first. Existing arrays are dropped, so a mesh may be allocated again; its
// vertices and indices then have to be filled anew.
void c_mesh::allocate(int vertex_count, int index_count)
{
    if (m_type != MESH_TYPE_VERTEX && m_type != MESH_TYPE_LVERTEX)
        fatal_error(" %s(%d) : error unknown mesh type init\n", SRC_FILE, __LINE__);
    if (vertex_count <= 0)
        fatal_error(" %s(%d) : trying to allocate negative or zero vertices %d\n", SRC_FILE,
                    __LINE__, vertex_count);
    release_arrays();
    if (m_type == MESH_TYPE_VERTEX)
    {
        m_vertices = new D3DVERTEX[vertex_count]();
        m_vertex_count = vertex_count;
    }
    else
    {
        m_lvertices = new D3DLVERTEX[vertex_count]();
        m_lvertex_count = vertex_count;
    }
    // At least one element, so the pointer is not null for a mesh without indices; the count stays
    // 0 and set_index still refuses every index.
    m_indices = new std::int16_t[index_count > 0 ? index_count : 1]();
    m_index_count = index_count > 0 ? index_count : 0;
    // Set last: from here on the mesh counts as initialised and its type is fixed.
    m_alloc_type = m_type;
}

// The type is checked before the array, so a call on the wrong kind of mesh is reported as that
// and not as missing vertices. The reference is good until the arrays are released or allocated
// again.
D3DVERTEX& c_mesh::get_vertex(int index)
{
    if (m_type != MESH_TYPE_VERTEX)
        fatal_error(" %s(%d) : mesh is not of requested VERTEX type\n", SRC_FILE, __LINE__);
    if (!m_vertices)
        fatal_error(" %s(%d) : vertices were not (yet) allocated\n", SRC_FILE, __LINE__);
    if (index < 0 || index >= m_vertex_count)
        fatal_error(" %s(%d) : index %d is out of VERTEX bounds [0..%d]\n", SRC_FILE, __LINE__,
                    index, m_vertex_count);
    return m_vertices[index];
}

D3DLVERTEX& c_mesh::get_lvertex(int index)
{
    if (m_type != MESH_TYPE_LVERTEX)
        fatal_error(" %s(%d) : mesh is not of requested LVERTEX type\n", SRC_FILE, __LINE__);
    if (!m_lvertices)
        fatal_error(" %s(%d) : vertices were not (yet) allocated\n", SRC_FILE, __LINE__);
    if (index < 0 || index >= m_lvertex_count)
        fatal_error(" %s(%d) : index %d is out of LVERTEX bounds [0..%d]\n", SRC_FILE, __LINE__,
                    index, m_lvertex_count);
    return m_lvertices[index];
}

// The mesh's type decides what is stored. A plain vertex put into a pre-coloured mesh loses its
// normal and becomes white with alpha 0.
void c_mesh::set_vertex(int index, const D3DVERTEX& v)
{
    if (m_type == MESH_TYPE_LVERTEX)
    {
        D3DLVERTEX& d = get_lvertex(index);
        d.x = v.x;
        d.y = v.y;
        d.z = v.z;
        d.reserved = 0;
        d.color = 0x00FFFFFF;
        d.specular = 0;
        d.tu = v.tu;
        d.tv = v.tv;
        return;
    }
    get_vertex(index) = v;
}

// The other direction: a pre-coloured vertex put into a plain mesh loses both its colours.
void c_mesh::set_vertex(int index, const D3DLVERTEX& v)
{
    if (m_type == MESH_TYPE_VERTEX)
    {
        // Drawn without lights: the normal only has to be harmless.
        D3DVERTEX& d = get_vertex(index);
        d = D3DVERTEX{v.x, v.y, v.z, 0.0f, 1.0f, 0.0f, v.tu, v.tv};
        return;
    }
    get_lvertex(index) = v;
}

// Checks the position only. That value names an existing vertex is up to the caller; load checks
// it for files.
void c_mesh::set_index(int index, std::int16_t value)
{
    if (!m_indices || index < 0 || index >= m_index_count)
        fatal_error(" %s(%d) : index %d is out of index bounds [0..%d]\n", SRC_FILE, __LINE__,
                    index, m_index_count);
    m_indices[index] = value;
}

// Any type but VERTEX gives the pre-coloured count, which is 0 for a mesh without arrays.
int c_mesh::vertex_count() const
{
    return m_type == MESH_TYPE_VERTEX ? m_vertex_count : m_lvertex_count;
}

// Works from the current vertices, so it has to run again after they change; load and copy_from do
// so at their end.
void c_mesh::calc_bounding_box()
{
    if (m_type != MESH_TYPE_VERTEX && m_type != MESH_TYPE_LVERTEX)
        fatal_error(" %s(%d) : error unknown mesh type init\n", SRC_FILE, __LINE__);
    const int n = vertex_count();
    float x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 0, z1 = 0;
    for (int i = 0; i < n; ++i)
    {
        float x, y, z;
        if (m_type == MESH_TYPE_VERTEX)
            x = m_vertices[i].x, y = m_vertices[i].y, z = m_vertices[i].z;
        else
            x = m_lvertices[i].x, y = m_lvertices[i].y, z = m_lvertices[i].z;
        // The first vertex seeds all six limits. Starting from 0 instead would stretch a mesh
        // lying between x = 5 and x = 9 to the origin. Without vertices the box is a point at the
        // origin.
        if (i == 0 || x < x0) x0 = x;
        if (i == 0 || y < y0) y0 = y;
        if (i == 0 || z < z0) z0 = z;
        if (i == 0 || x > x1) x1 = x;
        if (i == 0 || y > y1) y1 = y;
        if (i == 0 || z > z1) z1 = z;
    }
    // Four corners go round the z0 face and four round the z1 face in the same order, so corner i
    // + 4 lies opposite corner i.
    const D3DVECTOR corners[8] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0},
                                  {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}};
    for (int i = 0; i < 8; ++i)
        m_bbox.m_corners[i] = corners[i];
    // The radius is half the diagonal of the box seen along y; height plays no part. A box 6 wide
    // and 8 deep gives 3 and 4, so 5.
    const float hx = (x1 - x0) / 2.0f;
    const float hz = (z1 - z0) / 2.0f;
    m_bbox.m_radius = std::sqrt(hx * hx + hz * hz);
    m_bbox.m_valid = 1;
}

namespace
{
// One vertex record as the file holds it, whichever version.
struct t_mesh_record
{
    // The order is that of the file, and the floats must stay adjacent: read_vertex_record fills
    // them in one run from x on. Version 0 stops after tv.
    float x, y, z, nx, ny, nz, tu, tv;
    float r, g, b, a;
};

// Each record has one more byte after its floats, so it takes 33 bytes in version 0 and 49 in
// version -1.
constexpr int k_record_floats_v0 = 8;
constexpr int k_record_floats_v1 = 12;

// A component outside 0..1 (or not a number) would spill into the
// neighbouring channel once packed.
std::uint32_t colour_byte(float c)
{
    // Written as a negated test so that NaN becomes 0 as well.
    if (!(c >= 0.0f)) c = 0.0f;
    if (c > 1.0f) c = 1.0f;
    // Truncates rather than rounds: 0.5 gives 127, and only 1.0 gives 255.
    return static_cast<std::uint32_t>(c * 255.0f);
}

// Packs as 0xAARRGGBB: red 1, green 0.5, blue 0 and alpha 0 give 0x00FF7F00.
std::uint32_t pack_colour(const t_mesh_record& r)
{
    return colour_byte(r.a) << 24 | colour_byte(r.r) << 16 | colour_byte(r.g) << 8 |
           colour_byte(r.b);
}

void read_exact(c_le_file& f, void* out, size_t bytes, const char* name)
{
    if (f.bytes(out, bytes)) return;
    // A short read has two causes; the stream's error flag tells a failing disk from a file that
    // is too short.
    if (std::ferror(f.file()))
        fatal_error(" %s(%d) : error reading <%s>\n", SRC_FILE, __LINE__, name);
    fatal_error(" %s(%d) : unexpected end of file in <%s>\n", SRC_FILE, __LINE__, name);
}

std::int32_t read_int32(c_le_file& f, const char* name)
{
    unsigned char b[4];
    read_exact(f, b, 4, name);
    return le_i32(b);
}

// The one place that knows the versions: 0 has no colours, -1 has them, and anything else is
// refused.
int record_floats(int version, const char* name)
{
    if (version != 0 && version != -1)
        fatal_error(" %s(%d) : unsupported version number (%d) in <%s>\n", SRC_FILE, __LINE__,
                    version, name);
    return version == 0 ? k_record_floats_v0 : k_record_floats_v1;
}

// The largest magnitude of each float of a record: positions (a sky dome is
// the largest mesh), normals, texture coordinates (repeats of a texture)
// and colour components. NaN passes every comparison; values beyond these
// reach the bounding box, the box test, the damage code and the rasteriser's
// fixed-point texture steps out of their range.
constexpr float k_max_record_value[k_record_floats_v1] = {
    1.0e6f, 1.0e6f, 1.0e6f, 1.0e3f, 1.0e3f, 1.0e3f, 1.0e4f, 1.0e4f, 1.0e3f, 1.0e3f, 1.0e3f, 1.0e3f};

t_mesh_record read_vertex_record(c_le_file& f, int version, const char* name, int vertex)
{
    const int floats = record_floats(version, name);
    // Sized for the longer record, plus its closing byte, which is read to stay in step with the
    // file but not stored.
    unsigned char raw[k_record_floats_v1 * 4 + 1];
    read_exact(f, raw, static_cast<size_t>(floats) * 4 + 1, name);
    // Zeroed, because version 0 leaves the colour components unread.
    t_mesh_record r{};
    float* out = &r.x;
    for (int i = 0; i < floats; ++i)
    {
        out[i] = le_f32(raw + 4 * i);
        // The negated comparison refuses NaN, and infinity exceeds every limit.
        if (!(std::fabs(out[i]) <= k_max_record_value[i]))
            fatal_error(" %s(%d) : Bad number %g in value %d of vertex %d in <%s>\n", SRC_FILE,
                        __LINE__, static_cast<double>(out[i]), i, vertex, name);
    }
    return r;
}

// The mesh type, not the file version, picks the array. A plain mesh drops the file's colours; a
// pre-coloured one takes white with alpha 0 from version 0, which has none.
void store_record(c_mesh& mesh, int index, const t_mesh_record& r, int version)
{
    if (mesh.m_type == MESH_TYPE_VERTEX)
    {
        mesh.get_vertex(index) = D3DVERTEX{r.x, r.y, r.z, r.nx, r.ny, r.nz, r.tu, r.tv};
        return;
    }
    const std::uint32_t colour = version == 0 ? 0x00FFFFFFu : pack_colour(r);
    mesh.get_lvertex(index) = D3DLVERTEX{r.x, r.y, r.z, 0, colour, 0, r.tu, r.tv};
}
} // namespace

// Needs set_type first, because allocate and store_record go by the type. The file holds an
// optional version, the vertex and triangle counts, the vertex records and then the triangles.
void c_mesh::load(const char* file_name)
{
    m_name.assign(file_name);
    log_printf("**** LOADING MESH ****\n");
    log_printf("mesh      : [%s]\n", file_name);
    std::FILE* stream = rc_fopen(file_name);
    if (!stream)
        fatal_error("%s(%d) : Unable to load object, can't open file %s", SRC_FILE, __LINE__,
                    file_name);
    c_le_file f(stream);
    int version = 0;
    // A version is negative and a count is not, so the first number tells which it is: 300 means
    // version 0 with 300 vertices, while -1 is a version and the count follows.
    int vertices = read_int32(f, file_name);
    if (vertices < 0)
    {
        version = vertices;
        vertices = read_int32(f, file_name);
    }
    const int triangles = read_int32(f, file_name);
    // Three int16 indices a triangle: a count beyond what the index array can
    // hold is a corrupt file, not a mesh.
    if (triangles < 0 || triangles > 0x7FFFFFFF / 3)
        fatal_error(" %s(%d) : illegal triangle count %d in <%s>\n", SRC_FILE, __LINE__, triangles,
                    file_name);
    // Nothing is sized from counts the rest of the file cannot hold.
    const long long record = record_floats(version, file_name) * 4LL + 1;
    const long long triangle_bytes = triangles * 9LL;
    // The sum is done in 64 bits, where int counts cannot overflow it: 100 version 0 vertices and
    // 50 triangles need 3300 + 450 = 3750 bytes. A negative vertex count is refused separately, as
    // it would lower the sum.
    if (vertices < 0 || !f.holds(1, vertices * record + triangle_bytes))
        fatal_error(" %s(%d) : unexpected end of file in <%s>\n", SRC_FILE, __LINE__, file_name);
    // Three times the triangle count fits an int thanks to the check above. A file with zero
    // vertices is refused by allocate.
    allocate(vertices, triangles * 3);
    log_printf("vertices  : %d\n", vertices);
    log_printf("triangles : %d\n", triangles);
    log_printf("load vertex data {\n");
    for (int i = 0; i < vertices; ++i)
        store_record(*this, i, read_vertex_record(f, version, file_name, i), version);
    log_printf("}\n");
    log_printf("loading triangle data {\n");
    for (int t = 0; t < triangles; ++t)
    {
        // Three 16-bit indices and three further bytes, which are read but not stored.
        unsigned char raw[9];
        read_exact(f, raw, sizeof raw, file_name);
        for (int k = 0; k < 3; ++k)
        {
            const std::int16_t value = le_i16(raw + 2 * k);
            // The device gets these indices unchanged when the mesh is drawn, so each must name a
            // loaded vertex. Being signed 16-bit, they reach no further than vertex 32767.
            if (value < 0 || value >= vertices)
                fatal_error(" %s(%d) : triangle %d has index %d outside [0..%d] in <%s>\n",
                            SRC_FILE, __LINE__, t, value, vertices - 1, file_name);
            m_indices[3 * t + k] = value;
        }
    }
    log_printf("}\n");
    calc_bounding_box();
    rc_fclose(stream);
}

// This mesh needs its own type set beforehand; if it differs from the source's, set_vertex
// converts each vertex. The source must be another mesh, since the arrays here are released first.
// source_slot serves only the error text.
void c_mesh::copy_from(const c_mesh& source, int source_slot)
{
    release_arrays();
    int count = 0;
    if (source.m_type == MESH_TYPE_VERTEX)
        count = source.m_vertex_count;
    else if (source.m_type == MESH_TYPE_LVERTEX)
        count = source.m_lvertex_count;
    else
        fatal_error(" %s(%d) : corrupt mesh type, during copy : filename[%s] mesh number [%d]\n",
                    SRC_FILE, __LINE__, source.m_name.get_text(), source_slot);
    allocate(count, source.m_index_count);
    // The checked accessors are not const; the source is only read through them.
    c_mesh& src = const_cast<c_mesh&>(source);
    for (int i = 0; i < count; ++i)
    {
        if (source.m_type == MESH_TYPE_VERTEX)
            set_vertex(i, src.get_vertex(i));
        else
            set_vertex(i, src.get_lvertex(i));
    }
    for (int i = 0; i < source.m_index_count; ++i)
        set_index(i, source.m_indices[i]);
    // A source already mapped into an atlas cell hands on the coordinates it
    // was loaded with: the copy is not mapped yet.
    for (size_t i = 0; i < source.m_original_uv.size() / 2; ++i)
    {
        set_uv(static_cast<int>(i), source.m_original_uv[2 * i], source.m_original_uv[2 * i + 1]);
    }
    calc_bounding_box();
}

// Maps from the kept coordinates, not the current ones, so mapping to a second cell does not build
// on the first. With left 0.25 and step_u 0.125, a tu of 0.5 becomes 0.3125, and so does -0.5, as
// the sign is dropped.
void c_mesh::map_uv_to_cell(float left, float top, float step_u, float step_v)
{
    const int n = vertex_count();
    // Only the first mapping saves the coordinates; a later one would save those of a cell.
    if (m_original_uv.empty())
    {
        m_original_uv.resize(static_cast<size_t>(n) * 2);
        for (int i = 0; i < n; ++i)
        {
            m_original_uv[2 * i] =
                m_type == MESH_TYPE_VERTEX ? m_vertices[i].tu : m_lvertices[i].tu;
            m_original_uv[2 * i + 1] =
                m_type == MESH_TYPE_VERTEX ? m_vertices[i].tv : m_lvertices[i].tv;
        }
    }
    for (int i = 0; i < n; ++i)
        set_uv(i, left + step_u * std::fabs(m_original_uv[2 * i]),
               top + step_v * std::fabs(m_original_uv[2 * i + 1]));
}

// Checks neither index nor arrays: callers keep i below vertex_count().
void c_mesh::set_uv(int i, float tu, float tv)
{
    if (m_type == MESH_TYPE_VERTEX)
        m_vertices[i].tu = tu, m_vertices[i].tv = tv;
    else
        m_lvertices[i].tu = tu, m_lvertices[i].tv = tv;
}

void mesh_init(int count)
{
    _d3d_mesh_ptr.alloc(count);
}

int mesh_load(int type, const char* file_name)
{
    const int slot = _d3d_mesh_ptr.get_new();
    c_mesh& mesh = _d3d_mesh_ptr[slot];
    mesh.set_type(type);
    mesh.load(file_name);
    return slot;
}

int mesh_copy(int mesh_slot)
{
    c_mesh& source = _d3d_mesh_ptr[mesh_slot];
    const int slot = _d3d_mesh_ptr.get_new();
    c_mesh& copy = _d3d_mesh_ptr[slot];
    // set_type refuses a mesh that has arrays, so the slot is emptied first.
    copy.release_arrays();
    copy.set_type(source.m_type);
    copy.copy_from(source, mesh_slot);
    copy.m_name.assign("copy mesh");
    // The copy has its original coordinates, so its first draw with a software texture must map
    // them.
    copy.m_mapped_texture = -1;
    return slot;
}

// A texture with its own handle is bound directly and the mesh keeps its coordinates. A software
// texture is a cell of the accumulator, texture 0, so the mesh's coordinates are moved into that
// cell instead.
void mesh_draw_textured(int mesh_slot, int texture_slot)
{
    c_texture& texture = _d3d_texture_ptr[texture_slot];
    if (!texture.m_software)
    {
        material_ptr[default_material]->bind_texture(texture_slot, texture.m_handle);
        d3d_device.set_texture(texture_slot);
    }
    else
    {
        c_mesh& mesh = _d3d_mesh_ptr[mesh_slot];
        // Remaps only when the texture changes; a mesh drawn in turn with two software textures is
        // mapped again at each change.
        if (mesh.m_mapped_texture != texture_slot)
        {
            mesh_map_uv_to_cell(mesh_slot, texture_slot);
            mesh.m_mapped_texture = texture_slot;
        }
        // The cells lie in the accumulator: it must be bound, also after
        // something was drawn without a texture.
        d3d_device.set_texture(0);
    }
    mesh_draw(mesh_slot);
}

void mesh_draw(int mesh_slot)
{
    c_mesh& mesh = _d3d_mesh_ptr[mesh_slot];
    mesh.check_initialised();
    // The fill mode belongs to the device and is shared by all meshes, so an override is undone
    // after the draw. Without one, the device is not touched.
    const int previous = d3d_device.m_fill_mode;
    int wanted = previous;
    if (mesh.m_fill_override == MESH_FILL_WIREFRAME)
        wanted = static_cast<int>(plat::FILL_WIREFRAME);
    else if (mesh.m_fill_override == MESH_FILL_POINTS)
        wanted = static_cast<int>(plat::FILL_POINT);
    if (wanted != previous) d3d_device.set_fill_mode(wanted);
    const bool lit = mesh.m_type == MESH_TYPE_LVERTEX;
    // The vertex type passed must match the array passed, as the device sees only an untyped
    // pointer. Reading the indices as unsigned changes nothing for those from load, which are
    // never negative.
    const HRESULT hr = d3d_device.device()->draw_indexed_primitive(
        plat::PT_TRIANGLELIST, lit ? plat::VT_LVERTEX : plat::VT_VERTEX,
        lit ? static_cast<const void*>(mesh.m_lvertices)
            : static_cast<const void*>(mesh.m_vertices),
        static_cast<std::uint32_t>(mesh.vertex_count()),
        reinterpret_cast<const std::uint16_t*>(mesh.m_indices),
        static_cast<std::uint32_t>(mesh.m_index_count), plat::DP_WAIT);
    if (failed(hr))
        fatal_error(" %s(%d) : D3DError DrawPrimitive (mesh:%s): %s\n", SRC_FILE, __LINE__,
                    mesh.m_name.get_text(), d3d_error_text(hr));
    if (wanted != previous) d3d_device.set_fill_mode(previous);
}

// Does not record the texture in m_mapped_texture; mesh_draw_textured does that itself after the
// call.
void mesh_map_uv_to_cell(int mesh_slot, int texture_slot)
{
    const c_texture& texture = _d3d_texture_ptr[texture_slot];
    _d3d_mesh_ptr[mesh_slot].map_uv_to_cell(texture.m_cell[CELL_LEFT], texture.m_cell[CELL_TOP],
                                            accumulator_step_u, accumulator_step_v);
}
