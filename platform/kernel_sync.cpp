// Critical sections and Sleep.
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/windows.h"

namespace Windows {

namespace {
// The void* in the struct keeps <mutex> out of the public header; this cast is its counterpart.
std::recursive_mutex* LockOf(CRITICAL_SECTION* ASection) {
    return static_cast<std::recursive_mutex*>(ASection->Lock);
}
}  // namespace

void InitializeCriticalSection(CRITICAL_SECTION* ASection) {
    if (ASection) ASection->Lock = new std::recursive_mutex;
}

void DeleteCriticalSection(CRITICAL_SECTION* ASection) {
    if (!ASection) return;
    // No thread may still hold the lock here. Clearing the pointer afterwards makes a second
    // delete a no-op.
    delete LockOf(ASection);
    ASection->Lock = nullptr;
}

void EnterCriticalSection(CRITICAL_SECTION* ASection) { LockOf(ASection)->lock(); }

// Only the thread that holds the lock may call this.
void LeaveCriticalSection(CRITICAL_SECTION* ASection) { LockOf(ASection)->unlock(); }

// Also succeeds when the calling thread already holds the lock; each TRUE needs its own
// LeaveCriticalSection.
BOOL TryEnterCriticalSection(CRITICAL_SECTION* ASection) { return LockOf(ASection)->try_lock() ? TRUE : FALSE; }

void Sleep(DWORD AMilliseconds) {
    if (AMilliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    // sleep_for goes on sleeping after a signal (a suspension) interrupts it.
    std::this_thread::sleep_for(std::chrono::milliseconds(AMilliseconds));
}

}  // namespace Windows
