// Band threads of the software 3D device: a fixed set of helper threads that
// each run one band of a job while the calling thread runs the first, and a
// scene record that those bands replay. Internal to raster/.
#pragma once
#include "platform/raster/rs_internal.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace plat::rs
{
class BandWorkers
{
  public:
    // `threads` counts the caller: threads - 1 helpers are started.
    explicit BandWorkers(int threads);
    ~BandWorkers();
    BandWorkers(const BandWorkers&) = delete;
    BandWorkers& operator=(const BandWorkers&) = delete;

    int threads() const { return static_cast<int>(m_helpers.size()) + 1; }
    // Runs job(0) here and job(1) .. job(threads - 1) on the helpers; returns
    // when every band is done.
    void run(const std::function<void(int)>& job);

  private:
    void helper(int band);

    std::vector<std::thread> m_helpers;
    std::mutex m_mutex;
    std::condition_variable m_start, m_done;
    const std::function<void(int)>* m_job = nullptr;
    std::uint64_t m_generation = 0;
    int m_running = 0;
    bool m_stop = false;
};

// What the geometry stage assembled during a scene, in submission order, with
// the pipeline of the draw each piece came from.
class SceneRecord
{
  public:
    bool empty() const { return m_prims.empty(); }
    // Starts the pieces of a new draw; its counter is set at replay.
    void begin_draw(const Pipeline& p);
    void triangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c);
    void line(const ScreenVertex& a, const ScreenVertex& b);
    void point(const ScreenVertex& a);
    // Draws every piece into the band's rows only, and answers the pixels
    // written there.
    std::uint64_t replay(const Band& band) const;
    // Cuts rows 0 .. height - 1 into `count` bands of about the same work.
    void split(int height, int count, std::vector<Band>& out) const;
    void clear();

  private:
    enum Kind : std::uint8_t
    {
        K_TRIANGLE,
        K_LINE,
        K_POINT
    };
    struct Prim
    {
        std::uint32_t pipe;
        Kind kind;
        float y_min, y_max; // rows it can reach (a line's ends may move by a pixel)
        ScreenVertex v[3];
    };
    void add(Kind kind, int count, const ScreenVertex* const* v);
    // Whether a piece can touch a row of the band.
    static bool reaches(const Prim& pr, const Band& band);

    std::vector<Pipeline> m_pipes;
    std::vector<Prim> m_prims;
};
} // namespace plat::rs
