// Test-only control and inspection of the software Direct3D 8 device.
#pragma once

#include "platform/d3d8/D3D8.h"
#include "platform/win32/WindowSurface.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace d3d8_test
{
// ---- Scripted results ----

// While set, Direct3DCreate8 returns null.
void SetCreateFails(bool fails);
// CreateDevice with this device type and exactly these behaviour flags fails with result.
void SetCreateDeviceResult(D3DDEVTYPE type, DWORD behaviorFlags, HRESULT result);
// Results the next calls return, oldest first, before the device answers for itself again.
void QueueCooperativeLevel(std::initializer_list<HRESULT> results);
void QueueResetResult(HRESULT result);   // a failure leaves the device needing a reset
void QueuePresentResult(HRESULT result); // a failure shows nothing

// The capability fields the renderer reads, when set.
struct SCapsOverride
{
    std::optional<DWORD> rasterCaps, stencilCaps, maxTextureWidth, maxTextureHeight;
};
void OverrideCaps(const SCapsOverride& caps);

// Present treats hwnd as a window of this geometry; with no SDL window in info the frame stays in memory.
void SetFakeWindow(HWND hwnd, const SWindowPresentInfo& info);

// The present parameters as passed to CreateDevice and to Reset, oldest first.
const std::vector<D3DPRESENT_PARAMETERS>& CreateDeviceParameters();
const std::vector<D3DPRESENT_PARAMETERS>& ResetParameters();

// Forgets every script, override, record and fake window.
void ClearAll();

// ---- Inspection ----

struct SStageStateEntry
{
    DWORD stage, type, value;
};
// What a state block recorded, in the order the states were first set.
struct SStateBlockView
{
    std::vector<std::pair<DWORD, DWORD>> renderStates;
    std::vector<SStageStateEntry> stageStates;
    std::vector<std::pair<DWORD, IDirect3DBaseTexture8*>> textures;
    std::vector<std::pair<DWORD, bool>> lightEnables;
    std::vector<std::pair<DWORD, D3DLIGHT8>> lights;
};
bool GetStateBlock(IDirect3DDevice8* device, DWORD handle, SStateBlockView* view);

DWORD GetTextureStageState(IDirect3DDevice8* device, DWORD stage, D3DTEXTURESTAGESTATETYPE type);
D3DMATRIX GetTransform(IDirect3DDevice8* device, D3DTRANSFORMSTATETYPE type);
D3DVIEWPORT8 GetViewport(IDirect3DDevice8* device);
D3DMATERIAL8 GetMaterial(IDirect3DDevice8* device);
// False when the index was never set or enabled.
bool GetLight(IDirect3DDevice8* device, DWORD index, D3DLIGHT8* light, bool* enabled);
IDirect3DBaseTexture8* GetTexture(IDirect3DDevice8* device, DWORD stage);
D3DGAMMARAMP GetGammaRamp(IDirect3DDevice8* device);

// The back buffer as 32-bit pixels, after everything drawn so far.
void ReadBackBuffer(IDirect3DDevice8* device, std::vector<uint32_t>* pixels, int* width, int* height);
// Depth (24-bit) and stencil of every pixel; empty without a depth-stencil buffer.
void ReadDepthStencil(IDirect3DDevice8* device, std::vector<uint32_t>* depth, std::vector<uint8_t>* stencil);
// The last presented frame after 5-6-5 quantising, the gamma ramp and the stretch into the window; false
// before the first Present.
bool ReadPresentedFrame(IDirect3DDevice8* device, std::vector<uint32_t>* pixels, int* width, int* height);
// Whether the last Present waited (or, with a fake window, would have waited) for the vertical retrace.
bool LastPresentWaitedForVsync(IDirect3DDevice8* device);

// Worker threads of the rasteriser (1: none).
void SetRasterThreads(IDirect3DDevice8* device, int threads);
int RasterThreads(IDirect3DDevice8* device);
// With workers, how many pixels of queued work they get at a time (small values cut a frame into many batches).
void SetRasterBatchPixels(IDirect3DDevice8* device, int64_t pixels);
// Turns the merging of quads into one primitive off or on (results are the same either way).
void SetQuadMerging(IDirect3DDevice8* device, bool merge);
// The pixel kernels' SIMD level for every device: 0 plain (the reference), 1 SSE2, 2 AVX2. Set clamps to the
// machine's and returns the level in use; ClearAll goes back to the machine's.
int MachineSimdLevel();
int SetSimdLevel(int level);
// Turns the fused span kernels off (every state through the general pixel stage) or back on; ClearAll turns
// them on.
void SetFusedSpans(bool fused);
// Whether the pixel state of the device's last draw is one the fused span kernels cover.
bool LastDrawFused(IDirect3DDevice8* device);
// The clock and sleep (nanoseconds) that pace the device's vsync presents to SDL windows.
void SetFrameClock(IDirect3DDevice8* device, std::function<uint64_t()> now, std::function<void(uint64_t)> sleep);
} // namespace d3d8_test
