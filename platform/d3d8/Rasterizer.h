// Turns set-up primitives into spans of pixels. With one thread every primitive is drawn at once; with more,
// primitives and clears are queued, sorted into screen tiles and drawn tile by tile on worker threads, each tile
// in submission order, which gives exactly the bytes one thread gives.
#pragma once

#include "platform/d3d8/RasterTypes.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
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

    void DrawQueued();
    void Draw(const SPrimitive& p, const SRect& clip) const;
    void DrawPolygon(const SPrimitive& p, const SPixelState& s, const SRect& clip) const;
    void DrawLine(const SPrimitive& p, const SPixelState& s, const SRect& clip) const;
    void DoClear(const SClear& c, const SRect& clip) const;
    void DrawTile(int tile);
    void RunOnWorkers(int jobs);
    void DrawTiles(int self, int jobs);
    void WorkerLoop(int self, uint64_t seen);
    void StopWorkers();

    SRenderTarget m_target;
    int m_nThreads = 1;
    std::vector<SPixelState> m_states;
    std::vector<SPrimitive> m_primitives;
    std::vector<SClear> m_clears;
    std::vector<SCommand> m_commands;
    std::vector<std::vector<uint32_t>> m_tileCommands;
    int m_nTilesX = 0, m_nTilesY = 0;
    uint64_t m_nFlushes = 0;

    std::vector<std::thread> m_workers;
    std::mutex m_mutex;
    std::condition_variable m_wake, m_done;
    uint64_t m_nGeneration = 0;
    int m_nBusy = 0;
    bool m_bStop = false;
    int m_nJobs = 0, m_nParticipants = 1;
    // The next waiting tile each thread owns (thread i owns tiles i, i + n, ...); one cache line each.
    struct alignas(64) SCursor
    {
        std::atomic<int> next{0};
    };
    std::unique_ptr<SCursor[]> m_cursors;
};
