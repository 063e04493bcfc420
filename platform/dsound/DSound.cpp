/*
 * Implements DirectSound 8 objects on top of one SDL audio device. DirectSoundCreate8 builds a
 * shared SMixerCore, opens the device and returns a CDirectSound; the secondary buffers it makes
 * add themselves to the core's list. SDL's audio thread enters through AudioCallback, and the core
 * sums the listed buffers in float and clips the sum to 16-bit samples. Game calls and the
 * callback meet at the core's single mutex, so the setters check their arguments first and then
 * change mixer state under it. Every object that needs the core holds it by shared_ptr, which lets
 * the device and its buffers be released in either order.
 */
#include "platform/dsound/DSound.h"

#include "platform/dsound/AudioDriver.h"
#include "platform/dsound/DSoundMixer.h"
#include "platform/dsound/DSoundTestHooks.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace
{
// Also sizes the float array on the stack in SMixerCore::Mix (2048 floats, 8 KB), and must fit the
// Uint16 that SDL takes as its buffer size.
constexpr uint32_t kMixChunkFrames = 1024; // device frames summed at once (also the SDL buffer size)

// Lost-buffer simulation for tests (game thread only).
bool g_bNewBuffersLost = false;
// Copied into each buffer made while g_bNewBuffersLost is set: how often Restore answers
// DSERR_BUFFERLOST before it gives g_hrNewBufferRestore. With 2, the third Restore gives the final
// answer; a negative count never runs out.
int g_nNewBufferLostAnswers = 0;
HRESULT g_hrNewBufferRestore = DS_OK;

bool SameGuid(const GUID& a, const GUID& b)
{
    // A bytewise compare is exact because GUID has no padding: 4 + 2 + 2 + 8 bytes make 16.
    return memcmp(&a, &b, sizeof(GUID)) == 0;
}

// Accepts only 8- or 16-bit mono or stereo PCM; null gives false. The block size must agree with
// the other fields (16-bit stereo needs 2 * 16 / 8 = 4), so later divisions by nBlockAlign can
// neither hit zero nor miscount frames.
bool ValidPcm(const WAVEFORMATEX* f)
{
    return f && f->wFormatTag == WAVE_FORMAT_PCM && (f->nChannels == 1 || f->nChannels == 2) &&
           (f->wBitsPerSample == 8 || f->wBitsPerSample == 16) &&
           f->nBlockAlign == f->nChannels * f->wBitsPerSample / 8 && f->nSamplesPerSec >= DSBFREQUENCY_MIN &&
           f->nSamplesPerSec <= DSBFREQUENCY_MAX;
}

bool ValidApply(DWORD apply)
{
    return apply == DS3D_IMMEDIATE || apply == DS3D_DEFERRED;
}

DS3DLISTENER DefaultListener()
{
    // Value-initialisation puts the listener at the origin, at rest; only the non-zero defaults
    // are set below, facing +z with +y up.
    DS3DLISTENER l{};
    l.dwSize = sizeof(DS3DLISTENER);
    l.vOrientFront = {0.0f, 0.0f, 1.0f};
    l.vOrientTop = {0.0f, 1.0f, 0.0f};
    l.flDistanceFactor = DS3D_DEFAULTDISTANCEFACTOR;
    l.flRolloffFactor = DS3D_DEFAULTROLLOFFFACTOR;
    l.flDopplerFactor = DS3D_DEFAULTDOPPLERFACTOR;
    return l;
}

DS3DBUFFER Default3DBuffer()
{
    // Position and velocity stay zero from the initialiser, as for the listener.
    DS3DBUFFER b{};
    b.dwSize = sizeof(DS3DBUFFER);
    b.dwInsideConeAngle = DS3D_DEFAULTCONEANGLE;
    b.dwOutsideConeAngle = DS3D_DEFAULTCONEANGLE;
    b.vConeOrientation = {0.0f, 0.0f, 1.0f};
    b.lConeOutsideVolume = DS3D_DEFAULTCONEOUTSIDEVOLUME;
    b.flMinDistance = DS3D_DEFAULTMINDISTANCE;
    b.flMaxDistance = DS3D_DEFAULTMAXDISTANCE;
    b.dwMode = DS3DMODE_NORMAL;
    return b;
}

// Reference counting shared by every object handed out.
template <class I> class CRefCounted : public I
{
  public:
    ULONG AddRef() override
    {
        return ++m_nRefs;
    }
    ULONG Release() override
    {
        // The result is kept in a local because m_nRefs is gone after the delete. The atomic
        // decrement also lets just one of several releasing threads see 0.
        const ULONG left = --m_nRefs;
        if (left == 0)
            delete this;
        return left;
    }

  protected:
    // Protected, so outside code has to go through Release; virtual, so that "delete this" in this
    // base reaches the derived destructor.
    ~CRefCounted() override = default;

  private:
    // Starts at 1: a new object already carries its creator's reference, so the factories hand it
    // out without calling AddRef.
    std::atomic<ULONG> m_nRefs{1};
};

class CSecondaryBuffer;

// What a device shares with its buffers: the lock, the buffers to mix and the 3D listener. It outlives the
// device object, so a buffer released after its device stays safe to call (it is simply no longer heard).
struct SMixerCore
{
    // Guards the members below and the state of each listed buffer. It is not recursive: code that
    // holds it must not call a method that locks it, nor drop the last reference to a secondary
    // buffer, whose destructor locks it too.
    std::mutex m_Lock;
    // Plain pointers that own nothing. A buffer enters the list in its constructor and leaves in
    // its destructor, both under the lock.
    std::vector<CSecondaryBuffer*> m_Buffers;
    DS3DLISTENER m_Listener = DefaultListener();
    DWORD m_dwLevel = 0; // cooperative level

    void Mix(int16_t* out, uint32_t frames);
};

// A handle on the core's one listener. Each query on a primary buffer makes a new handle with its
// own count, but they all read and write the same m_Listener, so the last write wins.
class CListener final : public CRefCounted<IDirectSound3DListener>
{
  public:
    explicit CListener(std::shared_ptr<SMixerCore> core) : m_pCore(std::move(core))
    {
    }
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return DSERR_INVALIDPARAM;
        *object = nullptr;
        if (!SameGuid(iid, IID_IUnknown) && !SameGuid(iid, IID_IDirectSound3DListener))
            return DSERR_NOINTERFACE;
        AddRef();
        *object = static_cast<IDirectSound3DListener*>(this);
        return DS_OK;
    }
    HRESULT GetAllParameters(DS3DLISTENER* params) override
    {
        // The caller must fill in dwSize even for a read; it has to match exactly.
        if (!params || params->dwSize != sizeof(DS3DLISTENER))
            return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> lock(m_pCore->m_Lock);
        *params = m_pCore->m_Listener;
        return DS_OK;
    }
    HRESULT SetAllParameters(const DS3DLISTENER* params, DWORD apply) override
    {
        // The float tests are written as !(x > 0) and not as x <= 0 so that a NaN, which fails
        // every comparison, is refused as well.
        if (!params || params->dwSize != sizeof(DS3DLISTENER) || !ValidApply(apply) ||
            !(params->flDistanceFactor > 0.0f) ||
            !(params->flRolloffFactor >= 0.0f && params->flRolloffFactor <= DS3D_MAXROLLOFFFACTOR) ||
            !(params->flDopplerFactor >= 0.0f && params->flDopplerFactor <= DS3D_MAXDOPPLERFACTOR))
            return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> lock(m_pCore->m_Lock);
        m_pCore->m_Listener = *params;
        return DS_OK;
    }

  private:
    std::shared_ptr<SMixerCore> m_pCore;
};

