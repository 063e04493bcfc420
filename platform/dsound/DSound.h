// A DirectSound-8-shaped sound device over SDL2 audio: the part of the interface the audio engine calls.
//
// The device plays at 44,100 Hz, 16-bit stereo. Secondary buffers hold whole sounds in memory; the SDL
// audio callback mixes every playing buffer, each resampled from its own frequency, under one lock, so
// the buffer calls may come from the game thread at any time. Volumes are attenuations in hundredths of
// a decibel (DSBVOLUME_MIN is silence); a pan attenuates one side by its magnitude. 3D buffers and the
// listener keep their positions and parameters but are mixed unpositioned, at the centre.
#pragma once

#include "platform/dsound/Mmio.h"
#include "platform/win32/WinTypes.h"

// Result codes.
constexpr HRESULT DS_OK = 0;
constexpr HRESULT DSERR_OUTOFMEMORY = HRESULT(0x8007000Eu);
constexpr HRESULT DSERR_NOINTERFACE = HRESULT(0x80004002u);
constexpr HRESULT DSERR_UNSUPPORTED = HRESULT(0x80004001u);
constexpr HRESULT DSERR_GENERIC = HRESULT(0x80004005u);
constexpr HRESULT DSERR_INVALIDPARAM = HRESULT(0x80070057u);
constexpr HRESULT DSERR_ALLOCATED = HRESULT(0x8878000Au);
constexpr HRESULT DSERR_CONTROLUNAVAIL = HRESULT(0x8878001Eu);
constexpr HRESULT DSERR_INVALIDCALL = HRESULT(0x88780032u);
constexpr HRESULT DSERR_PRIOLEVELNEEDED = HRESULT(0x88780046u);
constexpr HRESULT DSERR_BADFORMAT = HRESULT(0x88780064u);
constexpr HRESULT DSERR_NODRIVER = HRESULT(0x88780078u);
constexpr HRESULT DSERR_BUFFERLOST = HRESULT(0x88780096u);

// Cooperative levels.
constexpr DWORD DSSCL_NORMAL = 1;
constexpr DWORD DSSCL_PRIORITY = 2;
constexpr DWORD DSSCL_EXCLUSIVE = 3;
constexpr DWORD DSSCL_WRITEPRIMARY = 4;

// Buffer capabilities.
constexpr DWORD DSBCAPS_PRIMARYBUFFER = 0x00000001;
constexpr DWORD DSBCAPS_STATIC = 0x00000002;
constexpr DWORD DSBCAPS_CTRL3D = 0x00000010;
constexpr DWORD DSBCAPS_CTRLFREQUENCY = 0x00000020;
constexpr DWORD DSBCAPS_CTRLPAN = 0x00000040;
constexpr DWORD DSBCAPS_CTRLVOLUME = 0x00000080;

constexpr DWORD DSBPLAY_LOOPING = 0x00000001;

constexpr DWORD DSBSTATUS_PLAYING = 0x00000001;
constexpr DWORD DSBSTATUS_BUFFERLOST = 0x00000002;
constexpr DWORD DSBSTATUS_LOOPING = 0x00000004;

constexpr LONG DSBVOLUME_MIN = -10000;
constexpr LONG DSBVOLUME_MAX = 0;
constexpr LONG DSBPAN_LEFT = -10000;
constexpr LONG DSBPAN_CENTER = 0;
constexpr LONG DSBPAN_RIGHT = 10000;
constexpr DWORD DSBFREQUENCY_ORIGINAL = 0; // SetFrequency: back to the format's rate
constexpr DWORD DSBFREQUENCY_MIN = 100;
constexpr DWORD DSBFREQUENCY_MAX = 200000;
constexpr DWORD DSBSIZE_MIN = 4;
constexpr DWORD DSBSIZE_MAX = 0x0FFFFFFF;

// 3D settings.
constexpr DWORD DS3D_IMMEDIATE = 0;
constexpr DWORD DS3D_DEFERRED = 1;
constexpr DWORD DS3DMODE_NORMAL = 0;
constexpr DWORD DS3DMODE_HEADRELATIVE = 1;
constexpr DWORD DS3DMODE_DISABLE = 2;
constexpr float DS3D_DEFAULTDISTANCEFACTOR = 1.0f;
constexpr float DS3D_DEFAULTROLLOFFFACTOR = 1.0f;
constexpr float DS3D_DEFAULTDOPPLERFACTOR = 1.0f;
constexpr float DS3D_MAXROLLOFFFACTOR = 10.0f;
constexpr float DS3D_MAXDOPPLERFACTOR = 10.0f;
constexpr float DS3D_DEFAULTMINDISTANCE = 1.0f;
constexpr float DS3D_DEFAULTMAXDISTANCE = 1000000000.0f;
constexpr DWORD DS3D_DEFAULTCONEANGLE = 360;
constexpr LONG DS3D_DEFAULTCONEOUTSIDEVOLUME = 0;

constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
constexpr GUID DS3DALG_DEFAULT = GUID_NULL;
constexpr GUID DS3DALG_NO_VIRTUALIZATION = {
    0xC241333F, 0x1C1B, 0x11D2, {0x94, 0xF5, 0x00, 0xC0, 0x4F, 0xC2, 0x8A, 0xCA}};
