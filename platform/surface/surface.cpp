/*
 * Keeps surfaces as plain memory and does locking, fills, keyed and stretched copies and flips on
 * the CPU. Work that touches pixels first calls raster_finish_all, so that drawing still under way
 * on other threads lands before it. Drawing ends in after_draw, which presents a primary surface
 * once no lock is held; flip swaps the pixel memory with the back buffer and presents directly.
 * Surfaces are reference counted, hold references on their back buffer, attachments and palette,
 * and are listed in live_surfaces from constructor to destructor.
 */
#include "platform/surface/surface.h"
#include "platform/core/backend.h"
#include "platform/raster/raster.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace plat
{
namespace
{
// RARA_PAD_PITCH=N runs a whole program with padded rows.
int initial_padding()
{
    // Unset or non-numeric text gives 0, and a negative number is raised to 0.
    const char* v = std::getenv("RARA_PAD_PITCH");
    return v ? std::max(0, std::atoi(v)) : 0;
}
// Read by the Surface constructor, so a change affects surfaces made afterwards and leaves
// existing pitches alone.
int g_pitch_padding = initial_padding();
// While set, lock() answers DDERR_SURFACEBUSY for a surface that has a back buffer.
bool g_chain_lock_refused = false;
// Never destroyed: surfaces held by static objects (texture tables, caches)
// are released during exit, possibly after a function-local static here would
// already be gone.
std::vector<Surface*>& live_surfaces()
{
    static auto* s = new std::vector<Surface*>;
    return *s;
}

std::uint32_t read_pixel(const std::uint8_t* p, int bytes)
{
    // Zeroed first because a 3-byte pixel fills just the low three bytes; the top one would
    // otherwise be garbage in the key comparison.
    std::uint32_t v = 0;
    std::memcpy(&v, p, static_cast<size_t>(bytes)); // little-endian, as the formats are
    return v;
}

void write_pixel(std::uint8_t* p, int bytes, std::uint32_t v)
{
    std::memcpy(p, &v, static_cast<size_t>(bytes));
}

// One row of a keyed copy at the same size: every key pixel keeps the
// destination's value.
template <typename T>
void keyed_row(std::uint8_t* drow, const std::uint8_t* srow, int from, int width, std::uint32_t low,
               std::uint32_t high)
{
    // The key range includes both ends. Pixels go through memcpy because padded rows need not be
    // aligned for T.
    for (int x = from; x < width; ++x)
    {
        T v;
        std::memcpy(&v, srow + static_cast<size_t>(x) * sizeof(T), sizeof(T));
        if (v < low || v > high)
            std::memcpy(drow + static_cast<size_t>(x) * sizeof(T), &v, sizeof(T));
    }
}

// The same for 16-bit pixels, the screen depth of a race, eight at a time:
// the head-up display is drawn as many small keyed copies every frame.
void keyed_row16(std::uint8_t* drow, const std::uint8_t* srow, int width, std::uint32_t low,
                 std::uint32_t high)
{
    int x = 0;
#if defined(__SSE2__)
    // A low above 0xFFFF matches no 16-bit pixel, but cut to 16 bits it would become a wrong
    // bound. The scalar row compares in 32 bits and handles that case; high is clamped below for
    // the same reason.
    if (low <= 0xFFFF)
    {
        // Unsigned 16-bit order through the signed compares: flip the top bit.
        const __m128i bias = _mm_set1_epi16(static_cast<short>(0x8000));
        // With the top bit flipped, 0x7FFF becomes -1 and 0x8000 becomes 0, so signed order equals
        // unsigned order.
        const __m128i lo = _mm_set1_epi16(static_cast<short>(low ^ 0x8000));
        const __m128i hi = _mm_set1_epi16(static_cast<short>(std::min(high, 0xFFFFu) ^ 0x8000));
        for (; x + 8 <= width; x += 8)
        {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(srow + 2 * x));
            const __m128i o = _mm_loadu_si128(reinterpret_cast<const __m128i*>(drow + 2 * x));
            const __m128i b = _mm_xor_si128(v, bias);
            // keep is all ones in lanes outside the key range. Those take the source pixel, the
            // others get their own old destination value written back.
            const __m128i keep = _mm_or_si128(_mm_cmplt_epi16(b, lo), _mm_cmpgt_epi16(b, hi));
            const __m128i out = _mm_or_si128(_mm_and_si128(keep, v), _mm_andnot_si128(keep, o));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(drow + 2 * x), out);
        }
    }
#endif
    // Finishes what the blocks of eight left: of 19 pixels, 16 are done above and 3 here. Without
    // SSE2, x is still 0 and the whole row is done here.
    keyed_row<std::uint16_t>(drow, srow, x, width, low, high);
}