// The primary buffer: the device's output format and, with DSBCAPS_CTRL3D, the listener.
class CPrimaryBuffer final : public CRefCounted<IDirectSoundBuffer>
{
  public:
    CPrimaryBuffer(std::shared_ptr<SMixerCore> core, DWORD flags) : m_pCore(std::move(core)), m_dwFlags(flags)
    {
        // 16-bit stereo at the device rate: 2 channels of 2 bytes give a block of 4, hence rate *
        // 4 bytes per second.
        m_Format = {WAVE_FORMAT_PCM, 2, dsmix::kDeviceRate, dsmix::kDeviceRate * 4, 4, 16, 0};
    }
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return DSERR_INVALIDPARAM;
        *object = nullptr;
        if (SameGuid(iid, IID_IUnknown) || SameGuid(iid, IID_IDirectSoundBuffer))
        {
            AddRef();
            *object = static_cast<IDirectSoundBuffer*>(this);
            return DS_OK;
        }
        if (SameGuid(iid, IID_IDirectSound3DListener) && (m_dwFlags & DSBCAPS_CTRL3D))
        {
            // The new listener's first reference goes to the caller, and it shares the core, so it
            // may outlive this primary buffer.
            CListener* listener = new (std::nothrow) CListener(m_pCore);
            if (!listener)
                return DSERR_OUTOFMEMORY;
            *object = static_cast<IDirectSound3DListener*>(listener);
            return DS_OK;
        }
        return DSERR_NOINTERFACE;
    }
    HRESULT GetStatus(DWORD* status) override
    {
        if (!status)
            return DSERR_INVALIDPARAM;
        *status = m_bPlaying ? (DSBSTATUS_PLAYING | DSBSTATUS_LOOPING) : 0;
        return DS_OK;
    }
    HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) override
    {
        // The primary buffer can only be played looping. The flag set here feeds GetStatus alone;
        // SMixerCore::Mix does not look at it.
        if (reserved || priority || !(flags & DSBPLAY_LOOPING))
            return DSERR_INVALIDPARAM;
        m_bPlaying = true;
        return DS_OK;
    }
    HRESULT Stop() override
    {
        m_bPlaying = false;
        return DS_OK;
    }
    HRESULT SetFormat(const WAVEFORMATEX* format) override
    {
        if (!format)
            return DSERR_INVALIDPARAM;
        {
            std::lock_guard<std::mutex> lock(m_pCore->m_Lock);
            // The level is tested before the format, so a caller with too low a level gets this
            // answer even for a bad format. The core starts at level 0, so SetFormat fails until
            // SetCooperativeLevel has raised it.
            if (m_pCore->m_dwLevel < DSSCL_PRIORITY)
                return DSERR_PRIOLEVELNEEDED;
        }
        if (!ValidPcm(format))
            return DSERR_BADFORMAT;
        m_Format = *format;
        // Only the fixed structure is copied, so the copy must not claim extra bytes behind it.
        m_Format.cbSize = 0;
        return DS_OK;
    }
    HRESULT Restore() override
    {
        return DS_OK;
    }
    // The rest belongs to secondary buffers.
    HRESULT GetCurrentPosition(DWORD*, DWORD*) override
    {
        return DSERR_INVALIDCALL;
    }
    HRESULT GetVolume(LONG*) override
    {
        return DSERR_CONTROLUNAVAIL;
    }
    HRESULT GetPan(LONG*) override
    {
        return DSERR_CONTROLUNAVAIL;
    }
    HRESULT GetFrequency(DWORD*) override
    {
        return DSERR_CONTROLUNAVAIL;
    }
    HRESULT Lock(DWORD, DWORD, void**, DWORD*, void**, DWORD*, DWORD) override
    {
        return DSERR_INVALIDCALL;
    }
    HRESULT SetCurrentPosition(DWORD) override
    {
        return DSERR_INVALIDCALL;
    }
    HRESULT SetVolume(LONG) override
    {
        return DSERR_CONTROLUNAVAIL;
    }
    HRESULT SetPan(LONG) override
    {
        return DSERR_CONTROLUNAVAIL;
    }
    HRESULT SetFrequency(DWORD) override
    {
        return DSERR_CONTROLUNAVAIL;
    }
    HRESULT Unlock(void*, DWORD, void*, DWORD) override
    {
        return DSERR_INVALIDCALL;
    }

  private:
    std::shared_ptr<SMixerCore> m_pCore;
    DWORD m_dwFlags;
    WAVEFORMATEX m_Format;
    bool m_bPlaying = false;
};

