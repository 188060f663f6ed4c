/* For the memory figures' self-check only: preloaded into a process (LD_PRELOAD), it
   makes the process keep every block and every mapping it lets go of, as a program
   that held on to each page would. A memory figure that cannot tell this from the
   real program measures something else. */
#include <stddef.h>

void free(void* block) { (void)block; }

int munmap(void* address, size_t length) {
  (void)address;
  (void)length;
  return 0;
}
