// Test-only control of the atomic file writer: a step of the next writers can be made to fail as the system
// would fail it, so that callers can be checked to keep the old file and report the failure.
#pragma once

namespace atomic_file_test
{
enum class EStep
{
    Create, // making the temporary file
    Write,  // appending bytes
    Sync,   // flushing them to the disk
    Rename, // putting the file in place
};

// The next time any writer reaches step, the step fails with the errno value error instead of running.
void FailNext(EStep step, int error);
// No step fails.
void Reset();
} // namespace atomic_file_test
