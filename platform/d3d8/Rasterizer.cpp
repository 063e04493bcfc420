#include "platform/d3d8/Rasterizer.h"

#include "platform/d3d8/PixelPipeline.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{
constexpr int kTileSize = 64;
// Queued work is drawn when this many primitives wait, which bounds the queue's memory.
constexpr size_t kMaxQueued = 16384;

inline int64_t FloorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

SRect Intersect(const SRect& a, const SRect& b)
{
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// One polygon edge walked down the rows: the bound on pixel columns it sets, kept exactly as
// floor(K / D) with K growing by a fixed step per row.
struct SEdgeWalk
{
    int kind;  // 0 horizontal (the whole row in or out), 1 right bound, 2 left bound
    int64_t k; // horizontal: the edge function at the row
    int64_t kStep;
    int64_t q, r, d, qs, rs;

    void Start(const SEdge& e, int row)
    {
        const int64_t py = int64_t(row) * kSubPixel;
        int64_t kk = e.dx * (py - e.ay) + e.dy * e.ax - e.bias;
        kStep = e.dx * kSubPixel;
        if (e.dy == 0)
        {
            kind = 0;
            k = kk;
            return;
        }
        kind = e.dy > 0 ? 1 : 2;
        d = (e.dy > 0 ? e.dy : -e.dy) * kSubPixel;
        q = FloorDiv(kk, d);
        r = kk - q * d;
        qs = FloorDiv(kStep, d);
        rs = kStep - qs * d;
    }
    void Next()
    {
        if (kind == 0)
        {
            k += kStep;
            return;
        }
        q += qs;
        r += rs;
        if (r >= d)
        {
            r -= d;
            ++q;
        }
    }
};
} // namespace

CRasterizer::CRasterizer() = default;

CRasterizer::~CRasterizer()
{
    m_commands.clear();
    StopWorkers();
}

void CRasterizer::SetTarget(const SRenderTarget& target)
{
    Flush();
    m_target = target;
    m_nTilesX = (target.width + kTileSize - 1) / kTileSize;
    m_nTilesY = (target.height + kTileSize - 1) / kTileSize;
}

void CRasterizer::SetThreadCount(int count)
{
    Flush();
    count = std::clamp(count, 1, 64);
    if (count == m_nThreads)
        return;
    StopWorkers();
    m_nThreads = count;
    m_bStop = false;
    for (int i = 1; i < count; ++i)
    {
        try
        {
            // A new worker waits for the next run, not one that ended before it started.
            m_workers.emplace_back([this, i, seen = m_nGeneration] { WorkerLoop(i, seen); });
        }
        catch (...)
        {
            break; // fewer workers; the calling thread still draws every tile
        }
    }
    m_cursors.reset(new SCursor[m_workers.size() + 1]);
}

uint32_t CRasterizer::AddState(const SPixelState& state)
{
    if (m_nThreads == 1)
    {
        m_states.assign(1, state);
        return 0;
    }
    m_states.push_back(state);
    return uint32_t(m_states.size() - 1);
}

void CRasterizer::Submit(const SPrimitive& primitive)
{
    SRect bounds = Intersect(primitive.bounds, {0, 0, m_target.width, m_target.height});
    if (bounds.x0 >= bounds.x1 || bounds.y0 >= bounds.y1 || primitive.state >= m_states.size())
        return;
    if (m_nThreads == 1)
    {
        Draw(primitive, bounds);
        return;
    }
    m_primitives.push_back(primitive);
    m_commands.push_back({false, uint32_t(m_primitives.size() - 1), bounds});
    if (m_primitives.size() >= kMaxQueued)
        DrawQueued(); // the states stay: the primitives still to come refer to them
}

void CRasterizer::Clear(const SRect& rect, bool color, uint32_t colorValue, uint32_t depthStencilMask,
                        uint32_t depthStencilValue)
{
    SRect r = Intersect(rect, {0, 0, m_target.width, m_target.height});
    if (r.x0 >= r.x1 || r.y0 >= r.y1)
        return;
    SClear c{r, color, colorValue, depthStencilMask, depthStencilValue};
    if (m_nThreads == 1)
    {
        DoClear(c, r);
        return;
    }
    m_clears.push_back(c);
    m_commands.push_back({true, uint32_t(m_clears.size() - 1), r});
}

