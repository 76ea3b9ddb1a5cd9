// Memory surfaces in the display's pixel formats, shaped by what the game asks
// of a DirectDraw surface: lock with pointer and pitch, source colour key,
// colour fill, clipped and stretched blits, a primary with one back buffer
// whose flip swaps and presents, palettes, reference counts, lost/restore.
//
// Rectangles follow the display interface: right and bottom are exclusive.
// A blit or fill whose rectangle is empty or reaches outside its surface is
// refused with DDERR_INVALIDRECT (there is no clipper).
#pragma once
#include "platform/surface/format.h"
#include "platform/surface/results.h"

#include <cstdint>
#include <vector>

namespace plat
{
class Palette;

struct Rect
{
    int left = 0;
    int top = 0;
    int right = 0;  // exclusive
    int bottom = 0; // exclusive
};

struct ColorKey
{
    std::uint32_t low = 0;
    std::uint32_t high = 0; // pixels in low..high are keyed
};

// Published numbers: capability bits.
constexpr std::uint32_t DDSCAPS_BACKBUFFER = 0x00000004;
constexpr std::uint32_t DDSCAPS_COMPLEX = 0x00000008;
constexpr std::uint32_t DDSCAPS_FLIP = 0x00000010;
constexpr std::uint32_t DDSCAPS_FRONTBUFFER = 0x00000020;
constexpr std::uint32_t DDSCAPS_OFFSCREENPLAIN = 0x00000040;
constexpr std::uint32_t DDSCAPS_PALETTE = 0x00000100;
constexpr std::uint32_t DDSCAPS_PRIMARYSURFACE = 0x00000200;
constexpr std::uint32_t DDSCAPS_SYSTEMMEMORY = 0x00000800;
constexpr std::uint32_t DDSCAPS_TEXTURE = 0x00001000;
constexpr std::uint32_t DDSCAPS_3DDEVICE = 0x00002000;
constexpr std::uint32_t DDSCAPS_VIDEOMEMORY = 0x00004000;
constexpr std::uint32_t DDSCAPS_VISIBLE = 0x00008000;
constexpr std::uint32_t DDSCAPS_ZBUFFER = 0x00020000;
constexpr std::uint32_t DDSCAPS_MODEX = 0x00200000;
constexpr std::uint32_t DDSCAPS_MIPMAP = 0x00400000;
constexpr std::uint32_t DDSCAPS_ALLOCONLOAD = 0x04000000;

// Surface description: which fields are valid.
constexpr std::uint32_t DDSD_CAPS = 0x00000001;
constexpr std::uint32_t DDSD_HEIGHT = 0x00000002;
constexpr std::uint32_t DDSD_WIDTH = 0x00000004;
constexpr std::uint32_t DDSD_PITCH = 0x00000008;
constexpr std::uint32_t DDSD_BACKBUFFERCOUNT = 0x00000020;
constexpr std::uint32_t DDSD_ZBUFFERBITDEPTH = 0x00000040;
constexpr std::uint32_t DDSD_LPSURFACE = 0x00000800;
constexpr std::uint32_t DDSD_PIXELFORMAT = 0x00001000;
constexpr std::uint32_t DDSD_CKSRCBLT = 0x00010000;
constexpr std::uint32_t DDSD_REFRESHRATE = 0x00040000;

// Colour-key kinds.
constexpr std::uint32_t DDCKEY_DESTBLT = 0x00000002;
constexpr std::uint32_t DDCKEY_SRCBLT = 0x00000008;

// Blit, lock and flip flags.
constexpr std::uint32_t DDBLT_COLORFILL = 0x00000400;
constexpr std::uint32_t DDBLT_KEYSRC = 0x00008000;
constexpr std::uint32_t DDBLT_KEYSRCOVERRIDE = 0x00010000;
constexpr std::uint32_t DDBLT_WAIT = 0x01000000;
constexpr std::uint32_t DDBLT_DEPTHFILL = 0x02000000;
constexpr std::uint32_t DDLOCK_WAIT = 0x00000001;
constexpr std::uint32_t DDLOCK_READONLY = 0x00000010;
constexpr std::uint32_t DDLOCK_WRITEONLY = 0x00000020;
constexpr std::uint32_t DDFLIP_WAIT = 0x00000001;

struct SurfaceDesc
{
    std::uint32_t size = sizeof(SurfaceDesc);
    std::uint32_t flags = 0; // DDSD_*
    int height = 0;
    int width = 0;
    int pitch = 0;
    int back_buffer_count = 0;
    int zbuffer_bit_depth = 0;
    int refresh_rate = 0;
    void* surface = nullptr; // the pixels while locked
    ColorKey ck_src_blt;
    PixelFormat pixel_format;
    std::uint32_t caps = 0; // DDSCAPS_*
};

// Blit effects: the fill value of a colour or depth fill and the key of
// DDBLT_KEYSRCOVERRIDE.
struct BltFx
{
    std::uint32_t fill_color = 0;
    std::uint32_t fill_depth = 0;
    ColorKey src_color_key;
};

// Reference-counted as a COM object: made with a count of 1, deleted when
// release() brings it to 0.
class RefCounted
{
  public:
    std::uint32_t add_ref() { return ++m_refs; }
    std::uint32_t release();
    std::uint32_t ref_count() const { return m_refs; }

