#include "platform/headless/headless.h"
#include "platform/core/clock.h"
#include "platform/core/keys.h"
#include "platform/core/options.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace plat
{
namespace
{
// A time is a plain number of milliseconds the tick count can reach: inf,
// nan, 1e400 or twenty digits would be accepted by strtod and never fire.
bool parse_time(const std::string& text, double& out)
{
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return false;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return *end == 0 && std::isfinite(out) && out <= k_script_max_ms;
}

std::string script_error(const std::string& name, int number, const std::string& line,
                         const std::string& what)
{
    const std::string script = name.empty() ? "input script" : "input script '" + name + "'";
    return script + " line " + std::to_string(number) + ": " + what + ": '" + line + "'";
}
} // namespace

bool parse_input_script(const std::string& text, std::vector<ScriptEvent>& out, std::string& error,
                        const std::string& name)
{
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line))
    {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string content = line;
        if (auto hash = content.find('#'); hash != std::string::npos) content.erase(hash);
        std::istringstream words(content);
        std::string time, action, key, extra;
        if (!(words >> time)) continue;
        double t = 0;
        if (!parse_time(time, t))
        {
            error = script_error(name, number, line,
                                 "the time is not a number of milliseconds from 0 to " +
                                     std::to_string(static_cast<long long>(k_script_max_ms)));
            return false;
        }
        const bool ok =
            (words >> action >> key) && !(words >> extra) && (action == "down" || action == "up");
        auto code = ok ? key_from_name(key) : std::nullopt;
        if (!code)
        {
            error = script_error(name, number, line, "expected 'TIME_MS down|up KEY'");
            return false;
        }
        out.push_back(ScriptEvent{t, *code, action == "down"});
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b)
                     { return a.time_ms < b.time_ms; });
    return true;
}

HeadlessBackend::HeadlessBackend(std::vector<ScriptEvent> script, bool keep_frames)
    : m_script(std::move(script)), m_keep_frames(keep_frames)
{
}

void HeadlessBackend::pump_events()
{
    const double now = now_ms();
    while (m_next < m_script.size() && m_script[m_next].time_ms <= now)
    {
        set_key(m_script[m_next].vk, m_script[m_next].down);
        ++m_next;
    }
}

void HeadlessBackend::wait_events(int ms)
{
    sleep_ms(ms);
    pump_events();
}

void HeadlessBackend::open_window(const WindowConfig& cfg)
{
    set_logical_size(cfg.width, cfg.height);
}

void HeadlessBackend::set_logical_size(int width, int height)
{
    m_view = FrameView{};
    m_last.width = width;
    m_last.height = height;
    m_last.pixels.assign(static_cast<size_t>(width) * height, 0);
    m_converted = true;
}

void HeadlessBackend::present(const FrameView& frame)
{
    const bool keep = m_picture_wanted;
    if (m_flipped) m_picture_wanted = !options().skip_unseen || picture_may_be_read();
    m_flipped = false;
    if (!frame.pixels || !keep || !m_keep_frames) return;
    const auto* src = static_cast<const std::uint8_t*>(frame.pixels);
    m_bytes.assign(src, src + static_cast<size_t>(frame.pitch) * frame.height);
    if (frame.palette) m_palette.assign(frame.palette, frame.palette + 256);
    m_view = frame;
    m_view.pixels = m_bytes.data();
    m_view.palette = frame.palette ? m_palette.data() : nullptr;
    m_converted = false;
}

const CapturedFrame& HeadlessBackend::last_frame() const
{
    if (!m_converted)
    {
        m_last = convert_frame(m_view);
        m_converted = true;
    }
    return m_last;
}

void HeadlessBackend::wait_vblank()
{
    clock_frame_boundary(options().frame_ms);
    m_flipped = true;
}

// The game itself reads its picture only for the Ctrl+F10 screenshot (the
// back screen after a flip) and, in tweak mode, for F ("PICTURE.PCX"). So a
// frame is drawn while Ctrl or F is down, and from a second before the
// script presses one: the 3D scene does not cover every pixel (a strip at
// the horizon keeps what earlier frames left there), so the frames before
// the one that is read are drawn too.
namespace
{
constexpr double k_picture_lead_ms = 1000.0;

bool reads_picture(int vk)
{
    return vk == vk::CONTROL || vk == vk::LCONTROL || vk == vk::RCONTROL || vk == 'F';
}
} // namespace

bool HeadlessBackend::picture_may_be_read() const
{
    if (key_down_now(vk::CONTROL) || key_down_now('F')) return true;
    const double until = now_ms() + k_picture_lead_ms + options().frame_ms;
    for (size_t i = m_next; i < m_script.size() && m_script[i].time_ms <= until; ++i)
        if (m_script[i].down && reads_picture(m_script[i].vk)) return true;
    return false;
}

