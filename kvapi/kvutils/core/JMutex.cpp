// JMutex.cpp - the critical section wrapper.
#include "kvapi/kvutils/core/JMutex.h"

// Forwards each call to one Win32 critical section that lives as long as the object; JAutoLock
// pairs one lock with one unlock.
JMutex::JMutex() { InitializeCriticalSection(&section); }

JMutex::~JMutex() { DeleteCriticalSection(&section); }

void JMutex::lock() { EnterCriticalSection(&section); }

void JMutex::unlock() { LeaveCriticalSection(&section); }

bool JMutex::tryLock() { return TryEnterCriticalSection(&section) != FALSE; }

JAutoLock::JAutoLock(JMutex& mutex) : mutex(&mutex) { mutex.lock(); }

JAutoLock::~JAutoLock() { mutex->unlock(); }