// A whole sound in memory. Every field the mixer reads is guarded by the core's lock.
class CSecondaryBuffer final : public CRefCounted<IDirectSoundBuffer>
{
  public:
    // Takes over the sample memory. The format must already have passed ValidPcm, because the
    // frame count is a division by its block size.
    CSecondaryBuffer(std::shared_ptr<SMixerCore> core, DWORD flags, const WAVEFORMATEX& format, DWORD bytes,
                     std::unique_ptr<uint8_t[]> data)
        : m_pCore(std::move(core)), m_dwFlags(flags), m_Format(format), m_dwBytes(bytes), m_pData(std::move(data))
    {
        m_Format.cbSize = 0;
        m_dwFrequency = format.nSamplesPerSec;
        // The voice borrows this pointer for the buffer's whole life, so m_pData must not be
        // replaced later.
        m_Voice.m_pData = m_pData.get();
        // A trailing partial frame is dropped: 10 bytes of 16-bit stereo make 2 frames.
        m_Voice.m_nFrames = bytes / format.nBlockAlign;
        m_Voice.m_nChannels = format.nChannels;
        m_Voice.m_nBits = format.wBitsPerSample;
        m_Voice.m_Step = dsmix::StepForFrequency(m_dwFrequency);
        m_3D = Default3DBuffer();
        if (g_bNewBuffersLost)
        {
            // The loss settings are copied, so changing the test hook later leaves existing
            // buffers as they were.
            m_bLost = true;
            m_nLostAnswers = g_nNewBufferLostAnswers;
            m_hrRestore = g_hrNewBufferRestore;
        }
        // Registration comes last: as soon as the lock is free again the audio thread may mix this
        // buffer, so the voice must be complete by then.
        std::lock_guard<std::mutex> lock(m_pCore->m_Lock);
        m_pCore->m_Buffers.push_back(this);
    }

