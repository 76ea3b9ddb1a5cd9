// The software 3D device: what the 3D library talks to in place of a Direct3D 5
// immediate-mode device. It draws straight into a render target in plain
// memory (any of the display's pixel layouts) with a 16-bit z-buffer beside it.
//
// The interface speaks the Direct3D 5 vocabulary on purpose: render-state,
// light-state, transform, primitive, vertex-type, blend, compare and clear
// numbers are the published ones, so the 3D library passes its values through
// unchanged. Results are the published result codes (0 = success).
//
// Memory ownership: the device never owns pixels. Targets, z-buffers and
// textures are described by pointers that must stay valid while the device
// draws with them (and cover pitch x height bytes); the device reads textures
// in place at draw time, so a change to a texture's memory (an atlas cell
// blitted in) is seen by the next draw. A device with its own texture memory
// (the hardware device's "Load") is the caller copying into memory of its own
// and describing that copy.
//
// Draws work inside and outside begin_scene/end_scene; the pair only checks
// its own nesting. RasterDevice is an interface, so that tests above this
// layer can record what is sent to it; create() makes the real device.
#pragma once
#include "platform/core/backend.h" // PixelLayout

#include <cstdint>
#include <memory>
#include <vector>

namespace plat
{
// ---- Published numbers ---------------------------------------------------

// Result codes.
constexpr std::int32_t RS_OK = 0;
constexpr std::int32_t RSERR_INVALIDPARAMS = static_cast<std::int32_t>(0x80070057u);
constexpr std::int32_t RSERR_INVALIDPRIMITIVETYPE = static_cast<std::int32_t>(0x887602E0u);
constexpr std::int32_t RSERR_INVALIDVERTEXTYPE = static_cast<std::int32_t>(0x887602E1u);
constexpr std::int32_t RSERR_SCENE_IN_SCENE = static_cast<std::int32_t>(0x887602F8u);
constexpr std::int32_t RSERR_SCENE_NOT_IN_SCENE = static_cast<std::int32_t>(0x887602F9u);

// Render states (value type in brackets).
enum RenderState : std::uint32_t
{
    RS_TEXTUREHANDLE = 1,      // texture handle, 0 = untextured
    RS_TEXTUREADDRESS = 3,     // wrap only (1)
    RS_TEXTUREPERSPECTIVE = 4, // 0/1
    RS_ZENABLE = 7,            // 0/1
    RS_FILLMODE = 8,           // FILL_*
    RS_SHADEMODE = 9,          // SHADE_*
    RS_ZWRITEENABLE = 14,      // 0/1
    RS_TEXTUREMAG = 17,        // FILTER_*: the magnification filter is used throughout
    RS_TEXTUREMIN = 18,        // FILTER_*: stored
    RS_SRCBLEND = 19,          // BLEND_*
    RS_DESTBLEND = 20,         // BLEND_*
    RS_TEXTUREMAPBLEND = 21,   // TBLEND_*: modulate = texel x diffuse, decal and copy =
                               //   texel; alpha always comes from the diffuse colour
    RS_CULLMODE = 22,          // CULL_*
    RS_ZFUNC = 23,             // CMP_*
    RS_DITHERENABLE = 26,      // accepted, no effect
    RS_ALPHABLENDENABLE = 27,  // 0/1
    RS_FOGENABLE = 28,         // 0/1: lit and unlit vertices are fogged by their view-space
                               //   depth (LS_FOG*), transformed ones by their specular alpha
    RS_SPECULARENABLE = 29,    // accepted, no effect
    RS_FOGCOLOR = 34,          // 0x00RRGGBB
    RS_COLORKEYENABLE = 41,    // 0/1: a key texel writes neither colour nor depth
    RS_ZBIAS = 47,             // 0..16: each step draws 4 z-buffer units nearer
    RS_STATE_COUNT = 64,       // states are kept in a table of this size
};

// Light states (the fog values are floats passed by their bit pattern, as the
// published interface does; set_light_state_f takes them as floats).
enum LightState : std::uint32_t
{
    LS_MATERIAL = 1,   // stored only: materials belong to the 3D library
    LS_AMBIENT = 2,    // stored only
    LS_COLORMODEL = 3, // stored only
    LS_FOGMODE = 4,    // FOG_*
    LS_FOGSTART = 5,   // float, view-space depth
    LS_FOGEND = 6,     // float
    LS_FOGDENSITY = 7, // float
    LS_STATE_COUNT = 8,
};

enum TransformState : std::uint32_t
{
    TS_WORLD = 1,
    TS_VIEW = 2,
    TS_PROJECTION = 3,
};

enum PrimitiveType : std::uint32_t
{
    PT_POINTLIST = 1,
    PT_LINELIST = 2,
    PT_LINESTRIP = 3,
    PT_TRIANGLELIST = 4,
    PT_TRIANGLESTRIP = 5,
    PT_TRIANGLEFAN = 6,
};

enum VertexType : std::uint32_t
{
    VT_VERTEX = 1,   // unlit: drawn white (no lights exist)
    VT_LVERTEX = 2,  // lit, transformed by world x view x projection
    VT_TLVERTEX = 3, // already in screen space
};

constexpr std::uint32_t FILL_POINT = 1, FILL_WIREFRAME = 2, FILL_SOLID = 3;
constexpr std::uint32_t SHADE_FLAT = 1, SHADE_GOURAUD = 2, SHADE_PHONG = 3;
constexpr std::uint32_t FILTER_NEAREST = 1, FILTER_LINEAR = 2;
constexpr std::uint32_t TBLEND_DECAL = 1, TBLEND_MODULATE = 2, TBLEND_DECALALPHA = 3,
                        TBLEND_MODULATEALPHA = 4, TBLEND_COPY = 7;
constexpr std::uint32_t CULL_NONE = 1, CULL_CW = 2, CULL_CCW = 3;
constexpr std::uint32_t CMP_NEVER = 1, CMP_LESS = 2, CMP_EQUAL = 3, CMP_LESSEQUAL = 4,
                        CMP_GREATER = 5, CMP_NOTEQUAL = 6, CMP_GREATEREQUAL = 7, CMP_ALWAYS = 8;
constexpr std::uint32_t FOG_NONE = 0, FOG_EXP = 1, FOG_EXP2 = 2, FOG_LINEAR = 3;
constexpr std::uint32_t TADDRESS_WRAP = 1;

// Blend factors: all 13 are implemented for source and destination.
constexpr std::uint32_t BLEND_ZERO = 1, BLEND_ONE = 2, BLEND_SRCCOLOR = 3, BLEND_INVSRCCOLOR = 4,
                        BLEND_SRCALPHA = 5, BLEND_INVSRCALPHA = 6, BLEND_DESTALPHA = 7,
                        BLEND_INVDESTALPHA = 8, BLEND_DESTCOLOR = 9, BLEND_INVDESTCOLOR = 10,
                        BLEND_SRCALPHASAT = 11, BLEND_BOTHSRCALPHA = 12, BLEND_BOTHINVSRCALPHA = 13;

// Clear flags and draw flags (the draw flags are accepted and ignored).
constexpr std::uint32_t CLEAR_TARGET = 1, CLEAR_ZBUFFER = 2;
constexpr std::uint32_t DP_WAIT = 1, DP_DONOTCLIP = 4, DP_DONOTUPDATEEXTENTS = 8;

// ---- Vertices (32 bytes each, the published layouts) ---------------------

struct RasterVertex // unlit
{
    float x, y, z;
    float nx, ny, nz;
    float tu, tv;
};
struct RasterLVertex // lit
{
    float x, y, z;
    std::uint32_t reserved;
    std::uint32_t color;    // 0xAARRGGBB
    std::uint32_t specular; // not added; kept for the layout
    float tu, tv;
};
struct RasterTLVertex // transformed and lit
{
    float sx, sy, sz; // screen position; sz 0 (near) .. 1 (far)
    float rhw;        // 1 / w, for perspective-correct texturing
    std::uint32_t color;
    std::uint32_t specular; // alpha byte = fog factor (255 no fog) when fog is on
    float tu, tv;
};
static_assert(sizeof(RasterVertex) == 32 && sizeof(RasterLVertex) == 32 &&
              sizeof(RasterTLVertex) == 32);

// ---- Memory the device draws to and reads from ---------------------------

// The render target: the render-focus surface's memory, and the z-buffer
// attached to it (z may be null: no depth test or write happens then).
struct RasterTarget
{
    void* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0; // bytes per row
    PixelLayout layout = PixelLayout::RGB565;
    std::uint16_t* z = nullptr; // 0 = nearest, 0xFFFF = far
    int z_pitch = 0;            // bytes per row
};

// A texture as the device reads it. Sizes need not be powers of two (those
// are faster). Indexed textures look their colours up in `palette`, or in the
// device's palette when it is null.
struct RasterTexture
{
    const void* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0; // bytes per row
    PixelLayout layout = PixelLayout::RGB565;
    bool has_key = false;
    std::uint32_t key = 0;                  // raw pixel value that is transparent
    const std::uint32_t* palette = nullptr; // 256 x 0x00RRGGBB, Indexed8 only
};

// The viewport: a screen rectangle and the clip-space window mapped onto it.
// A point with projected (x/w, y/w) = (clip_x, clip_y) lands on the rectangle's
// top-left corner; (clip_x + clip_width, clip_y - clip_height) on the bottom
// right. Pixel centres lie at integer screen coordinates.
struct RasterViewport
{
    int x = 0, y = 0, width = 0, height = 0;
    float clip_x = -1.0f, clip_y = 1.0f, clip_width = 2.0f, clip_height = 2.0f;
    float min_z = 0.0f, max_z = 1.0f;
};

// ---- Devices, their descriptions and texture formats ---------------------

enum class RasterDeviceType
{
    Hardware = 1, // offered on screens deeper than 8 bits
    Rgb = 3,      // the software RGB device: any depth
    Ramp = 4,     // the ramp device: 8-bit screens, indexed textures
};

// The published identifiers of the three devices.
struct RasterGuid
{
    std::uint32_t data1;
    std::uint16_t data2, data3;
    std::uint8_t data4[8];
};
RasterGuid raster_device_guid(RasterDeviceType type);

// Published flag values used in RasterCaps.
constexpr std::uint32_t DD_COLORMODEL = 0x1, DD_DEVCAPS = 0x2, DD_TRANSFORMCAPS = 0x4,
                        DD_LIGHTINGCAPS = 0x8, DD_BCLIPPING = 0x10, DD_LINECAPS = 0x20,
                        DD_TRICAPS = 0x40, DD_DEVICERENDERBITDEPTH = 0x80,
                        DD_DEVICEZBUFFERBITDEPTH = 0x100, DD_MAXBUFFERSIZE = 0x200,
                        DD_MAXVERTEXCOUNT = 0x400;
constexpr std::uint32_t COLOR_MONO = 1, COLOR_RGB = 2;
constexpr std::uint32_t DEVCAPS_FLOATTLVERTEX = 0x1, DEVCAPS_EXECUTESYSTEMMEMORY = 0x10,
                        DEVCAPS_TLVERTEXSYSTEMMEMORY = 0x40, DEVCAPS_TEXTURESYSTEMMEMORY = 0x100,
                        DEVCAPS_TEXTUREVIDEOMEMORY = 0x200, DEVCAPS_DRAWPRIMTLVERTEX = 0x400;
constexpr std::uint32_t LIGHTCAPS_POINT = 0x1, LIGHTCAPS_SPOT = 0x2, LIGHTCAPS_DIRECTIONAL = 0x4,
                        LIGHTCAPS_PARALLELPOINT = 0x8;
constexpr std::uint32_t BD_8 = 0x800, BD_16 = 0x400, BD_24 = 0x200, BD_32 = 0x100;

// One capability record (the device's answer for one of its two descriptions).
// All zero for the hardware record of a software device.
struct RasterCaps
{
    std::uint32_t flags = 0;       // DD_*: which fields are valid
    std::uint32_t color_model = 0; // COLOR_*
    std::uint32_t device_caps = 0; // DEVCAPS_*
    bool clipping = false;
    std::uint32_t light_caps = 0; // LIGHTCAPS_*
    std::uint32_t max_lights = 0;
    std::uint32_t z_compare_caps = 0;     // bit (n - 1) for CMP_n
    std::uint32_t src_blend_caps = 0;     // bit (n - 1) for BLEND_n
    std::uint32_t dest_blend_caps = 0;    // bit (n - 1) for BLEND_n
    std::uint32_t filter_caps = 0;        // bit (n - 1) for FILTER_n
    std::uint32_t texture_blend_caps = 0; // bit (n - 1) for TBLEND_n
    std::uint32_t render_bit_depth = 0;   // BD_*
    std::uint32_t zbuffer_bit_depth = 0;  // BD_*
    std::uint32_t max_buffer_size = 0;
    std::uint32_t max_vertex_count = 0;
    std::uint32_t min_texture_width = 0, min_texture_height = 0;
    std::uint32_t max_texture_width = 0, max_texture_height = 0;
};

struct RasterDeviceInfo
{
    RasterDeviceType type;
    RasterGuid guid;
    const char* name;
    const char* description;
    RasterCaps hardware;  // all zero unless type is Hardware
    RasterCaps emulation; // the software description
};

// The devices offered for a screen of `screen_bits` bits per pixel, in the
// order they are enumerated (hardware first when there is one).
std::vector<RasterDeviceInfo> raster_enum_devices(int screen_bits);

// A texture format as offered: published pixel-format flags with bit count and
// channel masks, and the layout the device reads it as.
constexpr std::uint32_t PF_ALPHAPIXELS = 0x1, PF_PALETTEINDEXED4 = 0x8, PF_PALETTEINDEXED8 = 0x20,
                        PF_RGB = 0x40;
struct RasterTextureFormat
{
    std::uint32_t flags = 0;
    std::uint32_t bits = 0;
    std::uint32_t red_mask = 0, green_mask = 0, blue_mask = 0, alpha_mask = 0;
    PixelLayout layout = PixelLayout::RGB565;
};

// The formats offered on a screen of that layout: an RGB format with the
// screen's masks on 16-bit screens, 5-6-5 on deeper ones, the indexed format on
// 8-bit screens and for the ramp device.
std::vector<RasterTextureFormat> raster_texture_formats(RasterDeviceType type, PixelLayout screen);

// The layout of bit count and masks (Indexed8 for 8 bits); false if none fits.
bool raster_layout_of(std::uint32_t bits, std::uint32_t red_mask, std::uint32_t green_mask,
                      std::uint32_t blue_mask, PixelLayout& out);

// ---- The device ----------------------------------------------------------

// Draw counters since the last reset (diagnostics and tests).
struct RasterStats
{
    std::uint64_t triangles = 0; // triangles handed to the rasterizer
    std::uint64_t vertices_transformed = 0;
    std::uint64_t pixels = 0;         // pixels that passed the tests
    std::uint64_t palette_tables = 0; // nearest-entry tables built for indexed targets
};

// The threads a device draws with when created with 0: RARA_RASTER_THREADS
// (--raster-threads) when set, else 1 in headless runs and tests (which run
// many at a time) and up to 4 on a desktop.
int raster_threads_setting();
// Draws every device's recorded, not yet drawn part of a scene. The 2D
// layer calls it before it reads or writes the pixels of any surface, so
// that band threads never change what a lock or a blit sees.
void raster_finish_all();

// The instruction set of the span loops: the baseline every x86-64 processor
// has (SSE2), AVX2, or AVX-512 (F, BW, VL, DQ; its loops where it has them,
// the AVX2 ones elsewhere); the widest the processor has is the default. All
// draw the same pictures to the bit; tests draw with each and compare, and
// RARA_RASTER_SIMD=baseline or =avx2 keeps a whole run on that set.
enum class RasterSimd
{
    Baseline,
    Avx2,
    Avx512,
};
// The set that draws set up from now on use.
RasterSimd raster_simd();
// Asks for a set; one the processor lacks gives the widest narrower one it
// has. Answers the set now in use.
RasterSimd raster_set_simd(RasterSimd want);

class RasterDevice
{
  public:
    // Null when the type cannot render to that layout (hardware on 8 bits).
    // With more than one thread, the draws of a scene are recorded and drawn
    // at end_scene (or when the pixels are needed sooner: a lock or blit, a
    // clear, stats) by that many threads, each on its own band of rows; the
    // picture is the one a single thread draws, to the bit.
    static std::unique_ptr<RasterDevice> create(RasterDeviceType type, const RasterTarget& target,
                                                int threads = 0);
    virtual ~RasterDevice() = default;

