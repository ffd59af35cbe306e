// SPDX-License-Identifier: MIT
#pragma once

#include <unistd.h>

#include <fstream>

namespace gorlanth::bench {

/// Resident memory of this process in KiB.
inline long ResidentKiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace gorlanth::bench
