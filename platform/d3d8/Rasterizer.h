// Turns set-up primitives into spans of pixels. With one thread every primitive is drawn at once; with more,
// primitives and clears are queued in batches, sorted into bands of rows and drawn band by band on worker threads
// while later draws still arrive, each band in submission order, which gives exactly the bytes one thread gives.
// Each band belongs to one worker, the same from frame to frame; an idle worker takes a lagging band of another.
#pragma once

#include "platform/d3d8/RasterTypes.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

class CRasterizer
{
  public:
    CRasterizer();
    ~CRasterizer();
    CRasterizer(const CRasterizer&) = delete;
    CRasterizer& operator=(const CRasterizer&) = delete;

    // Flushes, then draws into the given buffers from now on.
    void SetTarget(const SRenderTarget& target);
    // 1 draws on the calling thread as primitives arrive; more queue them for workers (flushes first).
    void SetThreadCount(int count);
    int ThreadCount() const
    {
        return m_nThreads;
    }
    // With workers: queued work is handed to them once it covers about this many pixels, so they draw while
    // later draws still arrive (tests make it small to cut frames into many batches).
    void SetBatchPixels(int64_t pixels)
    {
        m_nBatchPixels = pixels;
    }

    // The state of the primitives that follow; valid until the next flush.
    uint32_t AddState(const SPixelState& state);
    void Submit(const SPrimitive& primitive);
    // Clears a rectangle: colour (flag D3DCLEAR_TARGET) and the masked bits of the depth-stencil cells.
    void Clear(const SRect& rect, bool color, uint32_t colorValue, uint32_t depthStencilMask,
               uint32_t depthStencilValue);
    // Draws everything queued and forgets the states.
    void Flush();
    // Counts flushes, so a caller knows when its state index has expired.
    uint64_t FlushCount() const
    {
        return m_nFlushes;
    }

  private:
    struct SClear
    {
        SRect rect;
        bool color;
        uint32_t colorValue, dsMask, dsValue;
    };
    struct SCommand
    {
        bool clear;
        uint32_t index;
        SRect bounds;
    };
    // Queued work handed to the workers as one piece: each band draws its commands in order, and a band draws a
    // batch only after the batches before it, so every pixel sees the commands in submission order.
    // The calling thread fills a batch while workers read others: each slot has cache lines of its own, and the
    // count workers change is on one apart.
    struct alignas(64) SBatch
    {
        std::vector<SPixelState> states;
        std::vector<SPrimitive> primitives; // the first primitiveCount are queued; the rest is room kept
        size_t primitiveCount = 0;
        std::vector<SClear> clears;
        std::vector<SCommand> commands;
        std::vector<std::vector<uint32_t>> bandCommands;
        int64_t pixels = 0;
        alignas(64) std::atomic<int> bandsLeft{0}; // bands still to draw it; 0 when the batch is free
    };
    // Per band: the sequence number of the next batch it draws, and who is drawing it now.
    struct alignas(64) SBand
    {
        std::atomic<uint64_t> next{0};
        std::atomic<bool> busy{false};
    };
    static constexpr int kBatches = 8;

    SBatch& Current()
    {
        return m_batches[m_nFilling % kBatches];
    }
    // Adds a copy of the primitive to the batch.
    void Queue(SBatch& b, const SPrimitive& p);
    // Hands the batch being filled to the workers and starts the next one (empty, or with the same states).
    void HandOver(bool keepStates);
    // Hands over what is queued and waits until every band has drawn it.
    void DrawQueued(bool keepStates);
    void DrawBatch(const SBatch& b, int band) const;
    // Draws the published batches of the bands this thread owns (none for -1), then of any other band lagging.
    void DrawPublished(int self);
    // Draws the band's published batches unless another thread is drawing it. True when it drew any.
    bool CatchUp(int band);
    // Waits until every band has drawn the batch, drawing those no other thread is drawing.
    void WaitForBatch(uint64_t sequence);
    // Makes sure enough workers are awake for the work handed over and not drawn yet.
    void WakeForWork();
    // Wakes up to count of the workers marked pending while asleep; each woken worker passes the wake-up on.
    void PassWakeUps(int count);
    void Draw(const SPrimitive& p, const SPixelState& s, const SRect& clip) const;
    void DrawPolygon(const SPrimitive& p, const SPixelState& s, const SRect& clip) const;
    void DrawLine(const SPrimitive& p, const SPixelState& s, const SRect& clip) const;
    void DoClear(const SClear& c, const SRect& clip) const;
    void WorkerLoop(int self);
    void StopWorkers();

    SRenderTarget m_target;
    int m_nThreads = 1;
    int64_t m_nBatchPixels;
    uint64_t m_nFlushes = 0;

    SBatch m_batches[kBatches];
    uint64_t m_nFilling = 0; // sequence number of the batch being filled
    // Idle workers spin on this and their own flags: it is on a cache line of its own, so the calling thread's
    // other writes do not disturb them.
    alignas(64) std::atomic<uint64_t> m_nPublished{0}; // batches handed over: those before m_nFilling
    alignas(64) int m_nBands = 0;
    std::unique_ptr<SBand[]> m_bands;

    // Each worker sleeps until it is woken for work (pending). A thread sleeps on a futex word of its own, so waking
    // it takes no lock.
    struct alignas(64) SWorker
    {
        std::atomic<uint32_t> signal{0}; // bumped to wake it
        std::atomic<bool> pending{false};
        std::atomic<bool> sleeping{false};
    };
    // Waits until the worker is pending, the workers stop or, with spin and while it spins, a batch after the
    // first seen ones is handed over.
    void WaitForWork(SWorker& me, bool spin, uint64_t seen);
    std::vector<std::thread> m_workers;
    std::unique_ptr<SWorker[]> m_pWorkers;
    alignas(64) std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bFinishing{false}; // the queue is being finished
    // Workers marked pending while asleep and not yet woken. A wake-up is a system call that costs the waker several
    // microseconds, so the calling thread wakes one and each woken worker wakes two more.
    alignas(64) std::atomic<uint64_t> m_nUnwoken{0};
    // Pixels of the batches handed over and not drawn by every band yet.
    alignas(64) std::atomic<int64_t> m_nUndrawnPixels{0};
    std::atomic<int> m_nWanted{0}; // workers 0 .. m_nWanted - 1 stay spinning between early batches
    // Bumped when a batch is done while the calling thread sleeps waiting for one.
    alignas(64) std::atomic<uint32_t> m_nDoneSignal{0};
    std::atomic<bool> m_bWaitingDone{false};
};
