/*
 * Asks the system how much memory can be had, from /proc/meminfo first and from sysconf when that
 * yields no figure.
 */
#include "platform/memory.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace platform {

std::uint64_t free_memory() {
  if (std::FILE* f = std::fopen("/proc/meminfo", "r")) {
    char line[256];
    unsigned long long kib = 0;
    bool found = false;
    while (std::fgets(line, sizeof line, f)) {
      if (std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1) {
        found = true;
        break;
      }
    }
    std::fclose(f);
    if (found) return static_cast<std::uint64_t>(kib) * 1024;
  }
  long pages = sysconf(_SC_AVPHYS_PAGES);
  long size = sysconf(_SC_PAGESIZE);
  // A failed sysconf returns -1, which the unsigned casts below would turn into a huge amount.
  if (pages < 0 || size < 0) return 0;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(size);
}

}  // namespace platform
