/*
 * Builds animations out of frames and resolves an animation and frame number to a frame slot.
 * animsys_init sizes the tables, animsys_add_anim reserves an animation's places,
 * animsys_add_frame fills them one by one, and anim_frame_slot reads them back. Animations and
 * frames live in two global tables, while the object holds the name lists through which a mesh or
 * texture file is loaded once and then shared. Names are compared without regard to case. Misuse
 * and full tables end the program through fatal_error, so the code has no error returns to pass
 * on.
 */
#include "libraries/dx3d/animsys.h"
#include "libraries/dx3d/mesh.h"
#include "libraries/dx3d/text.h"
#include "libraries/dxdraw/msg.h"

#include <cctype>
#include <cstring>
#include <new>
#include <strings.h>

// Both tables are global so that anim_frame_slot works without a c_animsys object; every such
// object would therefore work on the same records. They have no storage until animsys_init.
T_ARRAY<anim3d_t> anims3d_ptr("anims3d_ptr", "anim3d_t");
T_ARRAY<frame3d_t> frame3d_ptr("frame3d_ptr", "frame3d_t");

namespace
{
// The lists keep names in upper case; the caller's text stays as it is.
void copy_upper(char* out, const char* name, int max_chars)
{
    // out needs max_chars + 1 bytes for the terminator. The cast to unsigned char matters because
    // toupper is undefined for negative values.
    int i = 0;
    for (; i < max_chars && name[i]; ++i)
        out[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
    out[i] = 0;
}

// Runs before the lookup and copy: copy_upper would silently cut a longer name, and the cut entry
// would never match the full name again. WALKER01.MSH has 12 characters and just fits. The line is
// the caller's, for the message.
void check_name_length(const char* name, int max_chars, const char* what, int line)
{
    if (static_cast<int>(std::strlen(name)) > max_chars)
        fatal_error("%s[%d] %s name <%s> is to long max [%d]\n", SRC_FILE, line, what, name,
                    max_chars);
}
} // namespace

c_animsys::c_animsys()
    : m_initialised(0), m_animations(0), m_frames(0), m_textures(0), m_meshes(0),
      m_software_textures(0), Meshlist("Meshlist", "meshes_t"),
      Texturelist("Texturelist", "textures_t"), Animnamelist("Animnamelist", "anim_name_t")
{
}

// After an explicit animsys_exit the flag is 0 and nothing is done twice.
c_animsys::~c_animsys()
{
    if (m_initialised) animsys_exit();
}

void c_animsys::check_initialised(int line) const
{
    if (!m_initialised) fatal_error("Animsystem not initialised (%s[%d])\n", SRC_FILE, line);
}

// The counts are fixed capacities: one entry too many is fatal in get_new. Animnamelist gets the
// same size as anims3d_ptr and both start empty, so their slots are handed out in step and a
// name's slot is also its animation's index.
void c_animsys::animsys_init(int meshes, int textures, int frames, int animations)
{
    log_printf("init animsys: meshes %d, textures %d, frames %d, anims %d\n", meshes, textures,
               frames, animations);
    Meshlist.alloc(meshes);
    Texturelist.alloc(textures);
    frame3d_ptr.alloc(frames);
    anims3d_ptr.alloc(animations);
    Animnamelist.alloc(animations);
    m_meshes = meshes;
    m_textures = textures;
    m_frames = frames;
    m_animations = animations;
    m_initialised = 1;
}

// Read only when a texture first enters the list, so it has to be set before the frames are added;
// a texture already listed stays as it was loaded.
void c_animsys::animsys_set_software_textures(int flag)
{
    m_software_textures = flag;
}

int c_animsys::animsys_add_anim(const char* name, int frame_count)
{
    log_printf("adding anim: %s, frames %d\n", name, frame_count);
    check_initialised(__LINE__);
    const int index = anims3d_ptr.get_new();
    log_printf("  - anim index %d\n", index);
    anim3d_t& anim = anims3d_ptr[index];
    anim.frame_count = frame_count;
    log_printf("  - allocate memory for frame indices\n");
    // An animation without places gets a null table; its frame_count then stops every access to
    // it.
    anim.frames = frame_count > 0 ? new (std::nothrow) int[frame_count] : nullptr;
    if (frame_count > 0 && !anim.frames)
        fatal_error("%s[%d] not enough memory to allocated frame index table (anim %d)\n", SRC_FILE,
                    __LINE__, index);
    anim.loaded = 0;
    // The new table holds indeterminate values, and 0 is a valid frame slot, so empty places need
    // the -1 that animsys_add_frame looks for.
    for (int i = 0; i < frame_count; ++i)
        anim.frames[i] = -1;
    log_printf("  - add name to list\n");
    // Must stay paired with the get_new on anims3d_ptr above: find_anim_name_index returns this
    // slot as the animation's index.
    const int name_slot = Animnamelist.get_new();
    // Up to 24 characters fit the 25-byte field, so this check has to come before strcpy. The name
    // keeps its case here, unlike the file names.
    if (static_cast<int>(std::strlen(name)) > ANIM_NAME_MAX)
        fatal_error("%s[%d] anim name is to long max [%d]\n", SRC_FILE, __LINE__, ANIM_NAME_MAX);
    anim_name_t& entry = Animnamelist[name_slot];
    std::memset(entry.name, 0, sizeof entry.name);
    std::strcpy(entry.name, name);
    return index;
}

// Returns the place in Meshlist, not the mesh number. Eight frames naming one file call mesh_load
// once and leave use_count at 8.
int c_animsys::mesh_list_entry(const char* name)
{
    log_printf(" get mesh index: %s\n", name);
    check_name_length(name, ANIM_FILE_MAX, "mesh file", __LINE__);
    // Looks at the flags and data directly, because operator[] is fatal on a free slot.
    for (int i = 0; i < Meshlist.m_size; ++i)
        if (Meshlist.m_used[i] && strcasecmp(Meshlist.m_data[i].name, name) == 0)
        {
            log_printf("  - already used: index %d\n", i);
            Meshlist.m_data[i].use_count += 1;
            return i;
        }
    const int slot = Meshlist.get_new();
    log_printf("  - not yet used: adding to list %d\n", slot);
    meshes_t& entry = Meshlist[slot];
    std::memset(entry.name, 0, sizeof entry.name);
    copy_upper(entry.name, name, ANIM_FILE_MAX);
    entry.mesh = mesh_load(MESH_TYPE_LVERTEX, entry.name);
    entry.use_count = 1;
    return slot;
}

// Works as mesh_list_entry does, with m_software_textures choosing the loader for a new name.
int c_animsys::texture_list_entry(const char* name)
{
    log_printf(" get texture index: %s\n", name);
    check_name_length(name, ANIM_FILE_MAX, "texture file", __LINE__);
    for (int i = 0; i < Texturelist.m_size; ++i)
        if (Texturelist.m_used[i] && strcasecmp(Texturelist.m_data[i].name, name) == 0)
        {
            log_printf("  - already used: index %d\n", i);
            Texturelist.m_data[i].use_count += 1;
            return i;
        }
    const int slot = Texturelist.get_new();
    log_printf("  - not yet used: adding to list %d\n", slot);
    textures_t& entry = Texturelist[slot];
    std::memset(entry.name, 0, sizeof entry.name);
    copy_upper(entry.name, name, ANIM_FILE_MAX);
    entry.texture =
        m_software_textures ? text_add_software_texture(entry.name) : text_add_texture(entry.name);
    entry.use_count = 1;
    return slot;
}

// Puts the frame in the first empty place, so the order of the calls is the order of the frames.
// The result is the slot in frame3d_ptr, not the place within the animation.
int c_animsys::animsys_add_frame(int anim, const char* mesh_file, const char* texture_file)
{
    log_printf("adding frame: anim %d, mesh %s, texture %s\n", anim, mesh_file, texture_file);
    check_initialised(__LINE__);
    // The reference stays good during the calls below, because get_new hands out slots without
    // moving the storage. An unknown anim is fatal here.
    anim3d_t& animation = anims3d_ptr[anim];
    const int mesh_entry = mesh_list_entry(mesh_file);
    const int texture_entry = texture_list_entry(texture_file);
    const int slot = frame3d_ptr.get_new();
    log_printf("  - framelist: frame %d\n", slot);
    frame3d_t& frame = frame3d_ptr[slot];
    // The mesh and texture numbers are copied into the frame, so using it needs no detour through
    // the lists.
    frame.mesh = Meshlist[mesh_entry].mesh;
    frame.texture = Texturelist[texture_entry].texture;
    frame.mesh_list_index = mesh_entry;
    frame.texture_list_index = texture_entry;
    log_printf("  - framelist: mesh       %d\n", frame.mesh);
    log_printf("  - framelist: texture    %d\n", frame.texture);
    log_printf("  - framelist: ld_mesh    %d\n", frame.mesh_list_index);
    log_printf("  - framelist: ld_texture %d\n", frame.texture_list_index);
    // With places {4, -1, -1} the new slot goes to place 1. When none is empty, the animation
    // already has as many frames as it was created for.
    int place = -1;
    for (int i = 0; i < animation.frame_count && place < 0; ++i)
        if (animation.frames[i] == -1) place = i;
    if (place < 0)
        fatal_error("(%s[%d]) no free index in index frame list for anim [%d] max frames (%d)\n",
                    SRC_FILE, __LINE__, anim, animation.frame_count);
    animation.frames[place] = slot;
    log_printf("  - indexlist: index %d\n", place);
    // Set with the first frame, so it does not mean that all places are filled.
    animation.loaded = 1;
    return slot;
}

// Gives the first match, so of two animations with the same name only the earlier is found.
// Without storage m_size is 0 and the answer is -1, not a fatal error.
int c_animsys::find_name(const char* name)
{
    for (int i = 0; i < Animnamelist.m_size; ++i)
        if (Animnamelist.m_used[i] && strcasecmp(Animnamelist.m_data[i].name, name) == 0) return i;
    return -1;
}

// For names that must exist; animsys_anim_exists asks the same question without ending the
// program.
int c_animsys::find_anim_name_index(const char* name)
{
    const int index = find_name(name);
    if (index < 0) fatal_error("find_anim_name_index : anim <%s> not found.\n", name);
    return index;
}

int c_animsys::animsys_anim_exists(const char* name)
{
    return find_name(name) >= 0 ? 1 : 0;
}

// Returns the texture number from the loader, not the list index the name might suggest.
int c_animsys::find_texture_index(const char* name)
{
    for (int i = 0; i < Texturelist.m_size; ++i)
        if (Texturelist.m_used[i] && strcasecmp(Texturelist.m_data[i].name, name) == 0)
            return Texturelist.m_data[i].texture;
    fatal_error("find_texture_index : texture <%s> not found.\n", name);
}

// The frame tables are plain pointers that T_ARRAY does not free, so they are deleted here. Both
// global tables keep their storage until the next animsys_init or the end of the program.
void c_animsys::animsys_exit()
{
    log_printf("Exit animsys\n");
    if (!m_initialised) return;
    log_printf("%s[%d] : \n", SRC_FILE, __LINE__);
    for (int i = 0; i < anims3d_ptr.m_size; ++i)
    {
        if (!anims3d_ptr.m_used[i]) continue;
        log_printf("%s[%d] : \n", SRC_FILE, __LINE__);
        // The animation keeps its slot but no frames, so nothing reaches the
        // freed table.
        delete[] anims3d_ptr.m_data[i].frames;
        anims3d_ptr.m_data[i].frames = nullptr;
        anims3d_ptr.m_data[i].frame_count = 0;
    }
    log_printf("%s[%d] : \n", SRC_FILE, __LINE__);
    Meshlist.delete_array();
    Texturelist.delete_array();
    Animnamelist.delete_array();
    // From here on adding is fatal until animsys_init runs again, and a second exit returns early.
    m_initialised = 0;
}

// With places {7, 9, -1}, frame 1 gives slot 9, frame 2 is fatal as never added and frame 3 as
// outside the animation. The range check comes first because the table itself has no guard.
int anim_frame_slot(int anim, int frame)
{
    const anim3d_t& animation = anims3d_ptr[anim];
    if (frame < 0 || frame >= animation.frame_count)
        fatal_error(" %s(%d) : frame %d outside the %d frames of anim %d\n", SRC_FILE, __LINE__,
                    frame, animation.frame_count, anim);
    const int slot = animation.frames[frame];
    if (slot < 0)
        fatal_error(" %s(%d) : frame %d of anim %d was never added\n", SRC_FILE, __LINE__, frame,
                    anim);
    return slot;
}