    HRESULT QueryInterface(REFIID iid, void** object) override;

    HRESULT GetCurrentPosition(DWORD* play, DWORD* write) override
    {
        if (!play && !write)
            return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> lock(m_pCore->m_Lock);
        // m_Position is 32.32 fixed point with whole frames in the upper half. At frame 100.5 of a
        // 16-bit mono sound the shift gives 100, and the result is byte 200. Both cursors report
        // this same place.
        const DWORD position = DWORD(m_Voice.m_Position >> 32) * m_Format.nBlockAlign;
        if (play)
            *play = position;
        if (write)
            *write = position;
        return DS_OK;
    }
    HRESULT GetVolume(LONG* volume) override
    {
        if (!(m_dwFlags & DSBCAPS_CTRLVOLUME))
            return DSERR_CONTROLUNAVAIL;
        if (!volume)
            return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> lock(m_pCore->m_Lock);
        *volume = m_lVolume;
        return DS_OK;
    }
    HRESULT GetPan(LONG* pan) override
    {
        if (!(m_dwFlags & DSBCAPS_CTRLPAN))
            return DSERR_CONTROLUNAVAIL;
        if (!pan)
            return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> lock(m_pCore->m_Lock);
        *pan = m_lPan;
        return DS_OK;
    }
    HRESULT GetFrequency(DWORD* frequency) override
    {
        if (!(m_dwFlags & DSBCAPS_CTRLFREQUENCY))
            return DSERR_CONTROLUNAVAIL;
        if (!frequency)
            return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> lock(m_pCore->m_Lock);
        *frequency = m_dwFrequency;
        return DS_OK;
    }
    HRESULT GetStatus(DWORD* status) override
    {
        if (!status)
            return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> lock(m_pCore->m_Lock);
        DWORD s = 0;
        // Lost and playing are independent bits, while looping is reported only for a buffer that
        // is playing.
        if (m_bLost)
            s |= DSBSTATUS_BUFFERLOST;
        if (m_Voice.m_bPlaying)
            s |= DSBSTATUS_PLAYING | (m_Voice.m_bLooping ? DSBSTATUS_LOOPING : 0);
        *status = s;
        return DS_OK;
    }
    HRESULT Lock(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1, void** part2, DWORD* bytes2, DWORD) override
    {
        if (!part1 || !bytes1 || bytes == 0 || bytes > m_dwBytes || offset >= m_dwBytes)
            return DSERR_INVALIDPARAM;
        // A range that runs past the end wraps to the start. In a 1000-byte buffer, offset 900
        // with 300 bytes gives a first part of 100 bytes and a second part of 200 at the
        // beginning.
        const DWORD first = std::min(bytes, m_dwBytes - offset);
        // A wrapped range needs somewhere to report its second part; without that the caller would
        // not learn that its data was cut short.
        if (first < bytes && (!part2 || !bytes2))
            return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> lock(m_pCore->m_Lock);
        if (m_bLost)
            return DSERR_BUFFERLOST;
        // The mutex is freed on return while the caller still writes through the pointers. This
        // count is what keeps the mixer off the samples until the matching Unlock, and it allows
        // several locks at once.
        ++m_nLocks;
        *part1 = m_pData.get() + offset;
        *bytes1 = first;
        if (part2)
            *part2 = first < bytes ? m_pData.get() : nullptr;
        if (bytes2)
            *bytes2 = bytes - first;
        return DS_OK;
    }
    HRESULT Unlock(void* part1, DWORD bytes1, void* part2, DWORD bytes2) override
    {
        // Inside reads only the data pointer and the size, which stay fixed after construction, so
        // it can run before the lock is taken. The second part may be null, the first may not.
        if (!Inside(part1, bytes1) || (part2 && !Inside(part2, bytes2)))
            return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> lock(m_pCore->m_Lock);
        if (m_nLocks == 0)
            return DSERR_INVALIDCALL;
        --m_nLocks;
        return DS_OK;
    }
    HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) override
    {
        m_nPlayCalls.fetch_add(1, std::memory_order_relaxed);
        if (reserved || priority)
            return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> lock(m_pCore->m_Lock);
        if (m_bLost)
            return DSERR_BUFFERLOST;
        // The position is left alone: Play on a stopped buffer goes on from where it stands, and
        // on a playing one it only updates the loop flag. Starting over takes
        // SetCurrentPosition(0).
        m_Voice.m_bLooping = (flags & DSBPLAY_LOOPING) != 0;
        m_Voice.m_bPlaying = true;
        return DS_OK;
    }
    HRESULT SetCurrentPosition(DWORD position) override
    {
        if (position >= m_dwBytes)
            return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> lock(m_pCore->m_Lock);
        // Rounds down to a whole frame and clears the fraction: byte 7 with 4-byte frames becomes
        // frame 1, which reads back as byte 4.
        m_Voice.m_Position = uint64_t(position / m_Format.nBlockAlign) << 32;
        return DS_OK;
    }
    HRESULT SetFormat(const WAVEFORMATEX*) override
    {
        return DSERR_INVALIDCALL; // a secondary buffer keeps the format it was made with
    }
    HRESULT SetVolume(LONG volume) override
    {
        if (!(m_dwFlags & DSBCAPS_CTRLVOLUME))
            return DSERR_CONTROLUNAVAIL;
        if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX)
            return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> lock(m_pCore->m_Lock);
        m_lVolume = volume;
        // Each side's gain depends on both volume and pan, so SetVolume and SetPan both recompute
        // the pair from the two stored values.
        dsmix::SideGains(m_lVolume, m_lPan, &m_Voice.m_fGainLeft, &m_Voice.m_fGainRight);
        return DS_OK;
    }
    HRESULT SetPan(LONG pan) override
    {
        if (!(m_dwFlags & DSBCAPS_CTRLPAN))
            return DSERR_CONTROLUNAVAIL;
        if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT)
            return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> lock(m_pCore->m_Lock);
        m_lPan = pan;
        dsmix::SideGains(m_lVolume, m_lPan, &m_Voice.m_fGainLeft, &m_Voice.m_fGainRight);
        return DS_OK;
    }
    HRESULT SetFrequency(DWORD frequency) override
    {
        if (!(m_dwFlags & DSBCAPS_CTRLFREQUENCY))
            return DSERR_CONTROLUNAVAIL;
        // Replaced before the range check, since the marker value itself lies below
        // DSBFREQUENCY_MIN.
        if (frequency == DSBFREQUENCY_ORIGINAL)
            frequency = m_Format.nSamplesPerSec;
        if (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX)
            return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> lock(m_pCore->m_Lock);
        m_dwFrequency = frequency;
        // The step is worked out here once, so the mixer needs only the voice; m_dwFrequency is
        // kept for GetFrequency.
        m_Voice.m_Step = dsmix::StepForFrequency(frequency);
        return DS_OK;
    }
    HRESULT Stop() override
    {
        std::lock_guard<std::mutex> lock(m_pCore->m_Lock);
        m_Voice.m_bPlaying = false;
        return DS_OK;
    }
    HRESULT Restore() override
    {
        std::lock_guard<std::mutex> lock(m_pCore->m_Lock);
        if (!m_bLost)
            return DS_OK;
        // A positive count runs down to 0, one per call; a negative one is never changed, so the
        // buffer stays lost for good. At 0 the final answer below applies.
        if (m_nLostAnswers != 0)
        {
            if (m_nLostAnswers > 0)
                --m_nLostAnswers;
            return DSERR_BUFFERLOST;
        }
        // Only DS_OK ends the loss. Any other final answer is returned again on each later call,
        // and Play and Lock go on failing.
        if (m_hrRestore == DS_OK)
            m_bLost = false;
        return m_hrRestore;
    }

    // C3DBuffer forwards here; the parameters live in the buffer so that all its 3D interfaces see
    // one set.
    HRESULT Get3D(DS3DBUFFER* params)
    {
        if (!params || params->dwSize != sizeof(DS3DBUFFER))
            return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> lock(m_pCore->m_Lock);
        *params = m_3D;
        return DS_OK;
    }
    HRESULT Set3D(const DS3DBUFFER* params, DWORD apply)
    {
        // The inside cone may equal the outside one but not exceed it, and the negated distance
        // tests also refuse NaN. dwMode is unsigned, so an upper bound is enough.
        if (!params || params->dwSize != sizeof(DS3DBUFFER) || !ValidApply(apply) || params->dwInsideConeAngle > 360 ||
            params->dwOutsideConeAngle > 360 || params->dwInsideConeAngle > params->dwOutsideConeAngle ||
            params->lConeOutsideVolume < DSBVOLUME_MIN || params->lConeOutsideVolume > DSBVOLUME_MAX ||
            !(params->flMinDistance > 0.0f) || !(params->flMaxDistance > 0.0f) || params->dwMode > DS3DMODE_DISABLE)
            return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> lock(m_pCore->m_Lock);
        m_3D = *params;
        return DS_OK;
    }

    // Called by the mixer with the core's lock held.
    void MixInto(float* accum, uint32_t frames)
    {
        // A locked buffer is left out of this chunk altogether: it adds no sound and its voice is
        // not touched, so it carries on from the same position after Unlock.
        if (m_nLocks == 0)
            dsmix::MixVoice(m_Voice, accum, frames);
    }
    // Every Play call so far, answered or refused (a test hook).
    uint32_t PlayCalls() const
    {
        return m_nPlayCalls.load(std::memory_order_relaxed);
    }

  protected:
    ~CSecondaryBuffer() override
    {
        // Waits for a running Mix, then takes this buffer off the list. The members, the samples
        // among them, are destroyed only after this body, so the mixer cannot reach freed memory.
        // The guard also unlocks before m_pCore is dropped, which may free the mutex.
        std::lock_guard<std::mutex> lock(m_pCore->m_Lock);
        auto& list = m_pCore->m_Buffers;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }

  private:
    // True when all the bytes from part on lie in this buffer; null fails. The size is compared
    // with the room left, so no end address can overflow: in 1000 bytes, a part at 900 may have
    // 100 bytes but not 101.
    bool Inside(const void* part, DWORD bytes) const
    {
        const uint8_t* p = static_cast<const uint8_t*>(part);
        const uint8_t* start = m_pData.get();
        return p && p >= start && p < start + m_dwBytes && bytes <= DWORD(start + m_dwBytes - p);
    }

    std::shared_ptr<SMixerCore> m_pCore;
    const DWORD m_dwFlags;
    WAVEFORMATEX m_Format;
    const DWORD m_dwBytes;
    std::unique_ptr<uint8_t[]> m_pData;
    // What the mixer reads; the setters keep it in step with the values below, which the getters
    // return.
    dsmix::SVoice m_Voice;
    DWORD m_dwFrequency = 0;
    LONG m_lVolume = 0;
    LONG m_lPan = 0;
    // Locks not yet undone by Unlock; the voice is mixed only at 0.
    int m_nLocks = 0;
    bool m_bLost = false;
    int m_nLostAnswers = 0;
    HRESULT m_hrRestore = DS_OK;
    DS3DBUFFER m_3D;
    // Atomic because Play counts before it takes the lock; relaxed is enough, as no other data
    // depends on its order.
    std::atomic<uint32_t> m_nPlayCalls{0};
};

