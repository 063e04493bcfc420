#include "platform/win32/Kernel.h"
#include "platform/win32/KernelTestHooks.h"

#include "base/HostPath.h"
#include "base/Text.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const LONGLONG* g_pFakeCounter = nullptr;
LONGLONG g_FakeFrequency = 0;
bool g_bFailCounter = false;
const DWORD* g_pFakeTicks = nullptr;
void (*g_pfSleepHook)(DWORD) = nullptr;
bool g_bMoveByLink = false;

// The program's module and the platform libraries LoadLibraryW knows, as fixed pseudo handles.
HMODULE const kProgramModule = reinterpret_cast<HMODULE>(uintptr_t(0x00400000));
HMODULE const kUser32Module = reinterpret_cast<HMODULE>(uintptr_t(0x77D40000));

thread_local DWORD g_dwLastError = 0;

// The Win32 code closest to a failed call's errno.
DWORD ErrorFromErrno(int error)
{
    switch (error)
    {
    case 0:
        return ERROR_SUCCESS;
    case EEXIST:
    case ENOTEMPTY:
        return ERROR_ALREADY_EXISTS;
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return ERROR_DISK_FULL;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    default:
        return ERROR_GEN_FAILURE;
    }
}

BOOL FailWithErrno(int error)
{
    g_dwLastError = ErrorFromErrno(error);
    return FALSE;
}

LONGLONG MonotonicNanoseconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<LONGLONG>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}
} // namespace

BOOL QueryPerformanceCounter(LARGE_INTEGER* count)
{
    if (!count || g_bFailCounter)
        return FALSE;
    count->QuadPart = g_pFakeCounter ? *g_pFakeCounter : MonotonicNanoseconds();
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    if (!frequency || g_bFailCounter)
        return FALSE;
    frequency->QuadPart = g_pFakeCounter ? g_FakeFrequency : 1000000000LL;
    return TRUE;
}

DWORD GetTickCount()
{
    if (g_pFakeTicks)
        return *g_pFakeTicks;
    return static_cast<DWORD>(MonotonicNanoseconds() / 1000000LL);
}

void Sleep(DWORD milliseconds)
{
    if (g_pfSleepHook)
    {
        g_pfSleepHook(milliseconds);
        return;
    }
    timespec ts{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR)
    {
    }
}

HMODULE LoadLibraryW(LPCWSTR name)
{
    if (name && WStrCompareNoCase(name, u"user32.dll") == 0)
        return kUser32Module;
    return nullptr;
}

FARPROC GetProcAddress(HMODULE, LPCSTR)
{
    return nullptr;
}

BOOL FreeLibrary(HMODULE module)
{
    return module == kUser32Module ? TRUE : FALSE;
}

HMODULE GetModuleHandleW(LPCWSTR name)
{
    return name ? nullptr : kProgramModule;
}

DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size)
{
    if (!name || !name[0])
        return 0;
    std::u16string value;
    if (WStrCompareNoCase(name, u"APPDATA") == 0)
        value = AppDataFolderW();
    else if (const char* host = getenv(Utf16ToUtf8(name).c_str()))
        value = Utf8ToUtf16(host);
    if (value.empty())
        return 0;
    if (!buffer || size <= value.size())
        return static_cast<DWORD>(value.size() + 1);
    WStrCopy(buffer, size, value.c_str());
    return static_cast<DWORD>(value.size());
}

DWORD GetLastError()
{
    return g_dwLastError;
}

void SetLastError(DWORD error)
{
    g_dwLastError = error;
}

BOOL CreateDirectoryW(LPCWSTR path, void*)
{
    if (!path || !path[0])
    {
        g_dwLastError = ERROR_PATH_NOT_FOUND;
        return FALSE;
    }
    if (mkdir(HostPathFromEngine(path).c_str(), 0777) != 0)
    {
        const int error = errno;
        // A missing parent folder is a missing path, as Windows says it.
        return FailWithErrno(error == ENOENT ? ENOTDIR : error);
    }
    g_dwLastError = ERROR_SUCCESS;
    return TRUE;
}

BOOL MoveFileW(LPCWSTR existingPath, LPCWSTR newPath)
{
    if (!existingPath || !existingPath[0] || !newPath || !newPath[0])
    {
        g_dwLastError = ERROR_PATH_NOT_FOUND;
        return FALSE;
    }
    const std::string from = HostPathFromEngine(existingPath);
    const std::string to = HostPathFromEngine(newPath);
    if (!g_bMoveByLink && renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    {
        g_dwLastError = ERROR_SUCCESS;
        return TRUE;
    }
    if (g_bMoveByLink)
        errno = EINVAL;
    // File systems that cannot rename without replacing: a second name, which never replaces either, then
    // the old name goes.
    if (errno != EINVAL && errno != ENOSYS)
        return FailWithErrno(errno);
    if (link(from.c_str(), to.c_str()) != 0)
        return FailWithErrno(errno);
    if (unlink(from.c_str()) != 0)
    {
        const int error = errno;
        unlink(to.c_str());
        return FailWithErrno(error);
    }
    g_dwLastError = ERROR_SUCCESS;
    return TRUE;
}

void kernel_test::SetPerformanceCounter(const LONGLONG* counter, LONGLONG frequency, bool failCounter)
{
    g_pFakeCounter = counter;
    g_FakeFrequency = frequency;
    g_bFailCounter = failCounter;
}

void kernel_test::SetTickCount(const DWORD* ticks)
{
    g_pFakeTicks = ticks;
}

void kernel_test::SetSleepHook(void (*hook)(DWORD))
{
    g_pfSleepHook = hook;
}

void kernel_test::SetMoveByLink(bool byLink)
{
    g_bMoveByLink = byLink;
}
