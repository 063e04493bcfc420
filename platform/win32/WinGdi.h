// The graphics-device calls the engine makes outside its renderers: stock objects, the display mode record
// and the display gamma ramp.
#pragma once

#include "platform/win32/WinTypes.h"

// GetStockObject.
constexpr int BLACK_BRUSH = 4;
HGDIOBJ GetStockObject(int object);

// The display-mode record, in the 212-byte layout (without the panning fields).
struct DEVMODEW
{
    WCHAR dmDeviceName[32];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    WORD dmSize;
    WORD dmDriverExtra;
    DWORD dmFields;
    POINTL dmPosition;
    DWORD dmDisplayOrientation;
    DWORD dmDisplayFixedOutput;
    SHORT dmColor;
    SHORT dmDuplex;
    SHORT dmYResolution;
    SHORT dmTTOption;
    SHORT dmCollate;
    WCHAR dmFormName[32];
    WORD dmLogPixels;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    DWORD dmDisplayFlags;
    DWORD dmDisplayFrequency;
    DWORD dmICMMethod;
    DWORD dmICMIntent;
    DWORD dmMediaType;
    DWORD dmDitherType;
    DWORD dmReserved1;
    DWORD dmReserved2;
};
static_assert(sizeof(DEVMODEW) == 212, "DEVMODEW keeps its 212-byte layout");

// dmFields: which of the record's fields are given.
constexpr DWORD DM_BITSPERPEL = 0x00040000;
constexpr DWORD DM_PELSWIDTH = 0x00080000;
constexpr DWORD DM_PELSHEIGHT = 0x00100000;

// The display gamma ramp: three arrays of 256 16-bit entries (red, green, blue). They act on the visible
// window of the device context (for the screen's context, the active window of this process, else its
// first visible one). FALSE when the display refuses gamma ramps or there is no such window.
BOOL GetDeviceGammaRamp(HDC dc, LPVOID ramp);
BOOL SetDeviceGammaRamp(HDC dc, LPVOID ramp);
