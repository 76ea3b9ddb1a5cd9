// Band threads of the software 3D device (see rs_bands.h). Every pixel lies
// in one band, and each band draws the scene's pieces in submission order, so
// the picture is the one a single thread draws.
#include "platform/raster/rs_bands.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>
#endif

namespace plat::rs
{
void SceneRecord::begin_draw(const Pipeline& p)
{
    m_pipes.push() = p;
}

void SceneRecord::end_draw()
{
    const std::uint32_t n = m_prims.size();
    if (n == 0 || m_prims[n - 1].pipe != m_pipes.size() - 1) m_pipes.pop();
}

void SceneRecord::add(Kind kind, int count, const ScreenVertex* const* v)
{
    Prim& pr = m_prims.push();
    pr.pipe = m_pipes.size() - 1;
    pr.kind = kind;
    float lo = v[0]->y, hi = v[0]->y;
    for (int i = 0; i < count; ++i)
    {
        pr.v[i] = *v[i];
        lo = std::min(lo, v[i]->y);
        hi = std::max(hi, v[i]->y);
    }
    add_rows(lo - 1.0f, hi + 1.0f);
}

[[gnu::always_inline]] inline void SceneRecord::add_rows(float lo, float hi)
{
    const Rows rows{lo, hi};
    m_rows.push() = rows;
    // A group's rows are known once its last piece is in; a piece of
    // not-a-number rows lets the group reach every band.
    const std::uint32_t i = m_prims.size() - 1;
    if (i % k_group == 0) m_group = rows;
    if (!(rows.lo == rows.lo && rows.hi == rows.hi))
        m_group = Rows{-INFINITY, INFINITY};
    else
        m_group = Rows{std::min(m_group.lo, rows.lo), std::max(m_group.hi, rows.hi)};
    if (i % k_group == k_group - 1) m_groups.push() = m_group;
}

// The commonest piece, without the loop over a count of vertices; the rows
// come out as add() gives them, not-a-number included.
void SceneRecord::triangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c)
{
    const float lo = std::min(std::min(a.y, b.y), c.y);
    const float hi = std::max(std::max(a.y, b.y), c.y);
    // Most far and thin triangles have no row of pixel centres between their
    // corners: the rasterizer would draw nothing of them in any band, so they
    // are not kept (those of not-a-number rows are, and it drops them).
    if (std::ceil(lo) >= std::ceil(hi)) return;
    Prim& pr = m_prims.push();
    pr.pipe = m_pipes.size() - 1;
    pr.kind = K_TRIANGLE;
    pr.v[0] = a;
    pr.v[1] = b;
    pr.v[2] = c;
    add_rows(lo - 1.0f, hi + 1.0f);
}

void SceneRecord::line(const ScreenVertex& a, const ScreenVertex& b)
{
    const ScreenVertex* v[2] = {&a, &b};
    add(K_LINE, 2, v);
}

void SceneRecord::point(const ScreenVertex& a)
{
    const ScreenVertex* v[1] = {&a};
    add(K_POINT, 1, v);
}

void SceneRecord::fill(const Fill& f)
{
    Prim& pr = m_prims.push();
    pr.pipe = ~0u; // of no draw
    pr.kind = K_FILL;
    pr.fill = f;
    add_rows(static_cast<float>(f.top), static_cast<float>(f.bottom - 1));
}

void fill_rows(const Fill& f, int y0, int y1)
{
    y0 = std::max(y0, f.top);
    y1 = std::min(y1, f.bottom);
    // The first row is filled by doubling what is written and the others are
    // copies of it: a pixel at a time, the clear before every scene cost a
    // fifth of a drawn race frame.
    const std::size_t bytes =
        static_cast<std::size_t>(std::max(f.right - f.left, 0)) * static_cast<std::size_t>(f.bpp);
    const std::uint8_t* first = nullptr;
    for (int y = y0; y < y1 && f.pixels && bytes > 0; ++y)
    {
        std::uint8_t* row = f.pixels + static_cast<std::ptrdiff_t>(y) * f.pitch + f.left * f.bpp;
        if (first)
        {
            std::memcpy(row, first, bytes);
            continue;
        }
        std::memcpy(row, &f.raw, static_cast<std::size_t>(f.bpp));
        for (std::size_t done = static_cast<std::size_t>(f.bpp); done < bytes; done *= 2)
            std::memcpy(row + done, row, std::min(done, bytes - done));
        first = row;
    }
    for (int y = y0; y < y1 && f.z; ++y)
    {
        std::uint16_t* row =
            reinterpret_cast<std::uint16_t*>(f.z + static_cast<std::ptrdiff_t>(y) * f.z_pitch);
        std::fill(row + f.left, row + f.right, std::uint16_t{0xFFFF});
    }
}

