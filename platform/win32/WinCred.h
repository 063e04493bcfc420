// The credential store: generic credentials, each a secret blob under a target name, private to the user.
// It is kept by the desktop's Secret Service (libsecret). A store that cannot answer at once (no session
// bus, no service, a locked collection that would have to ask the user) answers as an empty one: reads find
// nothing and writes fail, without waiting.
#pragma once

#include "platform/win32/WinTypes.h"

constexpr DWORD CRED_TYPE_GENERIC = 1;
constexpr DWORD CRED_PERSIST_LOCAL_MACHINE = 2;
constexpr DWORD CRED_MAX_CREDENTIAL_BLOB_SIZE = 5 * 512;

struct FILETIME
{
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

struct CREDENTIALW
{
    DWORD Flags;
    DWORD Type;
    LPWSTR TargetName;
    LPWSTR Comment;
    FILETIME LastWritten;
    DWORD CredentialBlobSize;
    BYTE* CredentialBlob;
    DWORD Persist;
    DWORD AttributeCount;
    void* Attributes;
    LPWSTR TargetAlias;
    LPWSTR UserName;
};
using PCREDENTIALW = CREDENTIALW*;

// Creates or replaces the generic credential of credential->TargetName. FALSE with ERROR_INVALID_PARAMETER
// for another type or a blob above the maximum, ERROR_NO_SUCH_LOGON_SESSION when no store answers.
BOOL CredWriteW(const CREDENTIALW* credential, DWORD flags);
// The generic credential of targetName, allocated for the caller (free it with CredFree). FALSE with
// ERROR_NOT_FOUND when there is none, ERROR_NO_SUCH_LOGON_SESSION when no store answers.
BOOL CredReadW(LPCWSTR targetName, DWORD type, DWORD flags, PCREDENTIALW* credential);
// Removes it; FALSE with ERROR_NOT_FOUND when there was none, ERROR_NO_SUCH_LOGON_SESSION when no store
// answers.
BOOL CredDeleteW(LPCWSTR targetName, DWORD type, DWORD flags);
// Frees what CredReadW returned, its secret wiped first.
void CredFree(void* buffer);