  protected:
    virtual ~RefCounted() = default;

  private:
    std::uint32_t m_refs = 1;
};

class Surface : public RefCounted
{
  public:
    Surface(int width, int height, const PixelFormat& format, std::uint32_t caps);

    HRESULT get_surface_desc(SurfaceDesc& out) const;
    HRESULT get_pixel_format(PixelFormat& out) const;
    HRESULT get_caps(std::uint32_t& out) const;

    // Whole surface only (rect null) or a rectangle inside it.
    HRESULT lock(const Rect* rect, SurfaceDesc& out, std::uint32_t flags);
    HRESULT unlock(void* pointer);

    // Null rectangles mean the whole surface. Sizes that differ stretch by the
    // nearest source pixel; a source on this very surface is copied as if
    // through a temporary (memmove). DDBLT_KEYSRC skips the source's keyed
    // pixels; DDBLT_COLORFILL / DDBLT_DEPTHFILL fill with fx's value.
    HRESULT blt(const Rect* dst_rect, Surface* src, const Rect* src_rect, std::uint32_t flags,
                const BltFx* fx = nullptr);

    HRESULT set_color_key(std::uint32_t flags, const ColorKey* key);
    HRESULT get_color_key(std::uint32_t flags, ColorKey& out) const;

    // Lost surfaces answer DDERR_SURFACELOST until restored; restoring always
    // succeeds and leaves the contents as they are.
    HRESULT is_lost() const;
    HRESULT restore();

    // On a primary with a back buffer: swaps the two pixel memories and shows
    // the new front.
    HRESULT flip(Surface* target, std::uint32_t flags);
    HRESULT get_attached_surface(std::uint32_t caps, Surface** out);
    HRESULT add_attached_surface(Surface* surface);
    HRESULT delete_attached_surface(std::uint32_t flags, Surface* surface);

    HRESULT set_palette(Palette* palette);
    HRESULT get_palette(Palette** out);

    // Direct access for the software 3D device and tests (no locking).
    int width() const { return m_width; }
    int height() const { return m_height; }
    int pitch() const { return m_pitch; }
    std::uint8_t* bits() { return m_pixels.data(); }
    const std::uint8_t* bits() const { return m_pixels.data(); }
    const PixelFormat& format() const { return m_format; }
    std::uint32_t caps() const { return m_caps; }
    bool is_locked() const { return m_locks > 0; }
    bool has_color_key() const { return m_has_key; }
    const ColorKey& color_key() const { return m_key; }
    Palette* palette() const { return m_palette; }
    Surface* attached_zbuffer() const; // the attached z-buffer, or null
    Surface* back_buffer() const { return m_back; }

    void mark_lost() { m_lost = true; } // what switching away would do (tests)
    // Shows this primary's front (after drawing on it directly); flips count
    // separately and go through present_frame.
    void present(bool as_flip);

  protected:
    ~Surface() override;

  private:
    friend class Display;
    HRESULT fill(const Rect& r, std::uint32_t value);
    HRESULT copy(const Rect& d, Surface& src, const Rect& s, bool keyed, const ColorKey& key);
    bool inside(const Rect& r) const;
    void after_draw();

    int m_width;
    int m_height;
    int m_pitch;
    PixelFormat m_format;
    std::uint32_t m_caps;
    std::vector<std::uint8_t> m_pixels;
    int m_locks = 0;
    bool m_lost = false;
    bool m_has_key = false;
    ColorKey m_key;
    Palette* m_palette = nullptr;
    Surface* m_back = nullptr;        // primary: its back buffer (owned)
    Surface* m_front = nullptr;       // back buffer: its primary (not owned)
    std::vector<Surface*> m_attached; // z-buffers and others (owned references)
};

struct PaletteEntry
{
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t flags = 0;
};

// Published palette capability bits.
constexpr std::uint32_t DDPCAPS_8BIT = 0x00000004;
constexpr std::uint32_t DDPCAPS_ALLOW256 = 0x00000040;

class Palette : public RefCounted
{
  public:
    Palette(std::uint32_t caps, const PaletteEntry* entries);
    // Entries base .. base + count - 1 (within 0..255, else DDERR_INVALIDPARAMS).
    HRESULT set_entries(std::uint32_t flags, int base, int count, const PaletteEntry* entries);
    HRESULT get_entries(std::uint32_t flags, int base, int count, PaletteEntry* out) const;
    HRESULT get_caps(std::uint32_t& out) const;
    const PaletteEntry* entries() const { return m_entries; }
    // 0x00RRGGBB of each entry, for presenting 8-bit frames.
    void to_rgb(std::uint32_t out[256]) const;

  private:
    std::uint32_t m_caps;
    PaletteEntry m_entries[256];
};

// Test hook: every surface made from now on gets this many extra bytes at the
// end of each row, so code that assumes pitch == width * bytes shows it. The
// environment variable RARA_PAD_PITCH sets it for a whole run.
void set_surface_pitch_padding(int bytes);
int surface_pitch_padding();
// Test hook: marks every live surface lost.
void lose_all_surfaces();
// Test hook: the number of surfaces not yet released (leaks show here).
int live_surface_count();
// Test hook: a primary with a back buffer refuses to be locked, as some
// display drivers did.
void set_flip_chain_lock_refused(bool on);
} // namespace plat