std::uint64_t SceneRecord::replay(const Band& band, std::uint32_t from, std::uint32_t to) const
{
    std::uint64_t pixels = 0;
    Pipeline p;
    std::uint32_t current = ~0u;
    const float top = static_cast<float>(band.y0), bottom = static_cast<float>(band.y1);
    for (std::uint32_t i = from; i < to; ++i)
    {
        if (i % k_group == 0 && to - i >= k_group)
        {
            const Rows& g = m_groups[i / k_group];
            if (g.hi < top || g.lo >= bottom)
            {
                i += k_group - 1;
                continue;
            }
        }
        // Not-a-number rows fail both tests: the rasterizer drops the piece.
        const Rows& r = m_rows[i];
        if (r.hi < top || r.lo >= bottom) continue;
        const Prim& pr = m_prims[i];
        if (pr.kind == K_FILL)
        {
            fill_rows(pr.fill, band.y0, band.y1);
            continue;
        }
        if (pr.pipe != current)
        {
            current = pr.pipe;
            p = m_pipes[current];
            p.band = band;
            p.pixel_count = &pixels;
        }
        switch (pr.kind)
        {
        case K_TRIANGLE:
            raster_triangle(p, pr.v[0], pr.v[1], pr.v[2]);
            break;
        case K_LINE:
            raster_line(p, pr.v[0], pr.v[1]);
            break;
        default:
            raster_point(p, pr.v[0]);
            break;
        }
    }
    return pixels;
}

void SceneRecord::clear()
{
    m_pipes.clear();
    m_prims.clear();
    m_rows.clear();
    m_groups.clear();
}

namespace
{
// How long a thread that has nothing to draw stays awake for more: a
// sleeping thread can take a millisecond to wake, longer than the geometry
// stage takes to give it the next pieces.
constexpr auto k_spin = std::chrono::microseconds(500);

inline void cpu_relax()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}
} // namespace

template <class Done> bool BandThreads::spin_until(Done done)
{
    const auto until = std::chrono::steady_clock::now() + k_spin;
    for (int i = 1;; ++i)
    {
        if (done()) return true;
        cpu_relax();
        // Now and then the processor is offered to anything else that
        // could run, so that a loaded machine loses little to the wait.
        if (i % 64 == 0)
        {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::yield();
        }
    }
}

namespace
{
// Bands per thread: enough that a thread which runs out of its own finds
// others to take, few enough that a piece is seldom set up in many bands.
constexpr int k_bins_per_thread = 4;
} // namespace

BandThreads::BandThreads(int threads)
    : m_threads(std::max(threads, 1)),
      m_bins(new Bin[static_cast<std::size_t>(m_threads * k_bins_per_thread)])
{
    for (int k = 1; k < m_threads; ++k)
        m_helpers.emplace_back([this, k] { helper(k); });
}

BandThreads::~BandThreads()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_start.notify_all();
    for (std::thread& t : m_helpers)
        t.join();
}

void BandThreads::begin(const SceneRecord& record, int height)
{
    m_record = &record;
    plan(height);
    m_state.store(0, std::memory_order_relaxed);
    if (m_helpers.empty()) return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_generation;
        m_open = true;
        m_begun.store(m_generation, std::memory_order_relaxed);
    }
    m_start.notify_all();
}

void BandThreads::publish(std::uint32_t count)
{
    if (m_state.load(std::memory_order_relaxed) == count) return;
    m_state.store(count, std::memory_order_release);
    m_state.notify_all();
}

std::uint64_t BandThreads::finish(std::uint32_t count)
{
    m_state.store(count | k_closed, std::memory_order_release);
    m_state.notify_all();
    work(0);
    if (!m_helpers.empty())
    {
        // The helpers drawing the last bands are waited for awake first. A
        // helper that has not woken up by now finds nothing to do: it is not
        // waited for.
        spin_until([this] { return m_running.load(std::memory_order_acquire) == 0; });
        std::unique_lock<std::mutex> lock(m_mutex);
        m_open = false;
        m_done.wait(lock, [this] { return m_running.load(std::memory_order_relaxed) == 0; });
    }
    std::uint64_t pixels = 0;
    for (int b = 0; b < m_bin_count; ++b)
        pixels += m_bins[static_cast<std::size_t>(b)].pixels;
    learn();
    return pixels;
}