// One destination row of a stretched and/or keyed copy.
struct RowJob
{
    bool keyed;
    std::uint32_t low, high; // keyed source values
    // Points into a vector owned by copy(), so a job must not outlive that call.
    const int* columns;      // source column of each destination column
    int width;
};

template <typename T> void copy_row(std::uint8_t* drow, const std::uint8_t* srow, const RowJob& j)
{
    for (int x = 0; x < j.width; ++x)
    {
        T v;
        std::memcpy(&v, srow + static_cast<size_t>(j.columns[x]) * sizeof(T), sizeof(T));
        if (!j.keyed || v < j.low || v > j.high)
            std::memcpy(drow + static_cast<size_t>(x) * sizeof(T), &v, sizeof(T));
    }
}
} // namespace

// Dropping the last reference deletes the object, so the caller must not touch it after a return
// of 0. That 0 is a literal because m_refs is gone by then.
std::uint32_t RefCounted::release()
{
    if (--m_refs == 0)
    {
        delete this;
        return 0;
    }
    return m_refs;
}

void set_surface_pitch_padding(int bytes)
{
    g_pitch_padding = std::max(0, bytes);
}
int surface_pitch_padding()
{
    return g_pitch_padding;
}

int live_surface_count()
{
    return static_cast<int>(live_surfaces().size());
}

void set_flip_chain_lock_refused(bool on)
{
    g_chain_lock_refused = on;
}

void lose_all_surfaces()
{
    for (Surface* s : live_surfaces())
        s->mark_lost();
}

// The pitch is needed to size m_pixels, so m_pitch has to be declared before m_pixels in the
// class: members are initialised in declaration order. New pixels are all zero. At 640 pixels of 2
// bytes with padding 16, the pitch is 1296.
Surface::Surface(int width, int height, const PixelFormat& format, std::uint32_t caps)
    : m_width(width), m_height(height), m_pitch(width * bytes_per_pixel(format) + g_pitch_padding),
      m_format(format), m_caps(caps),
      m_pixels(static_cast<size_t>(m_pitch) * static_cast<size_t>(height), 0)
{
    live_surfaces().push_back(this);
}

Surface::~Surface()
{
    // The 3D device's band threads may still be drawing into this memory.
    raster_finish_all();
    // Taken off the list so that lose_all_surfaces cannot reach a dead surface.
    auto& all = live_surfaces();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    if (m_back)
    {
        // The back buffer may live on through a reference from get_attached_surface, so its
        // pointer to this surface is cleared before the release.
        m_back->m_front = nullptr;
        m_back->release();
    }
    for (Surface* s : m_attached)
        s->release();
    if (m_palette) m_palette->release();
}

// Right and bottom are exclusive, so the full surface passes; empty or reversed rectangles fail.
// Code that passes this check can rely on a width and height of at least 1.
bool Surface::inside(const Rect& r) const
{
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
           r.right <= m_width && r.bottom <= m_height;
}

HRESULT Surface::get_surface_desc(SurfaceDesc& out) const
{
    // Starts from a fresh record, so nothing the caller had in it survives. The pixel pointer is
    // left for lock() to add.
    out = SurfaceDesc{};
    out.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    out.width = m_width;
    out.height = m_height;
    out.pitch = m_pitch;
    out.pixel_format = m_format;
    out.caps = m_caps;
    if (m_has_key)
    {
        out.flags |= DDSD_CKSRCBLT;
        out.ck_src_blt = m_key;
    }
    if (m_back)
    {
        out.flags |= DDSD_BACKBUFFERCOUNT;
        out.back_buffer_count = 1;
    }
    if (m_caps & DDSCAPS_ZBUFFER)
    {
        out.flags |= DDSD_ZBUFFERBITDEPTH;
        out.zbuffer_bit_depth = static_cast<int>(m_format.bit_count);
    }
    return DD_OK;
}

HRESULT Surface::get_pixel_format(PixelFormat& out) const
{
    out = m_format;
    return DD_OK;
}

HRESULT Surface::get_caps(std::uint32_t& out) const
{
    out = m_caps;
    return DD_OK;
}