// The 3D interface of a secondary buffer; it keeps the buffer alive.
class C3DBuffer final : public CRefCounted<IDirectSound3DBuffer>
{
  public:
    explicit C3DBuffer(CSecondaryBuffer* owner) : m_pOwner(owner)
    {
        m_pOwner->AddRef();
    }
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return DSERR_INVALIDPARAM;
        *object = nullptr;
        // Only the 3D interface is answered here. The rest, IUnknown included, goes to the buffer,
        // so both interfaces give the same IUnknown pointer, as COM identity requires; the
        // reference added then is the buffer's.
        if (SameGuid(iid, IID_IDirectSound3DBuffer))
        {
            AddRef();
            *object = static_cast<IDirectSound3DBuffer*>(this);
            return DS_OK;
        }
        return m_pOwner->QueryInterface(iid, object);
    }
    HRESULT GetAllParameters(DS3DBUFFER* params) override
    {
        return m_pOwner->Get3D(params);
    }
    HRESULT SetAllParameters(const DS3DBUFFER* params, DWORD apply) override
    {
        return m_pOwner->Set3D(params, apply);
    }

  protected:
    ~C3DBuffer() override
    {
        // This may be the last reference and so destroy the buffer, which takes the core's lock.
        m_pOwner->Release();
    }

  private:
    CSecondaryBuffer* m_pOwner;
};

