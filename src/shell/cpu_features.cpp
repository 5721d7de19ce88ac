/*
 * Reports MMX and SSE support from CPUID leaf 1, and neither on builds for non-x86 processors.
 */
#include "shell/settings.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>

namespace {
uint32_t FeatureBitsEdx() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // If leaf 1 is unavailable, zero makes both features read as absent.
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return 0;
    return edx;
}
} // namespace

bool CpuHasMmx() {
    return (FeatureBitsEdx() >> 23) & 1;
}
bool CpuHasSse() {
    return (FeatureBitsEdx() >> 25) & 1;
}
#else
bool CpuHasMmx() {
    return false;
}
bool CpuHasSse() {
    return false;
}
#endif