void BandThreads::helper(int thread)
{
    std::uint64_t seen = 0;
    for (;;)
    {
        // The next scene part often follows at once: waiting for it a
        // moment awake saves a sleep and a wake-up.
        spin_until([&] { return m_begun.load(std::memory_order_relaxed) != seen; });
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_start.wait(lock, [&] { return m_stop || (m_open && m_generation != seen); });
            if (m_stop) return;
            seen = m_generation;
            ++m_running;
        }
        work(thread);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (--m_running == 0) m_done.notify_one();
        }
    }
}

void BandThreads::work(int thread)
{
    for (;;)
    {
        const std::uint32_t state = m_state.load(std::memory_order_acquire);
        if (draw_some(thread, state & ~k_closed)) continue;
        if (state & k_closed) return;
        if (!spin_until([&] { return m_state.load(std::memory_order_acquire) != state; }))
            m_state.wait(state, std::memory_order_acquire);
    }
}

// Draws one band that has pieces left, the thread's own share first; answers
// whether there was one. Bands that another thread is drawing are left to it:
// it looks again when it is done.
bool BandThreads::draw_some(int thread, std::uint32_t available)
{
    const int n = m_bin_count;
    const int home = thread * n / m_threads;
    for (int i = 0; i < n; ++i)
    {
        Bin& b = m_bins[static_cast<std::size_t>((home + i) % n)];
        if (b.done.load(std::memory_order_relaxed) >= available) continue;
        if (b.busy.exchange(true, std::memory_order_acquire)) continue;
        const std::uint32_t from = b.done.load(std::memory_order_relaxed);
        const bool some = from < available;
        if (some)
        {
            const auto t0 = std::chrono::steady_clock::now();
            b.pixels += m_record->replay(b.band, from, available);
            b.ns += std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now() - t0)
                        .count();
            b.done.store(available, std::memory_order_relaxed);
        }
        b.busy.store(false, std::memory_order_release);
        if (some) return true;
    }
    return false;
}

// Cuts the rows into bands of the same cost by the last scenes' costs (equal
// heights when there are none yet).
void BandThreads::plan(int height)
{
    const int n = std::clamp(m_threads * k_bins_per_thread, 1, std::max(height, 1));
    m_bin_count = n;
    const bool known = static_cast<int>(m_row_cost.size()) == height;
    double total = 0.0;
    if (known)
        for (float c : m_row_cost)
            total += c;
    // Every row costs something, so that rows nothing was drawn on last
    // time are still shared out.
    const double base = known && total > 0.0 ? total / height * 0.02 : 1.0;
    total += base * height;
    auto cost = [&](int y)
    { return (known ? static_cast<double>(m_row_cost[static_cast<std::size_t>(y)]) : 0.0) + base; };
    int y = 0; // bands so far cover rows 0 .. y - 1, of cost `sum`
    double sum = 0.0;
    for (int k = 0; k < n; ++k)
    {
        Bin& b = m_bins[static_cast<std::size_t>(k)];
        b.band.y0 = y;
        if (k == n - 1)
            y = height;
        else
        {
            sum += cost(y++); // a band has one row at least
            const double goal = total * (k + 1) / n;
            const int last = height - (n - 1 - k); // a row left for each later band
            while (y < last && sum + 0.5 * cost(y) < goal)
                sum += cost(y++);
        }
        b.band.y1 = y;
        b.done.store(0, std::memory_order_relaxed);
        b.busy.store(false, std::memory_order_relaxed);
        b.pixels = 0;
        b.ns = 0;
    }
}

// Takes each band's time over its rows, half and half with what was known.
void BandThreads::learn()
{
    if (m_bin_count == 0) return;
    const int height = m_bins[static_cast<std::size_t>(m_bin_count - 1)].band.y1;
    const bool known = static_cast<int>(m_row_cost.size()) == height;
    if (!known) m_row_cost.assign(static_cast<std::size_t>(height), 0.0f);
    // Part of every band's time is passing over the pieces and setting up
    // those that cross it, whatever its height: counted per row it would
    // make thin bands look dear and keep them thin. The cheapest band is
    // taken as mostly that.
    std::int64_t least = m_bins[0].ns;
    for (int k = 1; k < m_bin_count; ++k)
        least = std::min(least, m_bins[static_cast<std::size_t>(k)].ns);
    for (int k = 0; k < m_bin_count; ++k)
    {
        const Bin& b = m_bins[static_cast<std::size_t>(k)];
        const float per_row = static_cast<float>(b.ns - least / 2 - least / 4) /
                              static_cast<float>(std::max(b.band.y1 - b.band.y0, 1));
        for (int y = b.band.y0; y < b.band.y1; ++y)
        {
            float& c = m_row_cost[static_cast<std::size_t>(y)];
            c = known ? 0.5f * c + 0.5f * per_row : per_row;
        }
    }
}
} // namespace plat::rs