HRESULT CSecondaryBuffer::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return DSERR_INVALIDPARAM;
    *object = nullptr;
    if (SameGuid(iid, IID_IUnknown) || SameGuid(iid, IID_IDirectSoundBuffer))
    {
        AddRef();
        *object = static_cast<IDirectSoundBuffer*>(this);
        return DS_OK;
    }
    if (SameGuid(iid, IID_IDirectSound3DBuffer) && (m_dwFlags & DSBCAPS_CTRL3D))
    {
        // Each query makes a separate object, which adds its own reference to this buffer and
        // starts with one for the caller.
        C3DBuffer* buffer3D = new (std::nothrow) C3DBuffer(this);
        if (!buffer3D)
            return DSERR_OUTOFMEMORY;
        *object = static_cast<IDirectSound3DBuffer*>(buffer3D);
        return DS_OK;
    }
    return DSERR_NOINTERFACE;
}

// Fills out with frames stereo frames in chunks: 1500 frames are done as 1024 and then 476. The
// lock is held for the whole request, so a setter cannot take effect between two chunks.
void SMixerCore::Mix(int16_t* out, uint32_t frames)
{
    float accum[2 * kMixChunkFrames];
    std::lock_guard<std::mutex> lock(m_Lock);
    while (frames > 0)
    {
        const uint32_t n = std::min(frames, kMixChunkFrames);
        // Two floats per frame, left and right. Voices are summed in float and clipped once at the
        // end, so loud voices that cancel each other out are not cut off first.
        std::fill(accum, accum + 2 * n, 0.0f);
        for (CSecondaryBuffer* buffer : m_Buffers)
            buffer->MixInto(accum, n);
        dsmix::ClipToPcm16(accum, out, 2 * size_t(n));
        out += 2 * n;
        frames -= n;
    }
}