    virtual RasterDeviceType type() const = 0;
    virtual const RasterDeviceInfo& info() const = 0;

    // A new or moved target (or a z-buffer attached later). Keeps the viewport.
    virtual void set_target(const RasterTarget& target) = 0;
    virtual const RasterTarget& target() const = 0;
    // The screen palette (256 x 0x00RRGGBB) for indexed targets and textures.
    virtual void set_palette(const std::uint32_t* rgb, int first, int count) = 0;

    // Textures: handles are never 0. The descriptor's memory is read in place.
    virtual std::uint32_t create_texture(const RasterTexture& tex) = 0;
    virtual void update_texture(std::uint32_t handle, const RasterTexture& tex) = 0;
    virtual void release_texture(std::uint32_t handle) = 0;

    // States. Unknown states are stored and ignored; a bad value leaves the
    // state unchanged and answers RSERR_INVALIDPARAMS.
    virtual std::int32_t set_render_state(std::uint32_t state, std::uint32_t value) = 0;
    virtual std::uint32_t render_state(std::uint32_t state) const = 0;
    virtual std::int32_t set_light_state(std::uint32_t state, std::uint32_t value) = 0;
    virtual std::uint32_t light_state(std::uint32_t state) const = 0;
    std::int32_t set_light_state_f(std::uint32_t state, float value);
    // Row-vector matrices, 16 floats in row order (m[0..3] is the first row).
    virtual std::int32_t set_transform(std::uint32_t which, const float* m) = 0;
    virtual void get_transform(std::uint32_t which, float* m) const = 0;

