// A Direct3D 8.1 renderer on the software device, presenting into memory through a window handle that the
// device treats as a window of the screen's size: the shared record as the world leaves it after its Load
// (switches on, lights off, identity views), then the renderer's Load and what the world
// does after it. Tests and benchmarks draw real frames on it without any window.
#pragma once

#include "engine/3d/dx81/3DEngineDX81.h"
#include "engine/core/3DMath.h"
#include "engine/core/SharedInfos.h"

#include <cstdint>
#include <vector>

class CSoftwareScreen
{
  public:
    // threads: rasteriser threads, 0 for the device's default. One keeps every frame identical from run to
    // run and light on a shared machine.
    CSoftwareScreen(uint16_t width, uint16_t height, int threads = 1);
    ~CSoftwareScreen();
    CSoftwareScreen(const CSoftwareScreen&) = delete;
    CSoftwareScreen& operator=(const CSoftwareScreen&) = delete;

    // The renderer's Load, fog, point sprites and lights, the view, orientation 1 and the viewport.
    RESULT Load();

    C3DEngineDX81& Engine()
    {
        return *m_pEngine;
    }
    SSharedInfos& Infos()
    {
        return m_Infos;
    }
    IDirect3DDevice8* Device()
    {
        return m_pEngine->GetData().m_pDevice;
    }
    uint16_t Width() const
    {
        return m_wWidth;
    }
    uint16_t Height() const
    {
        return m_wHeight;
    }
    // The back buffer, ARGB, top row first.
    std::vector<uint32_t> BackBuffer();

    // The window handle the screen presents to; no real window stands behind it.
    static HWND Window()
    {
        return reinterpret_cast<HWND>(uintptr_t{0x5EED});
    }

  private:
    uint16_t m_wWidth, m_wHeight;
    int m_nThreads;
    C3DMath m_Math;
    SSharedInfos m_Infos;
    C3DEngineDX81* m_pEngine = nullptr;
};