std::unique_ptr<Backend> make_headless_backend(std::vector<ScriptEvent> script, bool keep_frames)
{
    return std::make_unique<HeadlessBackend>(std::move(script), keep_frames);
}

const CapturedFrame* headless_last_frame()
{
    auto* h = dynamic_cast<HeadlessBackend*>(backend());
    return h ? &h->last_frame() : nullptr;
}

namespace
{
std::uint32_t expand(std::uint32_t v, int bits)
{
    return bits == 5 ? (v << 3) | (v >> 2) : (v << 2) | (v >> 4);
}

// One row of each layout: the layout is chosen once per frame, not per pixel
// (a desktop converts every frame it shows).
void row_indexed8(const std::uint8_t* row, std::uint32_t* dst, int n, const std::uint32_t* pal)
{
    for (int x = 0; x < n; ++x)
        dst[x] = pal ? pal[row[x]] & 0xFFFFFF : 0;
}

#if defined(__SSE2__)
// A channel of `bits` bits (in the low bits of each lane) widened to 8 by
// repeating its top bits, as expand() does.
inline __m128i widen(__m128i c, int bits)
{
    return _mm_or_si128(_mm_sll_epi16(c, _mm_cvtsi32_si128(8 - bits)),
                        _mm_srl_epi16(c, _mm_cvtsi32_si128(2 * bits - 8)));
}

// Eight 16-bit pixels at a time: a desktop converts every frame it shows.
template <bool Rgb555> int rows_16_sse2(const std::uint8_t* row, std::uint32_t* dst, int n)
{
    const __m128i five = _mm_set1_epi16(31);
    const __m128i green_mask = _mm_set1_epi16(Rgb555 ? 31 : 63);
    int x = 0;
    for (; x + 8 <= n; x += 8)
    {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 2 * x));
        const __m128i r = widen(_mm_and_si128(_mm_srli_epi16(v, Rgb555 ? 10 : 11), five), 5);
        const __m128i g = widen(_mm_and_si128(_mm_srli_epi16(v, 5), green_mask), Rgb555 ? 5 : 6);
        const __m128i b = widen(_mm_and_si128(v, five), 5);
        const __m128i gb = _mm_or_si128(_mm_slli_epi16(g, 8), b);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_unpacklo_epi16(gb, r));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x + 4), _mm_unpackhi_epi16(gb, r));
    }
    return x;
}
#endif

template <bool Rgb555> void row_16(const std::uint8_t* row, std::uint32_t* dst, int n)
{
    int x = 0;
#if defined(__SSE2__)
    x = rows_16_sse2<Rgb555>(row, dst, n);
#endif
    for (; x < n; ++x)
    {
        std::uint16_t v;
        std::memcpy(&v, row + 2 * x, 2);
        if constexpr (Rgb555)
            dst[x] =
                expand((v >> 10) & 31, 5) << 16 | expand((v >> 5) & 31, 5) << 8 | expand(v & 31, 5);
        else
            dst[x] = expand(v >> 11, 5) << 16 | expand((v >> 5) & 63, 6) << 8 | expand(v & 31, 5);
    }
}

void row_888(const std::uint8_t* row, std::uint32_t* dst, int n)
{
    for (int x = 0; x < n; ++x)
        dst[x] = row[3 * x] | row[3 * x + 1] << 8 | row[3 * x + 2] << 16;
}

void row_8888(const std::uint8_t* row, std::uint32_t* dst, int n)
{
    for (int x = 0; x < n; ++x)
    {
        std::uint32_t p;
        std::memcpy(&p, row + 4 * x, 4);
        dst[x] = p & 0xFFFFFF;
    }
}
} // namespace

void convert_frame_into(const FrameView& f, std::uint32_t* out, int out_pitch)
{
    for (int y = 0; y < f.height; ++y)
    {
        const auto* row =
            static_cast<const std::uint8_t*>(f.pixels) + static_cast<size_t>(y) * f.pitch;
        std::uint32_t* dst = reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(out) +
                                                              static_cast<size_t>(y) * out_pitch);
        switch (f.layout)
        {
        case PixelLayout::Indexed8:
            row_indexed8(row, dst, f.width, f.palette);
            break;
        case PixelLayout::RGB565:
            row_16<false>(row, dst, f.width);
            break;
        case PixelLayout::RGB555:
            row_16<true>(row, dst, f.width);
            break;
        case PixelLayout::RGB888:
            row_888(row, dst, f.width);
            break;
        case PixelLayout::XRGB8888:
            row_8888(row, dst, f.width);
            break;
        }
    }
}

CapturedFrame convert_frame(const FrameView& f)
{
    CapturedFrame out;
    out.width = f.width;
    out.height = f.height;
    out.pixels.resize(static_cast<size_t>(f.width) * f.height);
    if (!out.pixels.empty()) convert_frame_into(f, out.pixels.data(), f.width * 4);
    return out;
}
} // namespace plat