    // The viewport; the background colour is what CLEAR_TARGET fills with
    // (0x00RRGGBB, black until set).
    virtual std::int32_t set_viewport(const RasterViewport& vp) = 0;
    virtual const RasterViewport& viewport() const = 0;
    virtual void set_background(std::uint32_t rgb) = 0;
    // Clears the viewport rectangle: CLEAR_TARGET to the background colour,
    // CLEAR_ZBUFFER to the far value. No flags: nothing happens.
    virtual std::int32_t clear(std::uint32_t flags) = 0;
    // The same for a rectangle (left, top inclusive; right, bottom exclusive),
    // cut to the viewport.
    virtual std::int32_t clear_rect(std::uint32_t flags, int left, int top, int right,
                                    int bottom) = 0;

    virtual std::int32_t begin_scene() = 0;
    virtual std::int32_t end_scene() = 0;

    virtual std::int32_t draw_primitive(std::uint32_t primitive, std::uint32_t vertex_type,
                                        const void* vertices, std::uint32_t vertex_count,
                                        std::uint32_t flags) = 0;
    // Only the vertices that the indices reach are transformed.
    virtual std::int32_t draw_indexed_primitive(std::uint32_t primitive, std::uint32_t vertex_type,
                                                const void* vertices, std::uint32_t vertex_count,
                                                const std::uint16_t* indices,
                                                std::uint32_t index_count, std::uint32_t flags) = 0;

    virtual const RasterStats& stats() const = 0;
    virtual void reset_stats() = 0;
};
} // namespace plat
