// Ticks, sleeping, thread ids and critical sections.
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/win32/win32.h"

static_assert(sizeof(pthread_mutex_t) <= sizeof(CRITICAL_SECTION::opaque), "the mutex must fit the section");
static_assert(alignof(pthread_mutex_t) <= alignof(CRITICAL_SECTION), "the section must align the mutex");

namespace {
pthread_mutex_t* MutexOf(LPCRITICAL_SECTION section) { return reinterpret_cast<pthread_mutex_t*>(section->opaque); }
}  // namespace

extern "C" {

ULONGLONG WINAPI GetTickCount64() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return ULONGLONG(now.tv_sec) * 1000u + ULONGLONG(now.tv_nsec) / 1000000u;
}

void WINAPI Sleep(DWORD milliseconds) {
  if (milliseconds == 0) {
    sched_yield();  // gives up the rest of the time slice, as Sleep(0) does
    return;
  }
  if (milliseconds == INFINITE) {
    for (;;) pause();
  }
  struct timespec left{time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

// The kernel's thread id: non-zero and unique among the threads alive.
DWORD WINAPI GetCurrentThreadId() {
  thread_local DWORD id = DWORD(::syscall(SYS_gettid));
  return id;
}

// Recursive, as Windows critical sections are.
void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION section) {
  if (!section) return;
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(MutexOf(section), &attributes);
  pthread_mutexattr_destroy(&attributes);
}

void WINAPI EnterCriticalSection(LPCRITICAL_SECTION section) {
  if (section) pthread_mutex_lock(MutexOf(section));
}
void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION section) {
  if (section) pthread_mutex_unlock(MutexOf(section));
}
void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION section) {
  if (section) pthread_mutex_destroy(MutexOf(section));
}

}  // extern "C"
