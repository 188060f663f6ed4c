/* For the memory figures' self-check only: preloaded into a process (LD_PRELOAD), it
   makes the library's session hold QP_HOLD_PER_PAGE_KB kilobytes (touched, so
   resident) for every page image it finds (a GetFileAttributesW of a .png path that
   exists, which the raster pipe makes once for each image it uses), all of it let go of
   when the session closes (QP_ClosePrint), as a session that kept something of every
   page it showed or printed would. A per-page memory figure that cannot tell this from
   the real library measures something else. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <pthread.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

typedef uint32_t (*AttributesFunction)(const uint16_t*);
typedef void (*CloseFunction)(void*);

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static void** held;
static size_t heldCount, heldCapacity;

static size_t BytesPerPage(void) {
  const char* text = getenv("QP_HOLD_PER_PAGE_KB");
  return text ? (size_t)strtoul(text, NULL, 10) * 1024 : 0;
}

static int IsPng(const uint16_t* path) {
  size_t length = 0;
  while (path[length]) ++length;
  static const char suffix[] = ".png";
  if (length < 4) return 0;
  for (size_t i = 0; i < 4; ++i)
    if (path[length - 4 + i] != (uint16_t)suffix[i]) return 0;
  return 1;
}

uint32_t GetFileAttributesW(const uint16_t* path) {
  static AttributesFunction real;
  if (!real) real = (AttributesFunction)dlsym(RTLD_NEXT, "GetFileAttributesW");
  const uint32_t attributes = real(path);
  const size_t bytes = BytesPerPage();
  if (attributes == UINT32_MAX || !path || !bytes || !IsPng(path)) return attributes;
  void* block = malloc(bytes);
  if (!block) return attributes;
  memset(block, 0x5A, bytes);
  pthread_mutex_lock(&lock);
  if (heldCount == heldCapacity) {
    const size_t capacity = heldCapacity ? heldCapacity * 2 : 256;
    void** grown = realloc(held, capacity * sizeof *held);
    if (grown) {
      held = grown;
      heldCapacity = capacity;
    }
  }
  if (heldCount < heldCapacity)
    held[heldCount++] = block;
  else
    free(block);
  pthread_mutex_unlock(&lock);
  return attributes;
}

void QP_ClosePrint(void* session) {
  static CloseFunction real;
  if (!real) real = (CloseFunction)dlsym(RTLD_NEXT, "QP_ClosePrint");
  real(session);
  pthread_mutex_lock(&lock);
  for (size_t i = 0; i < heldCount; ++i) free(held[i]);
  heldCount = 0;
  pthread_mutex_unlock(&lock);
}