void SDLCALL AudioCallback(void* userdata, Uint8* stream, int length)
{
    // SDL gives the length in bytes; a frame is 2 channels of 2 bytes, so 4096 bytes are 1024
    // frames.
    static_cast<SMixerCore*>(userdata)->Mix(reinterpret_cast<int16_t*>(stream), uint32_t(length) / 4);
}

// Owns the open SDL device and one count on SDL's audio subsystem, and gives both back when its
// last reference goes. Buffers do not hold it, only the core.
class CDirectSound final : public CRefCounted<IDirectSound8>
{
  public:
    CDirectSound(std::shared_ptr<SMixerCore> core, SDL_AudioDeviceID device)
        : m_pCore(std::move(core)), m_Device(device)
    {
    }
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return DSERR_INVALIDPARAM;
        *object = nullptr;
        if (!SameGuid(iid, IID_IUnknown))
            return DSERR_NOINTERFACE;
        AddRef();
        *object = static_cast<IDirectSound8*>(this);
        return DS_OK;
    }
    HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** buffer, IUnknown* outer) override
    {
        if (!buffer)
            return DSERR_INVALIDPARAM;
        *buffer = nullptr;
        if (!desc || desc->dwSize != sizeof(DSBUFFERDESC) || outer)
            return DSERR_INVALIDPARAM;

        if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER)
        {
            // The primary buffer takes no size or format here; its format is set later through
            // SetFormat.
            if (desc->dwBufferBytes != 0 || desc->lpwfxFormat)
                return DSERR_INVALIDPARAM;
            CPrimaryBuffer* primary = new (std::nothrow) CPrimaryBuffer(m_pCore, desc->dwFlags);
            if (!primary)
                return DSERR_OUTOFMEMORY;
            *buffer = primary;
            return DS_OK;
        }

        const WAVEFORMATEX* format = desc->lpwfxFormat;
        if (!format)
            return DSERR_INVALIDPARAM;
        // A missing format is an invalid parameter, an unsupported one a bad format, so the two
        // are tested apart.
        if (!ValidPcm(format))
            return DSERR_BADFORMAT;
        if (desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX)
            return DSERR_INVALIDPARAM;
        // 3D sounds are mono and positioned, never panned.
        if ((desc->dwFlags & DSBCAPS_CTRL3D) && (format->nChannels != 1 || (desc->dwFlags & DSBCAPS_CTRLPAN)))
            return DSERR_INVALIDPARAM;

        std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[desc->dwBufferBytes]);
        if (!data)
            return DSERR_OUTOFMEMORY;
        // Start with silence: 8-bit PCM is unsigned with its middle at 0x80, 16-bit PCM is signed
        // with its middle at 0.
        memset(data.get(), format->wBitsPerSample == 8 ? 0x80 : 0, desc->dwBufferBytes);
        CSecondaryBuffer* secondary =
            new (std::nothrow) CSecondaryBuffer(m_pCore, desc->dwFlags, *format, desc->dwBufferBytes, std::move(data));
        if (!secondary)
            return DSERR_OUTOFMEMORY;
        *buffer = secondary;
        return DS_OK;
    }
    HRESULT SetCooperativeLevel(HWND, DWORD level) override
    {
        if (level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY)
            return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> lock(m_pCore->m_Lock);
        m_pCore->m_dwLevel = level;
        return DS_OK;
    }

    void Hold()
    {
        // Stops SDL's callbacks, so that dsound_test::Mix can be the only one to advance the
        // voices.
        SDL_PauseAudioDevice(m_Device, 1);
    }
    SMixerCore* Core() const
    {
        return m_pCore.get();
    }

  protected:
    ~CDirectSound() override
    {
        // Closing waits for a running callback; the core stays for any buffer still held.
        SDL_CloseAudioDevice(m_Device);
        // Matches the SDL_InitSubSystem in DirectSoundCreate8 and comes after the close. m_pCore
        // is released only after this body, when no callback can still use it.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

  private:
    std::shared_ptr<SMixerCore> m_pCore;
    SDL_AudioDeviceID m_Device;
};
} // namespace

