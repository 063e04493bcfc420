#include "platform/d3d8/Rasterizer.h"

#include "platform/d3d8/PixelPipeline.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

namespace
{
// Tiles are bands of whole rows: spans are never cut and each row is read and written in one run, which the
// caches' prefetchers follow (square tiles start a new row, often a new page, every few hundred bytes).
constexpr int kBandHeight = 16;
// Queued work is drawn when this many primitives wait, which bounds the queue's memory.
constexpr size_t kMaxQueued = 16384;
// Queued work goes to the workers before the flush once it covers this many pixels (two thirds of a 1024 x 768
// layer) or holds this many draws, so they draw while the calling thread sets up the draws after it; a long run of
// small draws (particles) would otherwise wait for the flush.
constexpr int64_t kDefaultBatchPixels = int64_t(512) << 10;
constexpr size_t kBatchCommands = 64;

// A worker kept for early batches spins this long for the next one before it sleeps: batches come while the
// calling thread sets up draws, and a sleeping thread takes tens of microseconds to wake, more on a virtual machine.
constexpr std::chrono::microseconds kWorkerSpin{100};
// The calling thread spins this long for the bands other threads are finishing before it sleeps.
constexpr std::chrono::microseconds kCallerSpin{200};
// A worker is woken, or kept spinning, for about this many pixels of work waiting: fewer would not pay for it.
constexpr int64_t kPixelsPerWorker = 256 << 10;

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free,
              "a futex word is a plain 32-bit word");

void FutexWait(std::atomic<uint32_t>& word, uint32_t seen)
{
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0);
}

void FutexWake(std::atomic<uint32_t>& word, int count)
{
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
}

inline void Pause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Spins until done() holds or the time is up; true when it holds.
template <class F> bool SpinUntil(F done, std::chrono::microseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;)
    {
        for (int i = 0; i < 64; ++i)
        {
            if (done())
                return true;
            Pause();
        }
        if (std::chrono::steady_clock::now() >= end)
            return done();
    }
}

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

CRasterizer::CRasterizer() : m_nBatchPixels(kDefaultBatchPixels)
{
}

CRasterizer::~CRasterizer()
{
    Flush();
    StopWorkers();
}

void CRasterizer::SetTarget(const SRenderTarget& target)
{
    Flush();
    m_target = target;
    const int bands = (target.height + kBandHeight - 1) / kBandHeight;
    if (bands != m_nBands)
    {
        // Nothing is queued or being drawn after the flush: every band has drawn every published batch.
        m_bands.reset(new SBand[size_t(std::max(bands, 1))]);
        for (int b = 0; b < std::max(bands, 1); ++b)
            m_bands[b].next.store(m_nPublished.load());
        m_nBands = bands;
    }
}

void CRasterizer::SetThreadCount(int count)
{
    Flush();
    count = std::clamp(count, 1, 64);
    if (count == m_nThreads)
        return;
    StopWorkers();
    m_nThreads = count;
    m_bStop.store(false);
    try
    {
        m_pWorkers.reset(new SWorker[size_t(count - 1)]);
    }
    catch (const std::bad_alloc&)
    {
        return; // no workers; the calling thread draws everything at each flush
    }
    for (int i = 0; i + 1 < count; ++i)
    {
        try
        {
            m_workers.emplace_back([this, i] { WorkerLoop(i); });
        }
        catch (...)
        {
            break; // fewer workers; the calling thread draws what they leave at each flush
        }
    }
}

uint32_t CRasterizer::AddState(const SPixelState& state)
{
    SBatch& b = Current();
    if (m_nThreads == 1)
    {
        b.states.assign(1, state);
        return 0;
    }
    // A new state is where a batch may end: the primitives to come refer to the new batch's states only.
    if (b.pixels >= m_nBatchPixels || b.commands.size() >= kBatchCommands)
        HandOver(false);
    SBatch& c = Current();
    c.states.push_back(state);
    return uint32_t(c.states.size() - 1);
}

