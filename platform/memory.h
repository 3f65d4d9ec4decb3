// The number of bytes still free for allocation, as the operating system
// reports it.
#pragma once

#include <cstdint>

namespace platform {

// Available memory in bytes (MemAvailable of /proc/meminfo, else the free
// physical pages); 0 when it cannot be measured.
std::uint64_t free_memory();

}  // namespace platform