HRESULT DirectSoundCreate8(LPCGUID device, IDirectSound8** directSound, IUnknown* outer)
{
    if (!directSound)
        return DSERR_INVALIDPARAM;
    *directSound = nullptr;
    // Only the default device exists here, named by null or by GUID_NULL.
    if (outer || (device && !SameGuid(*device, GUID_NULL)))
        return DSERR_INVALIDPARAM;

    std::shared_ptr<SMixerCore> core(new (std::nothrow) SMixerCore);
    if (!core)
        return DSERR_OUTOFMEMORY;
    // Has to come before SDL's audio starts, because the driver hint it may set is read at that
    // point.
    dsound_detail::ChooseAudioDriver();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return DSERR_NODRIVER;

    SDL_AudioSpec wanted{};
    wanted.freq = int(dsmix::kDeviceRate);
    wanted.format = AUDIO_S16SYS;
    wanted.channels = Uint8(dsmix::kDeviceChannels);
    wanted.samples = Uint16(kMixChunkFrames);
    wanted.callback = AudioCallback;
    // SDL keeps this plain pointer without owning it; the core must therefore live until the
    // device is closed.
    wanted.userdata = core.get();
    // No format changes allowed: SDL converts to whatever the hardware wants.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (id == 0)
    {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return DSERR_NODRIVER;
    }
    // The object gets a copy of the shared_ptr. If the allocation fails, the local one still keeps
    // the core alive while the device is closed below.
    CDirectSound* object = new (std::nothrow) CDirectSound(core, id);
    if (!object)
    {
        SDL_CloseAudioDevice(id);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return DSERR_OUTOFMEMORY;
    }
    // SDL opens a device paused, so callbacks begin only here, once nothing more can fail.
    SDL_PauseAudioDevice(id, 0);
    *directSound = object;
    return DS_OK;
}

void dsound_test::HoldDevice(IDirectSound8* directSound)
{
    // The cast is unchecked: the pointer must come from DirectSoundCreate8.
    static_cast<CDirectSound*>(directSound)->Hold();
}

void dsound_test::Mix(IDirectSound8* directSound, int16_t* out, uint32_t frames)
{
    // Runs the real mixing on the caller's thread, under the same lock as the callback. out needs
    // room for 2 * frames samples.
    static_cast<CDirectSound*>(directSound)->Core()->Mix(out, frames);
}

uint32_t dsound_test::PlayCount(IDirectSoundBuffer* buffer)
{
    // The checked cast gives null for a primary buffer or a null pointer, and both then count as 0
    // plays.
    const auto* secondary = dynamic_cast<const CSecondaryBuffer*>(buffer);
    return secondary ? secondary->PlayCalls() : 0;
}

// Affects only secondary buffers created after the call. The globals have no lock, so this must be
// called from the thread that creates the buffers.
void dsound_test::SetNewBuffersLost(bool lost, int lostAnswers, HRESULT finalAnswer)
{
    g_bNewBuffersLost = lost;
    g_nNewBufferLostAnswers = lostAnswers;
    g_hrNewBufferRestore = finalAnswer;
}
