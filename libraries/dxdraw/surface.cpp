/*
 * Wraps the surface calls of the display so that callers need not handle result codes: a refused
 * lock, blit, flip or creation usually ends in a fatal error carrying the text from dd_error_name.
 * Lost surfaces are restored just before they are locked, filled or shown. Functions taking a
 * focus number work on one of three shared surfaces, picked by focus_surface, while the make
 * functions all create through one helper and hand the new surface to the caller. The display
 * object and the shared surfaces must be set up before these calls are made.
 */
#include "libraries/dxdraw/surface.h"
#include "libraries/dxdraw/initlib.h"
#include "libraries/dxdraw/msg.h"
#include "libraries/dxdraw/pformat.h"

using plat::HRESULT;

namespace
{
struct t_error_name
{
    HRESULT result;
    const char* text;
};

// Searched from the top by dd_error_name; a code without an entry gets its fallback text.
const t_error_name k_error_names[] = {
    {plat::DDERR_UNSUPPORTED, "operation is not supported"},
    {plat::DDERR_GENERIC, "undefined error condition"},
    {plat::DDERR_OUTOFMEMORY, "application out of free memory"},
    {plat::DDERR_INVALIDPARAMS, "one or more invalid parameters"},
    {plat::DDERR_INCOMPATIBLEPRIMARY,
     "primary surface creation request is incompatible with existing primary surface"},
    {plat::DDERR_INVALIDCAPS, "one or more of the capability bits are incorrect"},
    {plat::DDERR_INVALIDMODE, "screen mode not supported"},
    {plat::DDERR_INVALIDOBJECT, "pointer is not a dd object"},
    {plat::DDERR_INVALIDPIXELFORMAT, "pixel format is invalid"},
    {plat::DDERR_LOCKEDSURFACES, "one or more surfaces of the dd object are locked"},
    {plat::DDERR_NOALPHAHW, "hardware does not support alpha acceleration"},
    {plat::DDERR_NOCOOPERATIVELEVELSET,
     "the setcooperativelevel must be called before attempting to create anything"},
    {plat::DDERR_NOEXCLUSIVEMODE, "exclusive mode necessary for this operation"},
    {plat::DDERR_NOFLIPHW, "(hardware) flipping of visible surfaces is not supported"},
    {plat::DDERR_NOT8BITCOLOR,
     "surface does not use an 8 bit palette, while the requested operation does"},
    {plat::DDERR_NOZBUFFERHW, "(hardware) no hardware support for zbuffering is present"},
    {plat::DDERR_OUTOFCAPS, "hardware needed for this operation has already been allocated"},
    {plat::DDERR_OUTOFVIDEOMEMORY, "application out of video memory"},
    {plat::DDERR_SURFACEBUSY, "access to surface denied by other thread"},
    {plat::DDERR_SURFACELOST, "access to surface denied because memory is gone"},
    {plat::DDERR_WASSTILLDRAWING, "previous blit is still in progress"},
    {plat::DDERR_INVALIDDIRECTDRAWGUID, "direct draw invalid gui id"},
    {plat::DDERR_DIRECTDRAWALREADYCREATED, "direct draw object already created"},
    {plat::DDERR_NODIRECTDRAWHW,
     "hardware only dd objects not allowed; driver does not support any hardware"},
    {plat::DDERR_PRIMARYSURFACEALREADYEXISTS, "application already created a primary surface"},
    {plat::DDERR_NOEMULATION, "there is no software emulation for the requested function"},
    {plat::DDERR_HWNDSUBCLASSED,
     "dd is prevented from restoring state because of subclassing the HWND dd cooperative level"},
    {plat::DDERR_HWNDALREADYSET, "cooperative level for HWND already set. It cannot be reset "
                                 "while the process has surfaces or palettes created"},
    {plat::DDERR_NOPALETTEATTACHED, "there was no palette attached to the surface"},
    {plat::DDERR_NOPALETTEHW, "there is no hardware support for 16- or 256 color palettes"},
    {plat::DDERR_EXCLUSIVEMODEALREADYSET, "exclusive mode was already set"},
    {plat::DDERR_WRONGMODE, "surface was created in different mode"},
    {plat::DDERR_IMPLICITLYCREATED,
     "this surface was implicitly created, therefore restore is impossible"},
    {plat::DDERR_NOTPALETTIZED, "the surface being used is not a palette based surface"},
    {plat::DDERR_UNSUPPORTEDMODE, "display is currently in an unsuppported mode"},
    {plat::DDERR_NOMIPMAPHW, "(hardware) no mipmap texture mapping hardware is present"},
    {plat::DDERR_INVALIDSURFACETYPE, "surface type incompatible with operation"},
};

// The line comes from the caller, so the message points to the function that was given the bad
// focus.
void check_focus(int focus, int line)
{
    if (focus < 0 || focus >= FOCUS_COUNT)
        fatal_error(" %s(%d) : unidentified focus error (%d).\n", SRC_FILE, line, focus);
}

// Copies the screen-sized area at the top left, using one rectangle for source and target so that
// nothing is scaled or moved. Both surfaces must exist and be at least xvga_xres by xvga_yres.
void blit_whole(plat::Surface* from, plat::Surface* to, int line)
{
    const plat::Rect r{0, 0, xvga_xres, xvga_yres};
    HRESULT hr = to->blt(&r, from, &r, plat::DDBLT_WAIT);
    if (plat::failed(hr))
        fatal_error(" %s(%d) : blitting error (%s).", SRC_FILE, line, dd_error_name(hr));
}
} // namespace

