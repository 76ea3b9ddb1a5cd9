// Band threads of the software 3D device (see rs_bands.h). Every pixel lies
// in one band, and each band replays the whole scene in submission order, so
// the picture is the one a single thread draws.
#include "platform/raster/rs_bands.h"

#include <algorithm>
#include <cmath>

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
    // Not-a-number positions are kept for every band: the rasterizer drops them.
    pr.y_min = lo == lo ? lo - 1.0f : -INFINITY;
    pr.y_max = hi == hi ? hi + 1.0f : INFINITY;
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

std::uint64_t SceneRecord::replay(int y0, int y1) const
{
    std::uint64_t pixels = 0;
    std::vector<Pipeline> pipes(m_pipes);
    for (Pipeline& p : pipes)
    {
        p.band_y0 = y0;
        p.band_y1 = y1;
        p.pixel_count = &pixels;
    }
    const float fy0 = static_cast<float>(y0), fy1 = static_cast<float>(y1);
    for (const Prim& pr : m_prims)
    {
        if (pr.y_max < fy0 || pr.y_min > fy1) continue;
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

void SceneRecord::clear()
{
    m_pipes.clear();
    m_prims.clear();
}
} // namespace plat::rs