HRESULT Surface::lock(const Rect* rect, SurfaceDesc& out, std::uint32_t)
{
    // Whatever the 3D device has recorded is drawn before the pixels are
    // handed out (band threads draw a scene late, all at once).
    raster_finish_all();
    if (m_lost) return DDERR_SURFACELOST;
    // This and the other failures return before out is written and before a lock is counted.
    if (g_chain_lock_refused && m_back) return DDERR_SURFACEBUSY;
    Rect r{0, 0, m_width, m_height};
    if (rect)
    {
        if (!inside(*rect)) return DDERR_INVALIDRECT;
        r = *rect;
    }
    get_surface_desc(out);
    out.flags |= DDSD_LPSURFACE;
    // With a pitch of 1280 and 2-byte pixels, left 10 and top 2 start at byte 2 * 1280 + 20 =
    // 2580. Callers must step rows by the pitch, not by the width.
    out.surface = m_pixels.data() + static_cast<size_t>(r.top) * m_pitch +
                  static_cast<size_t>(r.left) * bytes_per_pixel(m_format);
    // Locks are counted, so each successful one needs its own unlock; until the count is back to
    // 0, flips are refused and a primary is not presented.
    ++m_locks;
    return DD_OK;
}

HRESULT Surface::unlock(void*)
{
    if (m_locks == 0) return DDERR_NOTLOCKED;
    if (--m_locks == 0) after_draw();
    return DD_OK;
}

HRESULT Surface::blt(const Rect* dst_rect, Surface* src, const Rect* src_rect, std::uint32_t flags,
                     const BltFx* fx)
{
    raster_finish_all();
    if (m_lost || (src && src->m_lost)) return DDERR_SURFACELOST;
    const Rect d = dst_rect ? *dst_rect : Rect{0, 0, m_width, m_height};
    if (!inside(d)) return DDERR_INVALIDRECT;
    // A fill needs no source and is decided first, so a source passed along is not drawn. If both
    // fill flags are set, the colour wins.
    if (flags & (DDBLT_COLORFILL | DDBLT_DEPTHFILL))
    {
        if (!fx) return DDERR_INVALIDPARAMS;
        return fill(d, (flags & DDBLT_COLORFILL) ? fx->fill_color : fx->fill_depth);
    }
    if (!src) return DDERR_INVALIDPARAMS;
    const Rect s = src_rect ? *src_rect : Rect{0, 0, src->m_width, src->m_height};
    if (!src->inside(s)) return DDERR_INVALIDRECT;
    // Copies move raw pixel values without conversion, so both layouts must be equal.
    if (!same_layout(m_format, src->m_format)) return DDERR_INVALIDPIXELFORMAT;
    if ((flags & DDBLT_KEYSRCOVERRIDE) && !fx) return DDERR_INVALIDPARAMS;
    // The key from fx replaces the stored one and applies even if the source has none.
    if (flags & DDBLT_KEYSRCOVERRIDE) return copy(d, *src, s, true, fx->src_color_key);
    // A source without a key is copied whole, as if the flag were not given.
    return copy(d, *src, s, (flags & DDBLT_KEYSRC) && src->m_has_key, src->m_key);
}

HRESULT Surface::fill(const Rect& r, std::uint32_t value)
{
    const int bpp = bytes_per_pixel(m_format);
    const size_t n = static_cast<size_t>(r.right - r.left) * bpp;
    std::uint8_t* first =
        m_pixels.data() + static_cast<size_t>(r.top) * m_pitch + static_cast<size_t>(r.left) * bpp;
    // The first row pixel by pixel only as far as a few pixels, then by
    // doubling what is filled; every further row is a copy of the first.
    // Whole-screen fills (the clears, the flash of the finish) stay at the
    // speed of a memory copy in every pixel size.
    if (bpp == 1)
        std::memset(first, static_cast<int>(value & 0xFF), n);
    else
    {
        // A 1280-byte row of 2-byte pixels starts with 32 bytes, doubles up to 1024 and then
        // copies the last 256. The start is whole pixels, so each copied block begins on a pixel
        // boundary, and source and target never overlap.
        size_t done = std::min(n, static_cast<size_t>(16 * bpp));
        for (size_t x = 0; x < done; x += bpp)
            write_pixel(first + x, bpp, value);
        for (; done < n; done *= 2)
            std::memcpy(first + done, first, std::min(done, n - done));
    }
    // Copies n bytes per row, which leaves pixels beside the rectangle and the row padding
    // untouched.
    for (int y = r.top + 1; y < r.bottom; ++y)
        std::memcpy(first + static_cast<size_t>(y - r.top) * m_pitch, first, n);
    after_draw();
    return DD_OK;
}

