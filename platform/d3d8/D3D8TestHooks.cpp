/*
 * Holds the scripts and records through which tests steer the software device, and gives tests a
 * view into that device. The d3d8_test setters write into one process-wide state and the
 * d3d8_hooks functions read it back, so a script applies to whichever device asks next. Parameter
 * records flow the other way, from the hooks to the tests. The remaining functions bypass that
 * state: they cast the interface to CSoftDevice and read or set the device directly.
 */
#include "platform/d3d8/D3D8TestHooks.h"

#include "platform/d3d8/SimdLevel.h"
#include "platform/d3d8/SoftDevice.h"
#include "platform/d3d8/TestHookState.h"

#include <deque>
#include <map>
#include <utility>

namespace
{
// A default-constructed value means that nothing is scripted, and ClearAll relies on this. Any new
// member needs a default that leaves the device's behaviour alone.
struct SHookState
{
    bool createFails = false;
    std::map<std::pair<DWORD, DWORD>, HRESULT> createDevice;
    // Each entry serves one call and is then gone, unlike createDevice, whose entries keep
    // answering until ClearAll.
    std::deque<HRESULT> cooperative, reset, present;
    d3d8_test::SCapsOverride caps;
    std::map<HWND, SWindowPresentInfo> windows;
    std::vector<D3DPRESENT_PARAMETERS> createParameters, resetParameters;
};

SHookState& Hooks()
{
    // Built on first use, so a hook called during static initialisation elsewhere still finds a
    // constructed state.
    static SHookState state;
    return state;
}

// Hands out the oldest result and removes it. With two results queued, the first two calls return
// true and the third returns false with *result untouched, which tells the caller that nothing is
// scripted.
bool Take(std::deque<HRESULT>& queue, HRESULT* result)
{
    if (queue.empty())
        return false;
    *result = queue.front();
    queue.pop_front();
    return true;
}

// The cast is unchecked, so the pointer must be a non-null device that really is a CSoftDevice.
CSoftDevice* Soft(IDirect3DDevice8* device)
{
    return static_cast<CSoftDevice*>(device);
}
} // namespace

// ---- What the device reads ----

bool d3d8_hooks::CreateFails()
{
    return Hooks().createFails;
}

bool d3d8_hooks::CreateDeviceResult(D3DDEVTYPE type, DWORD flags, HRESULT* result)
{
    auto& map = Hooks().createDevice;
    // Uses find rather than operator[], which would insert a zero HRESULT for each unscripted
    // combination and so make later lookups succeed.
    auto it = map.find({DWORD(type), flags});
    if (it == map.end())
        return false;
    *result = it->second;
    return true;
}

bool d3d8_hooks::NextCooperativeLevel(HRESULT* result)
{
    return Take(Hooks().cooperative, result);
}

bool d3d8_hooks::NextResetResult(HRESULT* result)
{
    return Take(Hooks().reset, result);
}

bool d3d8_hooks::NextPresentResult(HRESULT* result)
{
    return Take(Hooks().present, result);
}

void d3d8_hooks::ApplyCapsOverride(D3DCAPS8* caps)
{
    const d3d8_test::SCapsOverride& o = Hooks().caps;
    // Tests whether a value is present, not whether it is nonzero: an override of 0 is applied,
    // while an unset field keeps what the device reported.
    if (o.rasterCaps)
        caps->RasterCaps = *o.rasterCaps;
    if (o.stencilCaps)
        caps->StencilCaps = *o.stencilCaps;
    if (o.maxTextureWidth)
        caps->MaxTextureWidth = *o.maxTextureWidth;
    if (o.maxTextureHeight)
        caps->MaxTextureHeight = *o.maxTextureHeight;
}

bool d3d8_hooks::FakeWindow(HWND hwnd, SWindowPresentInfo* info)
{
    auto& windows = Hooks().windows;
    auto it = windows.find(hwnd);
    // A null handle is never a fake window, even if a test registered one under null.
    if (!hwnd || it == windows.end())
        return false;
    *info = it->second;
    return true;
}