void CRasterizer::Submit(const SPrimitive& primitive)
{
    SRect bounds = Intersect(primitive.bounds, {0, 0, m_target.width, m_target.height});
    SBatch& b = Current();
    if (bounds.x0 >= bounds.x1 || bounds.y0 >= bounds.y1 || primitive.state >= b.states.size())
        return;
    if (m_nThreads == 1)
    {
        Draw(primitive, b.states[primitive.state], bounds);
        return;
    }
    Queue(b, primitive);
    b.commands.push_back({false, uint32_t(b.primitiveCount - 1), bounds});
    b.pixels += int64_t(bounds.x1 - bounds.x0) * (bounds.y1 - bounds.y0);
    if (b.primitiveCount >= kMaxQueued)
        DrawQueued(true); // the states stay: the primitives still to come refer to them
}

void CRasterizer::Queue(SBatch& b, const SPrimitive& p)
{
    static_assert(std::is_trivially_copyable<SPrimitive>::value, "primitives are queued as bytes");
    if (b.primitiveCount == b.primitives.size())
    {
        b.primitives.push_back(p);
        ++b.primitiveCount;
        return;
    }
    // Into room kept from earlier batches: only the parts this primitive uses, which for a quad is about half.
    SPrimitive& q = b.primitives[b.primitiveCount++];
    const char* from = reinterpret_cast<const char*>(&p);
    char* to = reinterpret_cast<char*>(&q);
    std::memcpy(to, from, offsetof(SPrimitive, ox));
    if (p.perspective)
        std::memcpy(to + offsetof(SPrimitive, ox), from + offsetof(SPrimitive, ox),
                    offsetof(SPrimitive, edges) - offsetof(SPrimitive, ox));
    std::memcpy(q.edges, p.edges, sizeof(SEdge) * std::min<size_t>(p.edgeCount, kMaxPolygonVertices));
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
    SBatch& b = Current();
    b.clears.push_back(c);
    b.commands.push_back({true, uint32_t(b.clears.size() - 1), r});
    b.pixels += int64_t(r.x1 - r.x0) * (r.y1 - r.y0);
}

void CRasterizer::Flush()
{
    DrawQueued(false);
    Current().states.clear();
    ++m_nFlushes;
}

void CRasterizer::HandOver(bool keepStates)
{
    SBatch& b = Current();
    const uint64_t sequence = m_nFilling;
    bool sorted = true;
    try
    {
        b.bandCommands.resize(size_t(m_nBands));
        for (auto& list : b.bandCommands)
            list.clear();
        for (size_t i = 0; i < b.commands.size(); ++i)
        {
            const SRect& r = b.commands[i].bounds;
            for (int band = r.y0 / kBandHeight; band <= (r.y1 - 1) / kBandHeight; ++band)
                b.bandCommands[size_t(band)].push_back(uint32_t(i));
        }
    }
    catch (const std::bad_alloc&)
    {
        sorted = false;
    }
    if (!sorted || m_workers.empty())
    {
        // No memory for the band lists, or no workers: draw everything here, in order, which gives the same pixels.
        // The batches before this one are drawn first.
        if (sequence > 0)
            WaitForBatch(sequence - 1);
        for (const SCommand& cmd : b.commands)
        {
            if (cmd.clear)
                DoClear(b.clears[cmd.index], cmd.bounds);
            else
                Draw(b.primitives[cmd.index], b.states[b.primitives[cmd.index].state], cmd.bounds);
        }
        b.commands.clear();
        b.primitiveCount = 0;
        b.clears.clear();
        b.pixels = 0;
        return;
    }
    b.bandsLeft.store(m_nBands, std::memory_order_relaxed);
    m_nUndrawnPixels.fetch_add(b.pixels);
    m_nPublished.store(sequence + 1);
    WakeForWork();

    // The next batch: its slot must have been drawn by every band before it is filled again.
    ++m_nFilling;
    SBatch& next = Current();
    if (m_nFilling >= kBatches)
        WaitForBatch(m_nFilling - kBatches);
    next.commands.clear();
    next.primitiveCount = 0;
    next.clears.clear();
    next.pixels = 0;
    if (keepStates)
        next.states = b.states;
    else
        next.states.clear();
}