void CRasterizer::Flush()
{
    DrawQueued();
    m_states.clear();
    ++m_nFlushes;
}

void CRasterizer::DrawQueued()
{
    if (m_commands.empty())
        return;
    const int tiles = m_nTilesX * m_nTilesY;
    try
    {
        m_tileCommands.resize(size_t(tiles));
        for (auto& list : m_tileCommands)
            list.clear();
        for (size_t i = 0; i < m_commands.size(); ++i)
        {
            const SRect& b = m_commands[i].bounds;
            int tx0 = b.x0 / kTileSize, tx1 = (b.x1 - 1) / kTileSize;
            int ty0 = b.y0 / kTileSize, ty1 = (b.y1 - 1) / kTileSize;
            for (int ty = ty0; ty <= ty1; ++ty)
                for (int tx = tx0; tx <= tx1; ++tx)
                    m_tileCommands[size_t(ty * m_nTilesX + tx)].push_back(uint32_t(i));
        }
        RunOnWorkers(tiles);
    }
    catch (const std::bad_alloc&)
    {
        // No memory for the tile lists: draw everything here, in order, which gives the same pixels.
        for (const SCommand& cmd : m_commands)
        {
            if (cmd.clear)
                DoClear(m_clears[cmd.index], cmd.bounds);
            else
                Draw(m_primitives[cmd.index], cmd.bounds);
        }
    }
    m_commands.clear();
    m_primitives.clear();
    m_clears.clear();
}

void CRasterizer::DrawTile(int tile)
{
    const int tx = tile % m_nTilesX, ty = tile / m_nTilesX;
    const SRect rect{tx * kTileSize, ty * kTileSize, std::min((tx + 1) * kTileSize, m_target.width),
                     std::min((ty + 1) * kTileSize, m_target.height)};
    for (uint32_t ci : m_tileCommands[size_t(tile)])
    {
        const SCommand& cmd = m_commands[ci];
        SRect clip = Intersect(rect, cmd.bounds);
        if (cmd.clear)
            DoClear(m_clears[cmd.index], clip);
        else
            Draw(m_primitives[cmd.index], clip);
    }
}

void CRasterizer::RunOnWorkers(int jobs)
{
    if (m_workers.empty())
    {
        for (int t = 0; t < jobs; ++t)
            DrawTile(t);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_nJobs = jobs;
        m_nParticipants = int(m_workers.size()) + 1;
        for (size_t i = 0; i <= m_workers.size(); ++i)
            m_cursors[i].next.store(int(i), std::memory_order_relaxed);
        m_nBusy = int(m_workers.size());
        ++m_nGeneration;
    }
    m_wake.notify_all();
    DrawTiles(0, jobs);
    std::unique_lock<std::mutex> lock(m_mutex);
    m_done.wait(lock, [this] { return m_nBusy == 0; });
}

void CRasterizer::DrawTiles(int self, int jobs)
{
    // Each thread owns every n-th tile, the same ones every frame, so a tile's pixels stay in that core's caches;
    // a thread that runs out of its own tiles takes the others' that are still waiting.
    const int n = m_nParticipants;
    for (int k = 0; k < n; ++k)
    {
        SCursor& c = m_cursors[(self + k) % n];
        for (int t; (t = c.next.fetch_add(n, std::memory_order_relaxed)) < jobs;)
            DrawTile(t);
    }
}

void CRasterizer::WorkerLoop(int self, uint64_t seen)
{
    for (;;)
    {
        int jobs;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [&] { return m_bStop || m_nGeneration != seen; });
            if (m_bStop)
                return;
            seen = m_nGeneration;
            jobs = m_nJobs;
        }
        DrawTiles(self, jobs);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            --m_nBusy;
        }
        m_done.notify_one();
    }
}

void CRasterizer::StopWorkers()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStop = true;
    }
    m_wake.notify_all();
    for (auto& t : m_workers)
        t.join();
    m_workers.clear();
    m_nThreads = 1;
}

void CRasterizer::Draw(const SPrimitive& p, const SRect& clip) const
{
    const SPixelState& s = m_states[p.state];
    if (p.kind == ePrimLine)
        DrawLine(p, s, clip);
    else
        DrawPolygon(p, s, clip);
}

