// Single instance: a copy of the program holds an flock on a lock file named after its window class, in
// $XDG_RUNTIME_DIR (else the temporary folder), and once its window exists it listens on a Unix socket
// beside it. Another copy asks that socket to raise the window. The kernel drops the lock of a copy that
// dies, so a crashed copy never blocks a new one; its socket file is replaced by the next lock holder.
// A lock file, socket or request of another user (the temporary folder is shared) counts for nothing.
#pragma once

#include <string>

namespace win32_detail
{
enum class EInstanceLock
{
    Held,    // this process holds the class's lock (now or from before)
    Busy,    // another process holds it
    Unknown, // the lock file cannot be used; nothing is known
};

// Takes the class's lock unless this process already holds it.
EInstanceLock InstanceAcquire(const std::u16string& className);
// Starts listening on the class's socket when this process holds the lock and does not listen yet.
void InstanceListen(const std::u16string& className);
// A socket connected to the copy that listens for the class, or -1 when nothing answers.
int InstanceConnect(const std::u16string& className);
// Sends one request byte on a connected socket; false when the other copy is gone.
bool InstanceSend(int socket, char command);
// Accepts connections and reads their requests, handing each byte to OnInstanceRequest. Never blocks.
void InstancePoll();
// Stops listening, removes the socket file and releases the lock of the class.
void InstanceRelease(const std::u16string& className);
void InstanceReleaseAll();
// The lock file's path for a class (for tests and diagnostics).
std::string InstanceLockPath(const std::u16string& className);
} // namespace win32_detail