constexpr GUID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr GUID IID_IDirectSoundBuffer = {0x279AFA85, 0x4981, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
constexpr GUID IID_IDirectSound3DListener = {
    0x279AFA84, 0x4981, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
constexpr GUID IID_IDirectSound3DBuffer = {
    0x279AFA86, 0x4981, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};

// What CreateSoundBuffer makes: a primary buffer (no size, no format) or a secondary buffer of
// dwBufferBytes in the format given.
struct DSBUFFERDESC
{
    DWORD dwSize;        // sizeof(DSBUFFERDESC)
    DWORD dwFlags;       // DSBCAPS_*
    DWORD dwBufferBytes; // DSBSIZE_MIN to DSBSIZE_MAX for a secondary buffer
    DWORD dwReserved;
    WAVEFORMATEX* lpwfxFormat; // PCM, 8 or 16 bits, 1 or 2 channels (3D buffers: 1)
    GUID guid3DAlgorithm;
};

struct DS3DLISTENER
{
    DWORD dwSize; // 64
    D3DVECTOR vPosition;
    D3DVECTOR vVelocity;
    D3DVECTOR vOrientFront;
    D3DVECTOR vOrientTop;
    float flDistanceFactor;
    float flRolloffFactor;
    float flDopplerFactor;
};

struct DS3DBUFFER
{
    DWORD dwSize; // 64
    D3DVECTOR vPosition;
    D3DVECTOR vVelocity;
    DWORD dwInsideConeAngle;
    DWORD dwOutsideConeAngle;
    D3DVECTOR vConeOrientation;
    LONG lConeOutsideVolume;
    float flMinDistance;
    float flMaxDistance;
    DWORD dwMode;
};

static_assert(sizeof(DS3DLISTENER) == 64 && sizeof(DS3DBUFFER) == 64, "3D records keep their sizes");

// Reference-counted interfaces: every interface handed out holds one reference, dropped by Release.
class IUnknown
{
  public:
    // Another interface of the same object (DSERR_NOINTERFACE when it has none of that kind).
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    // Drops one reference; the object goes with the last one. Returns the references left.
    virtual ULONG Release() = 0;

  protected:
    virtual ~IUnknown() = default;
};

class IDirectSoundBuffer : public IUnknown
{
  public:
    // Play and write positions in bytes (the write cursor is the play cursor: writes are mixed at once).
    virtual HRESULT GetCurrentPosition(DWORD* play, DWORD* write) = 0;
    // The attenuation in hundredths of a decibel, DSBVOLUME_MIN to 0 (needs DSBCAPS_CTRLVOLUME).
    virtual HRESULT GetVolume(LONG* volume) = 0;
    // DSBPAN_LEFT to DSBPAN_RIGHT (needs DSBCAPS_CTRLPAN).
    virtual HRESULT GetPan(LONG* pan) = 0;
    // The playing rate in samples per second (needs DSBCAPS_CTRLFREQUENCY).
    virtual HRESULT GetFrequency(DWORD* frequency) = 0;
    // DSBSTATUS_* bits.
    virtual HRESULT GetStatus(DWORD* status) = 0;
    // Hands out bytes..bytes+size of the buffer for writing, in two parts when the range wraps past the
    // end. A locked buffer is not mixed until it is unlocked.
    virtual HRESULT Lock(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1, void** part2, DWORD* bytes2,
                         DWORD flags) = 0;
    // Starts playing at the play cursor, or changes the looping flag of a buffer that is playing.
    virtual HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) = 0;
    // Moves the play cursor (rounded down to a whole sample frame).
    virtual HRESULT SetCurrentPosition(DWORD position) = 0;
    // The primary buffer's format (needs DSSCL_PRIORITY); the device itself stays at 44,100 Hz stereo.
    virtual HRESULT SetFormat(const WAVEFORMATEX* format) = 0;
    virtual HRESULT SetVolume(LONG volume) = 0;
    virtual HRESULT SetPan(LONG pan) = 0;
    // DSBFREQUENCY_MIN to DSBFREQUENCY_MAX, or DSBFREQUENCY_ORIGINAL for the format's rate.
    virtual HRESULT SetFrequency(DWORD frequency) = 0;
    // Stops playing; the play cursor stays where it was.
    virtual HRESULT Stop() = 0;
    // Gives back the parts handed out by Lock.
    virtual HRESULT Unlock(void* part1, DWORD bytes1, void* part2, DWORD bytes2) = 0;
    // Gets the memory of a lost buffer back (its contents must then be written again).
    virtual HRESULT Restore() = 0;
};

class IDirectSound3DListener : public IUnknown
{
  public:
    virtual HRESULT GetAllParameters(DS3DLISTENER* params) = 0;
    virtual HRESULT SetAllParameters(const DS3DLISTENER* params, DWORD apply) = 0;
};

class IDirectSound3DBuffer : public IUnknown
{
  public:
    virtual HRESULT GetAllParameters(DS3DBUFFER* params) = 0;
    virtual HRESULT SetAllParameters(const DS3DBUFFER* params, DWORD apply) = 0;
};

class IDirectSound8 : public IUnknown
{
  public:
    // Makes a primary or secondary buffer (see DSBUFFERDESC).
    virtual HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** buffer, IUnknown* outer) = 0;
    // DSSCL_NORMAL to DSSCL_WRITEPRIMARY; the window plays no part here.
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD level) = 0;
};

using LPDIRECTSOUND8 = IDirectSound8*;
using LPDIRECTSOUNDBUFFER = IDirectSoundBuffer*;
using LPDIRECTSOUND3DLISTENER = IDirectSound3DListener*;
using LPDIRECTSOUND3DBUFFER = IDirectSound3DBuffer*;

// Opens the default audio device through SDL (device must be null: there is only the default).
// DSERR_NODRIVER when SDL's audio cannot start or no device opens.
HRESULT DirectSoundCreate8(LPCGUID device, IDirectSound8** directSound, IUnknown* outer);