void d3d8_hooks::RecordCreateParameters(const D3DPRESENT_PARAMETERS& pp)
{
    Hooks().createParameters.push_back(pp);
}

void d3d8_hooks::RecordResetParameters(const D3DPRESENT_PARAMETERS& pp)
{
    Hooks().resetParameters.push_back(pp);
}

// ---- What tests call ----

void d3d8_test::SetCreateFails(bool fails)
{
    Hooks().createFails = fails;
}

void d3d8_test::SetCreateDeviceResult(D3DDEVTYPE type, DWORD behaviorFlags, HRESULT result)
{
    Hooks().createDevice[{DWORD(type), behaviorFlags}] = result;
}

void d3d8_test::QueueCooperativeLevel(std::initializer_list<HRESULT> results)
{
    // Appends to what is already queued, so results from several calls play back in the order of
    // the calls.
    for (HRESULT r : results)
        Hooks().cooperative.push_back(r);
}

void d3d8_test::QueueResetResult(HRESULT result)
{
    Hooks().reset.push_back(result);
}

void d3d8_test::QueuePresentResult(HRESULT result)
{
    Hooks().present.push_back(result);
}

void d3d8_test::OverrideCaps(const SCapsOverride& caps)
{
    // Replaces the whole set. A field set by an earlier call but left empty in this one is no
    // longer overridden.
    Hooks().caps = caps;
}

void d3d8_test::SetFakeWindow(HWND hwnd, const SWindowPresentInfo& info)
{
    Hooks().windows[hwnd] = info;
}

// Returns the live record, not a copy: later device creations grow it and ClearAll empties it, so
// element references must not be kept across either.
const std::vector<D3DPRESENT_PARAMETERS>& d3d8_test::CreateDeviceParameters()
{
    return Hooks().createParameters;
}

const std::vector<D3DPRESENT_PARAMETERS>& d3d8_test::ResetParameters()
{
    return Hooks().resetParameters;
}

void d3d8_test::ClearAll()
{
    // Replacing the whole state resets every member at once. The SIMD level and the fused-span
    // switch live outside it and need their own calls.
    Hooks() = SHookState();
    ::SetSimdLevel(::MachineSimdLevel());
    ::SetFusedSpans(true);
}

// An unknown handle returns false before *view is touched. On success, earlier contents of *view
// are dropped first, so the lists never mix two blocks.
bool d3d8_test::GetStateBlock(IDirect3DDevice8* device, DWORD handle, SStateBlockView* view)
{
    const CStateBlock* b = Soft(device)->FindStateBlock(handle);
    if (!b)
        return false;
    *view = SStateBlockView();
    view->renderStates = b->renderStates;
    for (const auto& e : b->stageStates)
        view->stageStates.push_back({e.stage, e.type, e.value});
    // A null texture stays in the list as an entry, so a recorded unbinding can be told from a
    // stage that was not recorded. The pointers are copied without adding a reference.
    for (const auto& e : b->textures)
        view->textures.emplace_back(e.first, e.second ? static_cast<IDirect3DTexture8*>(e.second) : nullptr);
    view->lightEnables = b->lightEnables;
    view->lights = b->lights;
    return true;
}

DWORD d3d8_test::GetTextureStageState(IDirect3DDevice8* device, DWORD stage, D3DTEXTURESTAGESTATETYPE type)
{
    // Both values index the state directly, so they must be within its range.
    return Soft(device)->State().stageStates[stage][type];
}

D3DMATRIX d3d8_test::GetTransform(IDirect3DDevice8* device, D3DTRANSFORMSTATETYPE type)
{
    const SDeviceState& s = Soft(device)->State();
    const D3DMATRIX* m = s.Transform(type);
    return m ? *m : s.projection;
}

D3DVIEWPORT8 d3d8_test::GetViewport(IDirect3DDevice8* device)
{
    return Soft(device)->State().viewport;
}

D3DMATERIAL8 d3d8_test::GetMaterial(IDirect3DDevice8* device)
{
    return Soft(device)->State().material;
}