void CRasterizer::DrawQueued(bool keepStates)
{
    if (Current().commands.empty())
    {
        if (m_nPublished.load() > 0)
            WaitForBatch(m_nPublished.load() - 1);
        return;
    }
    const bool workers = !m_workers.empty();
    // As many workers as the work left calls for, and this thread, draw the last batches.
    m_bFinishing.store(true);
    HandOver(keepStates);
    if (workers)
    {
        DrawPublished(-1);
        WaitForBatch(m_nPublished.load() - 1);
    }
    m_bFinishing.store(false);
}

void CRasterizer::WakeForWork()
{
    // A worker pays for its wake-up when it finds a fair amount of work: as many are woken as the pixels waiting
    // call for, so while draws still arrive a few keep up with the calling thread, and a frame that ends with much
    // left to draw gets them all.
    const int n = int(m_workers.size());
    int wanted = int(std::min<int64_t>(n, (m_nUndrawnPixels.load() + kPixelsPerWorker - 1) / kPixelsPerWorker));
    m_nWanted.store(wanted, std::memory_order_relaxed);
    uint64_t asleep = 0;
    // The same workers are woken first every frame, so the bands they draw stay in their caches.
    for (int w = 0; w < n && wanted > 0; ++w, --wanted)
    {
        // A worker that is awake sees the new batch before it sleeps again and needs no wake-up.
        m_pWorkers[w].pending.store(true);
        if (m_pWorkers[w].sleeping.load())
            asleep |= uint64_t(1) << w;
    }
    if (asleep)
    {
        m_nUnwoken.fetch_or(asleep);
        PassWakeUps(1);
    }
}

void CRasterizer::PassWakeUps(int count)
{
    for (int i = 0; i < count; ++i)
    {
        uint64_t unwoken = m_nUnwoken.load(std::memory_order_relaxed);
        int w;
        do
        {
            if (unwoken == 0)
                return;
            w = __builtin_ctzll(unwoken);
        } while (!m_nUnwoken.compare_exchange_weak(unwoken, unwoken & (unwoken - 1)));
        m_pWorkers[w].signal.fetch_add(1);
        FutexWake(m_pWorkers[w].signal, 1);
    }
}

void CRasterizer::WaitForBatch(uint64_t sequence)
{
    if (sequence >= m_nPublished.load())
        return;
    const SBatch& b = m_batches[sequence % kBatches];
    auto done = [&] { return b.bandsLeft.load(std::memory_order_acquire) == 0; };
    if (done())
        return;
    // This thread draws every band no other thread is drawing; what is left is being drawn and ends soon.
    DrawPublished(-1);
    if (SpinUntil(done, kCallerSpin))
        return;
    m_bWaitingDone.store(true);
    for (;;)
    {
        const uint32_t seen = m_nDoneSignal.load();
        if (done())
            break;
        FutexWait(m_nDoneSignal, seen);
    }
    m_bWaitingDone.store(false);
}

void CRasterizer::DrawBatch(const SBatch& b, int band) const
{
    const SRect rect{0, band * kBandHeight, m_target.width, std::min((band + 1) * kBandHeight, m_target.height)};
    for (uint32_t ci : b.bandCommands[size_t(band)])
    {
        const SCommand& cmd = b.commands[ci];
        SRect clip = Intersect(rect, cmd.bounds);
        if (cmd.clear)
            DoClear(b.clears[cmd.index], clip);
        else
            Draw(b.primitives[cmd.index], b.states[b.primitives[cmd.index].state], clip);
    }
}

