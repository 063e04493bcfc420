// Kernel services: the performance counter, the tick count, sleeping, run-time library lookup, the
// program's module handle, the system language, the environment, the last error, and making folders and
// moving files.
#pragma once

#include "platform/win32/WinTypes.h"

// The monotonic counter and its frequency (counts per second). Both always succeed here.
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
// Milliseconds since an arbitrary start, wrapping at 2^32.
DWORD GetTickCount();
// Suspends the thread for the given milliseconds.
void Sleep(DWORD milliseconds);

// The platform's own libraries by name ("user32.dll", without regard to case); null for any other name.
// They export nothing that is looked up at run time, so GetProcAddress finds nothing in them.
HMODULE LoadLibraryW(LPCWSTR name);
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
BOOL FreeLibrary(HMODULE module);
// The program's own module for a null name; null for any other.
HMODULE GetModuleHandleW(LPCWSTR name);

// The system's default language as a Windows language id, from the locale environment as gettext reads
// it: the first entry of the LANGUAGE list that is one of the game's twelve languages, else the locale
// (LC_ALL, then LC_MESSAGES, then LANG). "fr_CA.UTF-8" gives 0x0C0C, a language without a known country
// its primary language with the default sublanguage, an unknown locale 0x0409. Under "C" or "POSIX" (or
// no locale at all) LANGUAGE is ignored and the result is 0x0409.
LANGID GetSystemDefaultLangID();

// An environment variable. APPDATA is the per-user application-data folder (AppDataFolderW); other names
// come from the process environment. The length copied without the terminator; when the buffer is too
// small, the size it needs (terminator included) and nothing copied; 0 when the variable is not set.
DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size);

// The calling thread's last error code, as the calls below leave it.
DWORD GetLastError();
void SetLastError(DWORD error);

constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_GEN_FAILURE = 31;
constexpr DWORD ERROR_FILE_EXISTS = 80;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_DISK_FULL = 112;
constexpr DWORD ERROR_INVALID_NAME = 123;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
constexpr DWORD ERROR_NOT_FOUND = 1168;
constexpr DWORD ERROR_NO_SUCH_LOGON_SESSION = 1312;

// Makes one folder (its parent must exist) with the permissions the umask leaves. FALSE with
// ERROR_ALREADY_EXISTS when something of that name is there, ERROR_PATH_NOT_FOUND when the parent is missing.
// The security attributes are not used.
BOOL CreateDirectoryW(LPCWSTR path, void* securityAttributes);
// Moves a file to a new name, never over an existing one: FALSE with ERROR_ALREADY_EXISTS when the new name is
// taken, ERROR_FILE_NOT_FOUND when the old one is missing.
BOOL MoveFileW(LPCWSTR existingPath, LPCWSTR newPath);
