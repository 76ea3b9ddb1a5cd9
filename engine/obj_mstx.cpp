/*
 * Turns an object name into a mesh index and a texture index, and lets textures of equal size
 * share one device surface. A lookup first searches the entry table; on a miss it reads the
 * definition file, reuses any mesh or texture already loaded under the wanted name, loads the rest
 * and stores both in a free entry. The texture cache is separate: a pipeline must be filled with
 * an owner before other textures can join it. From then on, each use compares the texture with the
 * pipeline's current one to decide on a reload.
 */
#include "engine/obj_mstx.h"

#include "libraries/dx3d/d3dev.h"
#include "libraries/dx3d/mesh.h"
#include "libraries/dx3d/text.h"
#include "libraries/dxdraw/inifile.h"
#include "libraries/dxdraw/msg.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

c_mstx_entry g_mstx_table[MSTX_MAX_ENTRIES];
c_txtcache g_txtcache;

namespace
{
// Only fields 0 (mesh), 1 (texture) and 4 (object name) are read, but a line with fewer than six
// is a fatal error, even when it defines another object.
constexpr int k_min_fields = 6;

bool same_text(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The file name without folders (after the last backslash or slash).
std::string file_part(const char* path)
{
    const char* base = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/') base = p + 1;
    return base;
}

// The file name without folders and extension: "ROAD.pcx" and "road" name
// one texture, "ROAD2.PCX" another.
std::string base_name(const char* path)
{
    std::string s = file_part(path);
    // Searching after the folders are gone keeps a dot in a folder name out of it: "v1.2\road"
    // gives "road". Only the last extension goes, so "a.b.pcx" gives "a.b".
    const std::size_t dot = s.rfind('.');
    if (dot != std::string::npos) s.erase(dot);
    return s;
}

int load_texture(const char* name, int software, int whole)
{
    // With software 0 the value of whole has no effect.
    if (software == 0) return text_add_software_texture(name);
    if (whole) return text_add_texture(name);
    return text_add_texture_sysmem(name);
}

// Unlike the texture search this compares the extension too, so "car.x" does not match a mesh
// named "car".
int find_mesh_by_name(const std::string& name)
{
    for (int i = 0; i < _d3d_mesh_ptr.m_size; ++i)
    {
        if (!_d3d_mesh_ptr.m_used[i]) continue;
        const char* text = _d3d_mesh_ptr[i].m_name.get_text();
        if (text && same_text(text, name)) return i;
    }
    return -1;
}

struct t_definition
{
    std::string mesh, texture;
};

// The last definition of `name` in the object-definition file `ini_path`.
t_definition read_definition(const char* name, const char* ini_path)
{
    // Selects the file for the setting reads below, so it has to come first.
    set_ini_filename(ini_path);
    const int count = read_ini_value_setting("objects", "count");
    log_printf("Anim to find: %s\n", name);
    t_definition found;
    for (int i = 0; i < count; ++i)
    {
        char key[16], line[512];
        std::snprintf(key, sizeof key, "%d", i);
        read_ini_string_setting("objects", key, line, sizeof line);
        if (get_ini_arguments_online(line, ",") < k_min_fields)
            fatal_error("(%s):%d. Illegal entry in %s:%d file", SRC_FILE, __LINE__, ini_path, i);
        char field[INI_MAX_ARGUMENT_LENGTH + 2];
        get_ini_argument_string(4, field, sizeof field);
        // Skips one leading space, as in "..., name"; a second one would stay in the name and
        // prevent a match.
        const char* object_name = field[0] == ' ' ? field + 1 : field;
        log_printf("Name: %s\n", object_name);
        // The loop runs on after a match, so a later line of the same name overwrites both
        // results. With no match both strings stay empty.
        if (!same_text(object_name, name)) continue;
        get_ini_argument_string(0, field, sizeof field);
        found.mesh = file_part(field);
        log_printf("Found mesh: %s", found.mesh.c_str());
        get_ini_argument_string(1, field, sizeof field);
        found.texture = file_part(field);
        log_printf("Found texture: %s\n", found.texture.c_str());
    }
    return found;
}

int create_entry(const char* name, char* path, int software, int whole)
{
    log_printf("(%s)%d\n", SRC_FILE, __LINE__);
    int e = 0;
    // A mesh of -1 marks a free entry, so the slot counts as taken only once m_mesh is set below.
    while (e < MSTX_MAX_ENTRIES && g_mstx_table[e].m_mesh != -1)
        ++e;
    if (e == MSTX_MAX_ENTRIES) return -1;
    const std::size_t n = std::strlen(path);
    // Overwrites the caller's buffer in place, so it must be writable. This happens only when an
    // entry is created; a name already in the table leaves the path alone.
    if (n >= 3) std::memcpy(path + n - 3, "INI", 3);
    log_printf("(%s)%d\n", SRC_FILE, __LINE__);
    const t_definition d = read_definition(name, path);
    log_printf("(%s)%d\n", SRC_FILE, __LINE__);
    int mesh = find_mesh_by_name(d.mesh);
    if (mesh == -1) mesh = mesh_load(MESH_TYPE_LVERTEX, d.mesh.c_str());
    log_printf("(%s)%d\n", SRC_FILE, __LINE__);
    int texture = find_texture_by_name(d.texture.c_str());
    if (texture == -1) texture = load_texture(d.texture.c_str(), software, whole);
    c_mstx_entry& entry = g_mstx_table[e];
    entry.m_mesh = mesh;
    entry.m_texture = texture;
    std::snprintf(entry.m_name, sizeof entry.m_name, "%s", name);
    log_printf("Created ANIM %s with index %d: Mesh:%d Texture:%d\n", name, e, mesh, texture);
    return e;
}
} // namespace

int get_mstx_entry(const char* name, char* path, int& mesh, int& texture, int software, int whole)
{
    int e = 0;
    while (e < MSTX_MAX_ENTRIES &&
           (g_mstx_table[e].m_mesh == -1 || !same_text(g_mstx_table[e].m_name, name)))
        ++e;
    // software and whole count only here: a name already in the table returns its stored texture,
    // however it was loaded.
    if (e == MSTX_MAX_ENTRIES) e = create_entry(name, path, software, whole);
    if (e < 0) fatal_error("Error during object loading. (%s):%d", SRC_FILE, __LINE__);
    mesh = g_mstx_table[e].m_mesh;
    texture = g_mstx_table[e].m_texture;
    return 1;
}

int find_texture_by_name(const char* name)
{
    log_printf("Zoeken naar: %s\n", name);
    const std::string wanted = base_name(name);
    for (int i = 0; i < _d3d_texture_ptr.m_size; ++i)
    {
        if (!_d3d_texture_ptr.m_used[i]) continue;
        const char* text = _d3d_texture_ptr[i].m_name.get_text();
        if (!text) fatal_error(" %s(%d) : string is not initialised\n", SRC_FILE, __LINE__);
        log_printf("Compare %s with", text);
        log_printf(" %s\n", name);
        // The first match in slot order wins, and the extension is ignored on both sides.
        if (same_text(base_name(text), wanted))
        {
            log_printf("Found %s\n", text);
            return i;
        }
    }
    log_printf("Need to create new texture %s\n", name);
    return -1;
}

int get_texture(const char* name, int software, int whole)
{
    const int t = find_texture_by_name(name);
    return t != -1 ? t : load_texture(name, software, whole);
}

void c_txtcache::fill_pipeline(int pipeline, int texture)
{
    log_printf("TXTCACHE Filling pipeline %d\n", pipeline);
    log_printf("TXTCACHE Filling with texture %d\n", texture);
    // The mask maps any number onto the two pipelines: 2 means pipeline 0, 3 means pipeline 1.
    t_pipeline& p = m_pipelines[pipeline & 1];
    // add_to_pipeline and use_texture both test this mode, so the owner needs it too, or it would
    // not be reloaded after another texture had replaced its picture.
    _d3d_texture_ptr[texture].m_load_mode = TXTCACHE_LOAD_MODE;
    p.m_owner = texture;
    p.m_current = texture;
    p.m_filled = 1;
}

bool c_txtcache::add_to_pipeline(int pipeline, int texture)
{
    log_printf("TXTCACHE Adding to pipeline %d\n", pipeline);
    log_printf("TXTCACHE Adding texture %d\n", texture);
    const t_pipeline& p = m_pipelines[pipeline & 1];
    if (!p.m_filled)
    {
        log_printf("Texture cache not yet filled while adding\n");
        return false;
    }
    // The owner itself (a second object of the owner's name) already has it.
    if (texture == p.m_owner) return true;
    c_texture& t = _d3d_texture_ptr[texture];
    // A texture loaded as a whole for other objects is never reloaded into
    // the shared surface: it keeps its own picture.
    if (t.m_load_mode != TXTCACHE_LOAD_MODE)
    {
        log_printf("Texture %d not loaded for the cache\n", texture);
        return false;
    }
    const c_texture& owner = _d3d_texture_ptr[p.m_owner];
    if (t.m_width != owner.m_width || t.m_height != owner.m_height)
    {
        log_printf("Texture cache width (%d) not equal to texture width (%d)\n", t.m_width,
                   owner.m_width);
        return false;
    }
    // Its own device texture, if it had one, is no longer drawn.
    if (t.m_device_texture && t.m_device_texture != t.m_system_texture &&
        t.m_device_texture != owner.m_device_texture)
        d3d_device.device()->release_texture(t.m_device_texture);
    // Drops this texture's reference to its old surface, then takes one on the owner's, so each
    // sharer holds its own count. The device texture and handle are copied without a count, hence
    // the comparison with the owner's before the release above. m_current stays unchanged, so the
    // first use of the new member triggers a reload.
    if (t.m_device_surface) t.m_device_surface->release();
    t.m_device_surface = owner.m_device_surface;
    if (t.m_device_surface) t.m_device_surface->add_ref();
    t.m_device_texture = owner.m_device_texture;
    t.m_handle = owner.m_handle;
    return true;
}

int c_txtcache::is_filled(int pipeline) const
{
    return m_pipelines[pipeline & 1].m_filled;
}

void c_txtcache::use_texture(int texture)
{
    if (texture < 0) return;
    c_texture& t = _d3d_texture_ptr[texture];
    for (t_pipeline& p : m_pipelines)
    {
        // With owner 5 and member 7, drawing 5, 7, 7, 5 reloads twice: at the first 7 and at the
        // last 5.
        if (!p.m_filled || t.m_load_mode != TXTCACHE_LOAD_MODE || p.m_current == texture) continue;
        // Having the load mode is not enough: a texture that has not joined this pipeline has
        // another surface and must not change its m_current.
        if (t.m_device_surface != _d3d_texture_ptr[p.m_owner].m_device_surface) continue;
        text_reload_texture(texture);
        p.m_current = texture;
    }
}

void c_txtcache::reset()
{
    for (t_pipeline& p : m_pipelines)
        p.m_current = -1;
}