bool CRasterizer::CatchUp(int band)
{
    SBand& s = m_bands[band];
    // Threads look over every band on each pass: a band being drawn is passed by reading its flag, so only a
    // thread that may take it writes the shared line.
    if (s.next.load(std::memory_order_acquire) >= m_nPublished.load(std::memory_order_acquire) ||
        s.busy.load(std::memory_order_relaxed) || s.busy.exchange(true, std::memory_order_acquire))
        return false;
    bool drew = false;
    for (uint64_t q; (q = s.next.load(std::memory_order_relaxed)) < m_nPublished.load(std::memory_order_acquire);)
    {
        SBatch& b = m_batches[q % kBatches];
        DrawBatch(b, band);
        s.next.store(q + 1, std::memory_order_release);
        drew = true;
        // The slot may be filled again once the last band is done: its size is read before.
        const int64_t pixels = b.pixels;
        if (b.bandsLeft.fetch_sub(1) == 1)
        {
            m_nUndrawnPixels.fetch_sub(pixels);
            if (m_bWaitingDone.load())
            {
                m_nDoneSignal.fetch_add(1);
                FutexWake(m_nDoneSignal, INT_MAX);
            }
        }
    }
    s.busy.store(false, std::memory_order_release);
    return drew;
}

void CRasterizer::DrawPublished(int self)
{
    // Own bands first, band self, self + n, ... of n workers, so a band stays on one core frame after frame; then
    // any band still lagging.
    const int n = int(m_workers.size());
    for (bool more = true; more;)
    {
        more = false;
        if (self >= 0)
            for (int band = self; band < m_nBands; band += n)
                more |= CatchUp(band);
        for (int k = 0; k < m_nBands; ++k)
            more |= CatchUp((std::max(self, 0) + k) % m_nBands);
    }
}

void CRasterizer::WaitForWork(SWorker& me, bool spin, uint64_t seen)
{
    auto ready = [&] {
        return me.pending.load(std::memory_order_acquire) || m_bStop.load(std::memory_order_acquire) ||
               m_nPublished.load(std::memory_order_acquire) != seen;
    };
    if (spin && SpinUntil(ready, kWorkerSpin))
        return;
    while (!ready())
    {
        // Whoever marks this worker pending after it says it sleeps also bumps the word, which ends the wait; a batch
        // handed over before that is seen by the check.
        const uint32_t word = me.signal.load();
        me.sleeping.store(true);
        if (!ready())
            FutexWait(me.signal, word);
        me.sleeping.store(false);
        // Only a wake-up ends the sleep: a batch handed over meanwhile is for the workers the waker chose.
        if (!me.pending.load() && !m_bStop.load())
            seen = m_nPublished.load();
    }
}

void CRasterizer::WorkerLoop(int self)
{
    SWorker& me = m_pWorkers[self];
    bool spin = false;
    uint64_t seen = 0;
    for (;;)
    {
        WaitForWork(me, spin, seen);
        m_nUnwoken.fetch_and(~(uint64_t(1) << self));
        PassWakeUps(2);
        if (m_bStop.load())
            return;
        // An exchange, so a batch handed over since the wait is seen by the pass below.
        me.pending.exchange(false);
        seen = m_nPublished.load();
        DrawPublished(self);
        // After an early batch more come soon; after the last one none may come for a long time.
        spin = !m_bFinishing.load() && self < m_nWanted.load(std::memory_order_relaxed);
    }
}

void CRasterizer::StopWorkers()
{
    m_bStop.store(true);
    for (size_t w = 0; w < m_workers.size(); ++w)
    {
        m_pWorkers[w].signal.fetch_add(1);
        FutexWake(m_pWorkers[w].signal, 1);
    }
    for (auto& t : m_workers)
        t.join();
    m_workers.clear();
    m_pWorkers.reset();
    m_nUnwoken.store(0);
    m_nThreads = 1;
}

void CRasterizer::Draw(const SPrimitive& p, const SPixelState& s, const SRect& clip) const
{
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
