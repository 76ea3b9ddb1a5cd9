// Band threads of the software 3D device: the scene's pieces are recorded as
// the geometry stage assembles them, and helper threads draw them into bands
// of rows while the scene is still being recorded; the calling thread joins
// them when the scene (or the part of it before a lock) ends. Internal to
// raster/.
#pragma once
#include "platform/raster/rs_internal.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace plat::rs
{
// A table that one thread appends to while others read the entries it has
// published: entries live in blocks that never move, and the blocks are kept
// for the next scene.
template <class T, std::uint32_t Block, std::uint32_t Blocks> class BlockTable
{
  public:
    static constexpr std::uint32_t k_capacity = Block * Blocks;
    // Drops the last entry; no reader may have been given it.
    void pop() { --m_size; }

    BlockTable() : m_blocks(new std::unique_ptr<T[]>[Blocks]) {}
    std::uint32_t size() const { return m_size; }
    // The caller keeps size() below k_capacity.
    T& push()
    {
        std::unique_ptr<T[]>& b = m_blocks[m_size / Block];
        if (!b) b.reset(new T[Block]);
        return b[m_size++ % Block];
    }
    const T& operator[](std::uint32_t i) const { return m_blocks[i / Block][i % Block]; }
    void clear() { m_size = 0; }

  private:
    std::unique_ptr<std::unique_ptr<T[]>[]> m_blocks;
    std::uint32_t m_size = 0;
};

// A clear of some rows of the target and of the z-buffer (a null pointer is
// not cleared): `raw` is the target's pixel, repeated along each row.
struct Fill
{
    std::uint8_t* pixels;
    int pitch, bpp;
    std::uint32_t raw;
    std::uint8_t* z;
    int z_pitch;
    int left, top, right, bottom;
};
// Clears the rows y0 .. y1 - 1 of those the fill covers.
void fill_rows(const Fill& f, int y0, int y1);

// What the geometry stage assembled during a scene, in submission order, with
// the pipeline of the draw each piece came from.
class SceneRecord
{
  public:
    bool empty() const { return m_prims.size() == 0; }
    std::uint32_t size() const { return m_prims.size(); }
    // Whether one more draw of at most `pieces` pieces still fits.
    bool room(std::uint64_t pieces) const
    {
        return m_pipes.size() < Pipes::k_capacity && m_prims.size() + pieces <= Prims::k_capacity;
    }
    // Starts the pieces of a new draw; its band and counter are set at replay.
    void begin_draw(const Pipeline& p);
    // Ends the draw: the pipeline of a draw that left nothing to draw is
    // not kept.
    void end_draw();
    void triangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c);
    void line(const ScreenVertex& a, const ScreenVertex& b);
    void point(const ScreenVertex& a);
    void fill(const Fill& f);
    // Draws pieces from .. to - 1 into the band's rows only, and answers the
    // pixels written there. Those pieces must have been published to this
    // thread.
    std::uint64_t replay(const Band& band, std::uint32_t from, std::uint32_t to) const;
    void clear();

  private:
    enum Kind : std::uint8_t
    {
        K_TRIANGLE,
        K_LINE,
        K_POINT,
        K_FILL
    };
    struct Prim
    {
        std::uint32_t pipe;
        Kind kind;
        union
        {
            ScreenVertex v[3];
            Fill fill;
        };
    };
    // The rows a piece can reach (a line's ends may move by a pixel), apart
    // from the piece so that a band skips the pieces outside it cheaply.
    struct Rows
    {
        float lo, hi;
    };
    // Pieces go in groups of this many, with the rows of the whole group, so
    // that a band passes over the pieces of other parts of the screen a group
    // at a time.
    static constexpr std::uint32_t k_group = 32;
    using Prims = BlockTable<Prim, 1024, 1024>;
    using Pipes = BlockTable<Pipeline, 64, 16384>;
    void add(Kind kind, int count, const ScreenVertex* const* v);
    void add_rows(float lo, float hi);

    Pipes m_pipes;
    Prims m_prims;
    BlockTable<Rows, 1024, 1024> m_rows;
    BlockTable<Rows, 1024, 1024 / k_group> m_groups;
    Rows m_group{0, 0}; // the rows of the group being filled
};

// The helper threads and the bands they draw. Rows are cut into several
// bands per thread, each of about the same cost by the time the bands took in
// the last scene; a thread draws the bands from its own share first and takes
// any other band that has pieces left, so an uneven scene keeps every thread
// busy. A band is drawn by one thread at a time, its pieces in order, so every
// pixel is written as one thread would write it.
class BandThreads
{
  public:
    // `threads` counts the caller: threads - 1 helpers are started.
    explicit BandThreads(int threads);
    ~BandThreads();
    BandThreads(const BandThreads&) = delete;
    BandThreads& operator=(const BandThreads&) = delete;

    int threads() const { return m_threads; }
    // Cuts rows 0 .. height - 1 into bands and sets the helpers drawing the
    // record's pieces as they are published.
    void begin(const SceneRecord& record, int height);
    // Lets the helpers draw the first `count` pieces.
    void publish(std::uint32_t count);
    // Draws up to `count` pieces here and on the helpers, returns when every
    // band is done, and answers the pixels written.
    std::uint64_t finish(std::uint32_t count);

  private:
    struct alignas(64) Bin
    {
        std::atomic<std::uint32_t> done{0}; // pieces drawn into this band
        std::atomic<bool> busy{false};      // a thread is drawing it
        Band band;
        std::uint64_t pixels = 0;
        std::int64_t ns = 0; // time spent drawing it
    };
    static constexpr std::uint32_t k_closed = 1u << 31;

    void helper(int thread);
    // Draws bands until every published piece is drawn and the record is closed.
    void work(int thread);
    bool draw_some(int thread, std::uint32_t available);
    // Waits awake a short while for `done` to hold; answers whether it did.
    template <class Done> bool spin_until(Done done);
    void plan(int height);
    void learn();

    int m_threads;
    std::vector<std::thread> m_helpers;
    std::mutex m_mutex;
    std::condition_variable m_start, m_done;
    std::uint64_t m_generation = 0;
    std::atomic<std::uint64_t> m_begun{0}; // m_generation, for a helper waiting awake
    // Helpers inside the current scene's work; changed under the mutex, read
    // without it by a thread waiting awake.
    std::atomic<int> m_running{0};
    bool m_open = false; // helpers may still join the current scene's work
    bool m_stop = false;

    const SceneRecord* m_record = nullptr;
    // Published pieces, with k_closed once no more will come.
    std::atomic<std::uint32_t> m_state{0};
    std::unique_ptr<Bin[]> m_bins;
    int m_bin_count = 0;
    // The cost of each row in the last scenes (empty: not known yet).
    std::vector<float> m_row_cost;
};
} // namespace plat::rs