// Always returns a string literal, never null, so the result can go straight into a message and
// must not be freed.
const char* dd_error_name(HRESULT result)
{
    for (const t_error_name& e : k_error_names)
        if (e.result == result) return e.text;
    return "unidentified error";
}

// A valid focus can also give null, when its surface does not exist, so callers that may run in
// that state have to test the result.
plat::Surface* focus_surface(int focus)
{
    switch (focus)
    {
    case FOCUS_SCREEN:
        return xvga_screen;
    case FOCUS_BACK_SCREEN:
        return xvga_back_screen;
    case FOCUS_BUFFER_SCREEN:
        return xvga_buffer_screen;
    default:
        return nullptr;
    }
}

// Shows the back screen in one of two ways: by swapping surfaces when there is a flip chain,
// otherwise by copying the whole picture to the screen.
void update_screen()
{
    // Both are restored first, since a lost surface would make the flip or the copy fail, and that
    // is fatal.
    restore_surface(xvga_screen);
    restore_surface(xvga_back_screen);
    if (xvga_flip)
    {
        if (plat::failed(xvga_screen->flip(nullptr, plat::DDFLIP_WAIT)))
            fatal_error(" %s(%d) : error flipping surfaces\n", SRC_FILE, __LINE__);
        // The flip has already shown the frame; going on would copy over it and present a second
        // time.
        return;
    }
    blit_whole(xvga_back_screen, xvga_screen, __LINE__);
    // Without a flip chain the copy is the frame: it counts and is paced as a flip.
    xvga_screen->present(true);
}

// Accepts null and leaves surfaces that are not lost alone. The result of the restore is not
// looked at; callers check the operation that follows it.
void restore_surface(plat::Surface* surface)
{
    if (surface && surface->is_lost() == plat::DDERR_SURFACELOST) surface->restore();
}

// Locks the whole surface and returns its first byte. The surface must not be null, although
// restore_surface would accept that. Each lock needs an unlock_surface with the returned pointer.
void* lock_surface(plat::Surface* surface, int* pitch)
{
    restore_surface(surface);
    plat::SurfaceDesc d;
    HRESULT hr = surface->lock(nullptr, d, plat::DDLOCK_WAIT);
    if (plat::failed(hr))
        fatal_error(" %s(%d) : could not lock surface (%s)\n", SRC_FILE, __LINE__,
                    dd_error_name(hr));
    // The pitch is the distance in bytes between rows, which can exceed the width in pixels times
    // the pixel size. Callers that step through rows must ask for it.
    if (pitch) *pitch = d.pitch;
    return d.surface;
}

// For callers that do not need the pitch or know it from elsewhere.
void* lock_surface_memory(plat::Surface* surface)
{
    return lock_surface(surface, nullptr);
}

// Takes the pointer that the lock returned; a refused unlock is fatal.
void unlock_surface(plat::Surface* surface, void* memory)
{
    HRESULT hr = surface->unlock(memory);
    if (plat::failed(hr))
        fatal_error(" %s(%d) : could not unlock surface (%s)\n", SRC_FILE, __LINE__,
                    dd_error_name(hr));
}

// Goes by the stored xvga_focus_lockable flag and does not try the lock first. With the flag set,
// a refused lock is fatal.
void* lock_focus(int focus)
{
    check_focus(focus, __LINE__);
    if (!xvga_focus_lockable[focus]) return nullptr;
    return lock_surface_memory(focus_surface(focus));
}

void unlock_focus(int focus, void* memory)
{
    check_focus(focus, __LINE__);
    // Tests the same flag as lock_focus, so a lock that gave null needs no special care here. The
    // flag must not change between the two calls, or a lock would be left open.
    if (xvga_focus_lockable[focus]) unlock_surface(focus_surface(focus), memory);
}

// Finds the answer by really locking and unlocking the surface. Unlike lock_surface it turns a
// refusal into 0, so it can be asked about a surface that may not allow locks.
int focus_lockable(int focus)
{
    check_focus(focus, __LINE__);
    // In low resolution the screen counts as not lockable, whatever a trial lock would say.
    if (focus == FOCUS_SCREEN && xvga_low_res) return 0;
    plat::Surface* s = focus_surface(focus);
    if (!s) return 0;
    restore_surface(s);
    plat::SurfaceDesc d;
    if (plat::failed(s->lock(nullptr, d, plat::DDLOCK_WAIT))) return 0;
    // The trial lock has to be undone before answering, and a surface that cannot be unlocked
    // again also counts as not lockable.
    return plat::succeeded(s->unlock(d.surface)) ? 1 : 0;
}

