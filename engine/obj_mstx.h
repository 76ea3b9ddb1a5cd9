// Meshes and textures for a stage's placed objects: the object table turns
// an object name into a mesh and a texture from the stage's object-definition
// file, sharing both between objects of one name; the texture cache lets
// equally sized textures share one surface and reloads the one drawn.
#pragma once
#include <cstdint>

class c_mstx_entry
{
  public:
    char m_name[128] = {};
    std::int32_t m_mesh = -1; // -1: free entry
    std::int32_t m_texture = -1;
};
constexpr int MSTX_MAX_ENTRIES = 1000;
extern c_mstx_entry g_mstx_table[MSTX_MAX_ENTRIES];

// The mesh and texture of the named object. `path` is the stage's omp file;
// its last three characters become "INI" (the definition file beside it).
// software 0: textures go into the software accumulator; else `whole` picks
// a whole device texture over a system-memory one.
int get_mstx_entry(const char* name, char* path, int& mesh, int& texture, int software, int whole);
// The loaded texture of that name, loaded now when there is none.
int get_texture(const char* name, int software, int whole);
// The loaded texture of that base name (any case), -1 when none.
int find_texture_by_name(const char* name);

// A texture's load mode while it shares a pipeline's surface.
constexpr int TXTCACHE_LOAD_MODE = 4;

class c_txtcache
{
  public:
    struct t_pipeline
    {
        std::int32_t m_owner = 0;
        std::int32_t m_current = 0;
        std::uint8_t m_filled = 0;
    };
    t_pipeline m_pipelines[2];

    // The texture whose surface the pipeline shares.
    void fill_pipeline(int pipeline, int texture);
    // True when the texture now shares the pipeline's surface.
    bool add_to_pipeline(int pipeline, int texture);
    int is_filled(int pipeline) const;
    // Before a draw: reloads the texture into its shared surface if another
    // one is there now.
    void use_texture(int texture);
    // After surfaces were restored: the next use of each reloads.
    void reset();
};
extern c_txtcache g_txtcache;
