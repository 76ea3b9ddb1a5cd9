// Result codes of the display layer. The numbers are the published DirectDraw
// ones, so that texts keyed on them (the game's error names) match.
#pragma once
#include <cstdint>

namespace plat
{
using HRESULT = std::int32_t;

// Puts the code in the low 16 bits under the high half 0x8876: dd_result(450) is 0x887601C2. The
// top bit is set, so the signed value is negative and failed() sees an error. Codes have to stay
// below 0x10000, or they would spill into the high half.
constexpr HRESULT dd_result(unsigned code)
{
    return static_cast<HRESULT>(0x88760000u + code);
}
// Testing the sign covers the dd_result codes as well as the general ones that begin with 0x8000
// or 0x8007.
constexpr bool failed(HRESULT hr)
{
    return hr < 0;
}
// Zero and positive values both count as success, so this is the exact opposite of failed() and
// wider than a comparison with DD_OK.
constexpr bool succeeded(HRESULT hr)
{
    return hr >= 0;
}

constexpr HRESULT DD_OK = 0;
// The four that are the general COM results.
constexpr HRESULT DDERR_UNSUPPORTED = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT DDERR_GENERIC = static_cast<HRESULT>(0x80004005u);
// The high half 0x8007 marks a Win32 error number carried in the low half: 0x0E is 14, out of
// memory, and 0x57 below is 87, invalid parameter.
constexpr HRESULT DDERR_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT DDERR_INVALIDPARAMS = static_cast<HRESULT>(0x80070057u);

// From here on the argument is the decimal code within the DirectDraw range, so dd_result(5) is
// 0x88760005. The list rises with gaps; the numbers are fixed from outside and cannot be
// renumbered.
constexpr HRESULT DDERR_ALREADYINITIALIZED = dd_result(5);
constexpr HRESULT DDERR_CANNOTATTACHSURFACE = dd_result(10);
constexpr HRESULT DDERR_INCOMPATIBLEPRIMARY = dd_result(95);
constexpr HRESULT DDERR_INVALIDCAPS = dd_result(100);
constexpr HRESULT DDERR_INVALIDMODE = dd_result(120);
constexpr HRESULT DDERR_INVALIDOBJECT = dd_result(130);
constexpr HRESULT DDERR_INVALIDPIXELFORMAT = dd_result(145);
constexpr HRESULT DDERR_INVALIDRECT = dd_result(150);
constexpr HRESULT DDERR_LOCKEDSURFACES = dd_result(160);
constexpr HRESULT DDERR_NOALPHAHW = dd_result(180);
constexpr HRESULT DDERR_NOCOOPERATIVELEVELSET = dd_result(212);
constexpr HRESULT DDERR_NOCOLORKEY = dd_result(215);
constexpr HRESULT DDERR_NOEXCLUSIVEMODE = dd_result(225);
constexpr HRESULT DDERR_NOFLIPHW = dd_result(230);
constexpr HRESULT DDERR_NOTFOUND = dd_result(255);
constexpr HRESULT DDERR_NOT8BITCOLOR = dd_result(320);
constexpr HRESULT DDERR_NOZBUFFERHW = dd_result(340);
constexpr HRESULT DDERR_OUTOFCAPS = dd_result(360);
constexpr HRESULT DDERR_OUTOFVIDEOMEMORY = dd_result(380);
constexpr HRESULT DDERR_SURFACEALREADYATTACHED = dd_result(410);
constexpr HRESULT DDERR_SURFACEBUSY = dd_result(430);
constexpr HRESULT DDERR_SURFACELOST = dd_result(450);
constexpr HRESULT DDERR_SURFACENOTATTACHED = dd_result(460);
constexpr HRESULT DDERR_WASSTILLDRAWING = dd_result(540);
constexpr HRESULT DDERR_INVALIDDIRECTDRAWGUID = dd_result(561);
constexpr HRESULT DDERR_DIRECTDRAWALREADYCREATED = dd_result(562);
constexpr HRESULT DDERR_NODIRECTDRAWHW = dd_result(563);
constexpr HRESULT DDERR_PRIMARYSURFACEALREADYEXISTS = dd_result(564);
constexpr HRESULT DDERR_NOEMULATION = dd_result(565);
constexpr HRESULT DDERR_HWNDSUBCLASSED = dd_result(570);
constexpr HRESULT DDERR_HWNDALREADYSET = dd_result(571);
constexpr HRESULT DDERR_NOPALETTEATTACHED = dd_result(572);
constexpr HRESULT DDERR_NOPALETTEHW = dd_result(573);
constexpr HRESULT DDERR_EXCLUSIVEMODEALREADYSET = dd_result(581);
constexpr HRESULT DDERR_NOTFLIPPABLE = dd_result(582);
constexpr HRESULT DDERR_NOTLOCKED = dd_result(584);
constexpr HRESULT DDERR_WRONGMODE = dd_result(587);
constexpr HRESULT DDERR_IMPLICITLYCREATED = dd_result(588);
constexpr HRESULT DDERR_NOTPALETTIZED = dd_result(589);
constexpr HRESULT DDERR_UNSUPPORTEDMODE = dd_result(590);
constexpr HRESULT DDERR_NOMIPMAPHW = dd_result(591);
constexpr HRESULT DDERR_INVALIDSURFACETYPE = dd_result(592);
} // namespace plat