void CRasterizer::DrawPolygon(const SPrimitive& p, const SPixelState& s, const SRect& clip) const
{
    const int y0 = clip.y0, y1 = clip.y1;
    if (y0 >= y1 || clip.x0 >= clip.x1)
        return;
    SEdgeWalk walk[kMaxPolygonVertices];
    const int edges = p.edgeCount;
    for (int e = 0; e < edges; ++e)
        walk[e].Start(p.edges[e], y0);
    for (int y = y0; y < y1; ++y)
    {
        int64_t lo = clip.x0, hi = int64_t(clip.x1) - 1;
        for (int e = 0; e < edges; ++e)
        {
            SEdgeWalk& w = walk[e];
            if (w.kind == 0)
            {
                if (w.k < 0)
                    hi = lo - 1;
            }
            else if (w.kind == 1)
                hi = std::min(hi, w.q);
            else
                lo = std::max(lo, -w.q);
            w.Next();
        }
        if (lo <= hi)
        {
            // The next row's pixels are most likely these columns: ask for them while this row is shaded.
            if (y + 1 < y1)
            {
                const uint32_t* next = m_target.color + size_t(y + 1) * size_t(m_target.pitch);
                for (int64_t x = lo & ~int64_t(15); x <= hi; x += 16)
                    __builtin_prefetch(next + x, 1);
            }
            ShadeSpan(p, s, m_target, y, int(lo), int(hi) + 1);
        }
    }
}

void CRasterizer::DrawLine(const SPrimitive& p, const SPixelState& s, const SRect& clip) const
{
    const int64_t x0 = p.lineX0, y0 = p.lineY0, x1 = p.lineX1, y1 = p.lineY1;
    const int64_t dx = x1 - x0, dy = y1 - y0;
    if (dx == 0 && dy == 0)
        return;
    const bool xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    // Along the major axis: every pixel whose centre column (or row) lies between the rounded end points.
    const int64_t a0 = xMajor ? x0 : y0, a1 = xMajor ? x1 : y1;
    const int64_t b0 = xMajor ? y0 : x0;
    const int64_t da = xMajor ? dx : dy, db = xMajor ? dy : dx;
    const int64_t first = FloorDiv(a0 + kSubPixel / 2, kSubPixel), last = FloorDiv(a1 + kSubPixel / 2, kSubPixel);
    const int64_t step = da > 0 ? 1 : -1;
    int64_t end = p.lineLastPixel ? last + step : last;
    if (first == end)
        return;
    for (int64_t i = first; i != end; i += step)
    {
        // Minor coordinate at this centre, rounded half up: floor((b0 + (i*256 - a0) * db / da + 128) / 256).
        int64_t num = b0 * da + (i * kSubPixel - a0) * db + (kSubPixel / 2) * da;
        int64_t den = kSubPixel * da;
        if (den < 0)
        {
            num = -num;
            den = -den;
        }
        int64_t j = FloorDiv(num, den);
        int64_t px = xMajor ? i : j, py = xMajor ? j : i;
        if (px < clip.x0 || px >= clip.x1 || py < clip.y0 || py >= clip.y1)
            continue;
        ShadeSpan(p, s, m_target, int(py), int(px), int(px) + 1);
    }
}

void CRasterizer::DoClear(const SClear& c, const SRect& clip) const
{
    SRect r = Intersect(c.rect, clip);
    if (r.x0 >= r.x1 || r.y0 >= r.y1)
        return;
    for (int y = r.y0; y < r.y1; ++y)
    {
        size_t row = size_t(y) * size_t(m_target.pitch);
        if (c.color)
            std::fill(m_target.color + row + r.x0, m_target.color + row + r.x1, c.colorValue);
        if (c.dsMask && m_target.depthStencil)
        {
            uint32_t* ds = m_target.depthStencil + row;
            if (c.dsMask == 0xFFFFFFFFu)
                std::fill(ds + r.x0, ds + r.x1, c.dsValue);
            else
                for (int x = r.x0; x < r.x1; ++x)
                    ds[x] = (ds[x] & ~c.dsMask) | (c.dsValue & c.dsMask);
        }
    }
}