HRESULT Surface::copy(const Rect& d, Surface& src, const Rect& s, bool keyed, const ColorKey& key)
{
    const int bpp = bytes_per_pixel(m_format);
    const int sw = s.right - s.left, sh = s.bottom - s.top;
    const int dw = d.right - d.left, dh = d.bottom - d.top;
    // Source rows as they are before the copy writes anything, so that an
    // overlapping copy within one surface behaves like memmove.
    const std::uint8_t* sbase = src.m_pixels.data() + static_cast<size_t>(s.top) * src.m_pitch +
                                static_cast<size_t>(s.left) * bpp;
    int spitch = src.m_pitch;
    std::vector<std::uint8_t> temp;
    if (&src == this)
    {
        // The temporary rows are packed without padding, so the source pitch changes together with
        // the base pointer.
        spitch = sw * bpp;
        temp.resize(static_cast<size_t>(spitch) * sh);
        for (int y = 0; y < sh; ++y)
            std::memcpy(&temp[static_cast<size_t>(y) * spitch],
                        sbase + static_cast<size_t>(y) * src.m_pitch, static_cast<size_t>(spitch));
        sbase = temp.data();
    }
    // A high below low is raised to low, so a key of low 5 and high 0 matches just the value 5.
    const std::uint32_t low = key.low, high = std::max(key.low, key.high);
    // Source column of each destination column: the nearest pixel. Only a
    // stretch needs them (the text and panels of a frame are many small
    // copies at their own size).
    std::vector<int> columns;
    if (sw != dw)
    {
        columns.resize(static_cast<size_t>(dw));
        // Stretching 4 columns to 8 gives 0,0,1,1,2,2,3,3. Since x is below dw, the result stays
        // below sw; long long keeps the product from overflowing.
        for (int x = 0; x < dw; ++x)
            columns[static_cast<size_t>(x)] = static_cast<int>(static_cast<long long>(x) * sw / dw);
    }
    const RowJob job{keyed, low, high, columns.data(), dw};
    for (int y = 0; y < dh; ++y)
    {
        // Rows are picked like columns: from 240 to 480, each source row is used twice.
        const int sy = sh == dh ? y : static_cast<int>(static_cast<long long>(y) * sh / dh);
        const std::uint8_t* srow = sbase + static_cast<size_t>(sy) * spitch;
        std::uint8_t* drow = m_pixels.data() + static_cast<size_t>(d.top + y) * m_pitch +
                             static_cast<size_t>(d.left) * bpp;
        // Just the widths matter here, so a copy stretched only in height still uses the fast
        // rows.
        if (sw == dw && (!keyed || bpp == 2))
        {
            if (keyed)
                keyed_row16(drow, srow, dw, low, high);
            else
                std::memcpy(drow, srow, static_cast<size_t>(dw) * bpp);
            continue;
        }
        if (sw == dw && (bpp == 1 || bpp == 4))
        {
            if (bpp == 1)
                keyed_row<std::uint8_t>(drow, srow, 0, dw, low, high);
            else
                keyed_row<std::uint32_t>(drow, srow, 0, dw, low, high);
            continue;
        }
        switch (bpp)
        {
        case 1:
            copy_row<std::uint8_t>(drow, srow, job);
            break;
        case 2:
            copy_row<std::uint16_t>(drow, srow, job);
            break;
        case 4:
            copy_row<std::uint32_t>(drow, srow, job);
            break;
        default:
            for (int x = 0; x < dw; ++x)
            {
                const std::uint32_t v =
                    read_pixel(srow + static_cast<size_t>(columns[x]) * bpp, bpp);
                if (!keyed || v < job.low || v > job.high)
                    write_pixel(drow + static_cast<size_t>(x) * bpp, bpp, v);
            }
        }
    }
    after_draw();
    return DD_OK;
}

HRESULT Surface::set_color_key(std::uint32_t flags, const ColorKey* key)
{
    // Other flags succeed without any effect. A null key removes the stored one, after which
    // DDBLT_KEYSRC copies every pixel.
    if (!(flags & DDCKEY_SRCBLT)) return DD_OK; // destination keys are not used
    m_has_key = key != nullptr;
    m_key = key ? *key : ColorKey{};
    return DD_OK;
}

HRESULT Surface::get_color_key(std::uint32_t flags, ColorKey& out) const
{
    if (!(flags & DDCKEY_SRCBLT) || !m_has_key) return DDERR_NOCOLORKEY;
    out = m_key;
    return DD_OK;
}

HRESULT Surface::is_lost() const
{
    return m_lost ? DDERR_SURFACELOST : DD_OK;
}