// Either output pointer may be null when the caller wants just the other value, or only whether
// the light exists.
bool d3d8_test::GetLight(IDirect3DDevice8* device, DWORD index, D3DLIGHT8* light, bool* enabled)
{
    const auto& lights = Soft(device)->State().lights;
    auto it = lights.find(index);
    if (it == lights.end())
        return false;
    if (light)
        *light = it->second.light;
    if (enabled)
        *enabled = it->second.enabled;
    return true;
}

// Adds no reference, unlike the Direct3D method of the same name, so the caller must not release
// the result.
IDirect3DBaseTexture8* d3d8_test::GetTexture(IDirect3DDevice8* device, DWORD stage)
{
    CSoftTexture* t = Soft(device)->State().textures[stage];
    return t ? static_cast<IDirect3DTexture8*>(t) : nullptr;
}

D3DGAMMARAMP d3d8_test::GetGammaRamp(IDirect3DDevice8* device)
{
    return Soft(device)->GammaRamp();
}

void d3d8_test::ReadBackBuffer(IDirect3DDevice8* device, std::vector<uint32_t>* pixels, int* width, int* height)
{
    CSoftDevice* d = Soft(device);
    // Draws may still be queued; without this the copy could miss them.
    d->FinishRendering();
    const size_t n = size_t(d->Width()) * d->Height();
    pixels->assign(d->BackBufferPixels(), d->BackBufferPixels() + n);
    *width = int(d->Width());
    *height = int(d->Height());
}

void d3d8_test::ReadDepthStencil(IDirect3DDevice8* device, std::vector<uint32_t>* depth, std::vector<uint8_t>* stencil)
{
    CSoftDevice* d = Soft(device);
    d->FinishRendering();
    depth->clear();
    stencil->clear();
    // Each cell packs depth in the upper 24 bits and stencil in the low 8: 0xABCDEF12 splits into
    // depth 0xABCDEF and stencil 0x12.
    for (uint32_t cell : d->DepthStencil())
    {
        depth->push_back(cell >> 8);
        stencil->push_back(uint8_t(cell));
    }
}

bool d3d8_test::ReadPresentedFrame(IDirect3DDevice8* device, std::vector<uint32_t>* pixels, int* width, int* height)
{
    return Soft(device)->PresentedFrame(pixels, width, height);
}

bool d3d8_test::LastPresentWaitedForVsync(IDirect3DDevice8* device)
{
    return Soft(device)->LastPresentWaitedForVsync();
}

void d3d8_test::SetRasterThreads(IDirect3DDevice8* device, int threads)
{
    Soft(device)->SetRasterThreads(threads);
}

int d3d8_test::RasterThreads(IDirect3DDevice8* device)
{
    return Soft(device)->RasterThreads();
}

void d3d8_test::SetQuadMerging(IDirect3DDevice8* device, bool merge)
{
    Soft(device)->SetQuadMerging(merge);
}

void d3d8_test::SetFrameClock(IDirect3DDevice8* device, std::function<uint64_t()> now,
                              std::function<void(uint64_t)> sleep)
{
    // Both callables move into a new pacer, which takes the place of the device's current one.
    Soft(device)->SetFramePacer(CFramePacer(std::move(now), std::move(sleep)));
}

int d3d8_test::MachineSimdLevel()
{
    // The leading :: is needed: without it the name would resolve to this function, which would
    // call itself forever.
    return ::MachineSimdLevel();
}

int d3d8_test::SetSimdLevel(int level)
{
    return ::SetSimdLevel(ESimdLevel(level));
}

void d3d8_test::SetFusedSpans(bool fused)
{
    ::SetFusedSpans(fused);
}

bool d3d8_test::LastDrawFused(IDirect3DDevice8* device)
{
    return Soft(device)->LastDrawFused();
}

void d3d8_test::SetRasterBatchPixels(IDirect3DDevice8* device, int64_t pixels)
{
    Soft(device)->SetRasterBatchPixels(pixels);
}