namespace
{
// The one place where surfaces are created. It does not return null to handle: a failure is fatal,
// reported with the line of the calling function. The caller owns the surface and releases it.
plat::Surface* create(plat::SurfaceDesc& d, int line)
{
    plat::Surface* s = nullptr;
    HRESULT hr = xvga_dd->create_surface(d, &s);
    if (plat::failed(hr))
        fatal_error(" %s(%d) : could not create surface (%s)\n", SRC_FILE, line, dd_error_name(hr));
    return s;
}
} // namespace

plat::Surface* make_mem_surface(int width, int height)
{
    return make_caps_surface(width, height,
                             plat::DDSCAPS_OFFSCREENPLAIN | plat::DDSCAPS_SYSTEMMEMORY);
}

// Reads the key pixel at the time of the call, so a surface keyed earlier keeps its old key if the
// key pixel changes later.
void set_key_pixel_color_key(plat::Surface* surface)
{
    const std::uint32_t key = get_xvga_key_pixel();
    // The key is a range from low to high; equal ends make exactly one pixel value transparent.
    const plat::ColorKey ck{key, key};
    const plat::HRESULT hr = surface->set_color_key(plat::DDCKEY_SRCBLT, &ck);
    if (plat::failed(hr))
        fatal_error(" %s(%d) : failed to set color key(%s)\n", SRC_FILE, __LINE__,
                    dd_error_name(hr));
}

// The format check comes before the surface is handed out, because converted pixels are later
// written straight into its memory and must match its pixel size.
plat::Surface* make_keyed_mem_surface(int width, int height)
{
    plat::Surface* surface = make_mem_surface(width, height);
    check_conversion_fits(surface->format());
    set_key_pixel_color_key(surface);
    return surface;
}

plat::Surface* make_caps_surface(int width, int height, std::uint32_t caps)
{
    plat::SurfaceDesc d;
    // The flags tell which fields of the description count. No pixel format is named here, so the
    // choice is left to the display object.
    d.flags = plat::DDSD_CAPS | plat::DDSD_WIDTH | plat::DDSD_HEIGHT;
    d.caps = caps;
    d.width = width;
    d.height = height;
    return create(d, __LINE__);
}

plat::Surface* make_format_surface(int width, int height, std::uint32_t caps,
                                   const plat::PixelFormat& format)
{
    plat::SurfaceDesc d;
    // Without the pixel format flag the format given below would not count as part of the request.
    d.flags = plat::DDSD_CAPS | plat::DDSD_WIDTH | plat::DDSD_HEIGHT | plat::DDSD_PIXELFORMAT;
    d.caps = caps;
    d.width = width;
    d.height = height;
    d.pixel_format = format;
    return create(d, __LINE__);
}

// The pixel is a raw value in the surface's own format; no colour conversion takes place.
void fill_surface(plat::Surface* surface, std::uint32_t pixel)
{
    restore_surface(surface);
    plat::BltFx fx;
    fx.fill_color = pixel;
    // Null rectangles mean the whole surface, and a colour fill has no source surface.
    HRESULT hr =
        surface->blt(nullptr, nullptr, nullptr, plat::DDBLT_COLORFILL | plat::DDBLT_WAIT, &fx);
    if (plat::failed(hr))
        fatal_error(" %s(%d) : clear surface blt error error (%s).", SRC_FILE, __LINE__,
                    dd_error_name(hr));
}

// Also does nothing when the focus is valid but its surface does not exist.
void fill_focus_rect(int focus, int left, int top, int right, int bottom, std::uint32_t pixel)
{
    plat::Surface* s = focus_surface(focus);
    if (!s) return;
    restore_surface(s);
    plat::BltFx fx;
    fx.fill_color = pixel;
    // Left 10, top 20, right 12, bottom 23 fills 2 by 3 pixels. The rectangle is passed on without
    // clipping.
    const plat::Rect r{left, top, right, bottom};
    HRESULT hr = s->blt(&r, nullptr, nullptr, plat::DDBLT_COLORFILL | plat::DDBLT_WAIT, &fx);
    if (plat::failed(hr))
        fatal_error(" %s(%d) : blitting error (%s).", SRC_FILE, __LINE__, dd_error_name(hr));
}

// Clears the screen-sized area, which is not the whole surface if that is larger.
void clear_focus(int focus, std::uint32_t pixel)
{
    fill_focus_rect(focus, 0, 0, xvga_xres, xvga_yres, pixel);
}

// Copies the buffer screen straight to the visible screen, passing by the back screen. It does not
// call present as update_screen does after its copy.
void show_buffer_screen()
{
    // Leaves before the blit, so in low resolution neither surface is touched.
    if (xvga_low_res) return;
    restore_surface(xvga_buffer_screen);
    restore_surface(xvga_screen);
    blit_whole(xvga_buffer_screen, xvga_screen, __LINE__);
}

void wait_for_vertical_blank_end() {}
