// Band threads of the software 3D device (see rs_bands.h). Every pixel lies
// in one band, and each band replays the whole scene in submission order, so
// the picture is the one a single thread draws.
#include "platform/raster/rs_bands.h"

#include <algorithm>

namespace plat::rs
{
BandWorkers::BandWorkers(int threads)
{
    for (int k = 1; k < threads; ++k)
        m_helpers.emplace_back([this, k] { helper(k); });
}

BandWorkers::~BandWorkers()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_start.notify_all();
    for (std::thread& t : m_helpers)
        t.join();
}

void BandWorkers::run(const std::function<void(int)>& job)
{
    if (m_helpers.empty())
    {
        job(0);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_job = &job;
        m_running = static_cast<int>(m_helpers.size());
        ++m_generation;
    }
    m_start.notify_all();
    job(0);
    std::unique_lock<std::mutex> lock(m_mutex);
    m_done.wait(lock, [this] { return m_running == 0; });
    m_job = nullptr;
}

void BandWorkers::helper(int band)
{
    std::uint64_t seen = 0;
    for (;;)
    {
        const std::function<void(int)>* job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_start.wait(lock, [&] { return m_stop || m_generation != seen; });
            if (m_stop) return;
            seen = m_generation;
            job = m_job;
        }
        (*job)(band);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (--m_running == 0) m_done.notify_one();
        }
    }
}

void SceneRecord::begin_draw(const Pipeline& p)
{
    m_pipes.push_back(p);
}

void SceneRecord::add(Kind kind, int count, const ScreenVertex* const* v)
{
    Prim pr;
    pr.pipe = static_cast<std::uint32_t>(m_pipes.size() - 1);
    pr.kind = kind;
    float lo = v[0]->y, hi = v[0]->y;
    for (int i = 0; i < count; ++i)
    {
        pr.v[i] = *v[i];
        lo = std::min(lo, v[i]->y);
        hi = std::max(hi, v[i]->y);
    }
    pr.y_min = lo - 1.0f;
    pr.y_max = hi + 1.0f;
    m_prims.push_back(pr);
}

void SceneRecord::triangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c)
{
    const ScreenVertex* v[3] = {&a, &b, &c};
    add(K_TRIANGLE, 3, v);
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

std::uint64_t SceneRecord::replay(const Band& band) const
{
    std::uint64_t pixels = 0;
    std::vector<Pipeline> pipes(m_pipes);
    for (Pipeline& p : pipes)
    {
        p.band = band;
        p.pixel_count = &pixels;
    }
    for (const Prim& pr : m_prims)
    {
        if (!reaches(pr, band)) continue;
        const Pipeline& p = pipes[pr.pipe];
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

bool SceneRecord::reaches(const Prim& pr, const Band& band)
{
    // Not-a-number positions fail both tests: the rasterizer drops them.
    return !(pr.y_max < static_cast<float>(band.y0) || pr.y_min >= static_cast<float>(band.y1));
}

void SceneRecord::split(int height, int count, std::vector<Band>& out) const
{
    // The work of each group of rows, estimated from every piece's bounding
    // box: a setup, a span a row, and its pixels (eight to a step).
    constexpr int k_rows = 8;
    const int groups = (height + k_rows - 1) / k_rows;
    std::vector<float> work(static_cast<std::size_t>(groups) + 1, 0.0f);
    for (const Prim& pr : m_prims)
    {
        if (!(pr.y_min < static_cast<float>(height) && pr.y_max > 0.0f)) continue;
        float x_lo = pr.v[0].x, x_hi = pr.v[0].x;
        const int n = pr.kind == K_TRIANGLE ? 3 : pr.kind == K_LINE ? 2 : 1;
        for (int i = 1; i < n; ++i)
        {
            x_lo = std::min(x_lo, pr.v[i].x);
            x_hi = std::max(x_hi, pr.v[i].x);
        }
        const float top = std::max(pr.y_min, 0.0f),
                    bottom = std::min(pr.y_max, static_cast<float>(height));
        const float width = std::min(x_hi - x_lo, 4096.0f);
        const float per_row = 24.0f + 0.5f * width;
        const int g0 = static_cast<int>(top) / k_rows, g1 = static_cast<int>(bottom) / k_rows;
        work[static_cast<std::size_t>(g0)] += 100.0f;
        for (int g = g0; g <= g1; ++g)
        {
            const float rows = std::min(bottom, static_cast<float>((g + 1) * k_rows)) -
                               std::max(top, static_cast<float>(g * k_rows));
            if (rows > 0.0f) work[static_cast<std::size_t>(g)] += rows * per_row;
        }
    }
    float total = 0.0f;
    for (float w : work)
        total += w;
    out.assign(static_cast<std::size_t>(count), Band{});
    int g = 0;
    float done = 0.0f;
    for (int k = 0; k < count; ++k)
    {
        Band& b = out[static_cast<std::size_t>(k)];
        b.y0 = k == 0 ? 0 : out[static_cast<std::size_t>(k - 1)].y1;
        if (k == count - 1)
        {
            b.y1 = height;
            break;
        }
        const float goal = total * static_cast<float>(k + 1) / static_cast<float>(count);
        while (g < groups && done + work[static_cast<std::size_t>(g)] * 0.5f < goal)
            done += work[static_cast<std::size_t>(g++)];
        b.y1 = std::clamp(g * k_rows, b.y0, height);
    }
}

void SceneRecord::clear()
{
    m_pipes.clear();
    m_prims.clear();
}
} // namespace plat::rs