// Clears the lost marks of this surface and its back buffer; the pixels are neither cleared nor
// reloaded.
HRESULT Surface::restore()
{
    m_lost = false;
    if (m_back) m_back->m_lost = false;
    return DD_OK;
}

HRESULT Surface::flip(Surface*, std::uint32_t)
{
    raster_finish_all();
    if (!m_back) return DDERR_NOTFLIPPABLE;
    if (m_lost || m_back->m_lost) return DDERR_SURFACELOST;
    // Swapping moves the memory a lock has handed out to the other surface, so neither side may be
    // locked.
    if (m_locks || m_back->m_locks) return DDERR_SURFACEBUSY;
    // Exchanges the buffers without copying pixels; the back buffer then holds the previous front
    // image. Size and pitch stay with each object, so both must agree in them.
    m_pixels.swap(m_back->m_pixels);
    present(true);
    return DD_OK;
}

HRESULT Surface::get_attached_surface(std::uint32_t caps, Surface** out)
{
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    // The back buffer wins over attachments. An attachment must have all requested bits, and the
    // first match is taken. The caller gets its own reference and has to release it.
    if ((caps & DDSCAPS_BACKBUFFER) && m_back) *out = m_back;
    for (Surface* s : m_attached)
        if (!*out && (s->m_caps & caps) == caps) *out = s;
    if (!*out) return DDERR_NOTFOUND;
    (*out)->add_ref();
    return DD_OK;
}

HRESULT Surface::add_attached_surface(Surface* surface)
{
    if (!surface || surface == this) return DDERR_INVALIDPARAMS;
    if (std::find(m_attached.begin(), m_attached.end(), surface) != m_attached.end())
        return DDERR_SURFACEALREADYATTACHED;
    // A z-buffer must match this surface's size exactly; other attachments may differ.
    if ((surface->m_caps & DDSCAPS_ZBUFFER) &&
        (surface->m_width != m_width || surface->m_height != m_height))
        return DDERR_CANNOTATTACHSURFACE;
    surface->add_ref();
    m_attached.push_back(surface);
    return DD_OK;
}

HRESULT Surface::delete_attached_surface(std::uint32_t, Surface* surface)
{
    auto it = std::find(m_attached.begin(), m_attached.end(), surface);
    if (it == m_attached.end()) return DDERR_SURFACENOTATTACHED;
    // Taken off the list before the release, which may destroy the surface.
    m_attached.erase(it);
    surface->release();
    return DD_OK;
}

// Returns a borrowed pointer with no added reference, or null if no z-buffer is attached.
Surface* Surface::attached_zbuffer() const
{
    for (Surface* s : m_attached)
        if (s->m_caps & DDSCAPS_ZBUFFER) return s;
    return nullptr;
}

HRESULT Surface::set_palette(Palette* palette)
{
    if (palette && !(m_format.flags & DDPF_PALETTEINDEXED8)) return DDERR_NOTPALETTIZED;
    // The new palette is referenced before the old one is released, so setting the same palette
    // again cannot destroy it. Null just detaches.
    if (palette) palette->add_ref();
    if (m_palette) m_palette->release();
    m_palette = palette;
    return DD_OK;
}

HRESULT Surface::get_palette(Palette** out)
{
    if (!out) return DDERR_INVALIDPARAMS;
    *out = m_palette;
    if (!m_palette) return DDERR_NOPALETTEATTACHED;
    m_palette->add_ref();
    return DD_OK;
}

void Surface::after_draw()
{
    // Drawing into a locked primary is not shown at once; the last unlock comes through here again
    // and presents it.
    if ((m_caps & DDSCAPS_PRIMARYSURFACE) && m_locks == 0) present(false);
}

void Surface::present(bool as_flip)
{
    raster_finish_all();
    // Static, so the pointer in f.palette stays valid after the call; the next indexed frame
    // overwrites the table.
    static std::uint32_t rgb[256];
    FrameView f;
    f.pixels = m_pixels.data();
    f.width = m_width;
    f.height = m_height;
    f.pitch = m_pitch;
    // Formats without a frame layout, such as ARGB4444, are skipped silently, and flip still
    // returns DD_OK.
    if (!frame_layout(m_format, f.layout)) return;
    if (f.layout == PixelLayout::Indexed8)
    {
        if (m_palette)
            m_palette->to_rgb(rgb);
        else
            std::fill(std::begin(rgb), std::end(rgb), 0u);
        f.palette = rgb;
    }
    // Flips go through present_frame, other updates straight to the backend, or nowhere if there
    // is none.
    if (as_flip)
        present_frame(f);
    else if (Backend* b = backend())
        b->present(f);
}
} // namespace plat
