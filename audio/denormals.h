#pragma once
// Decaying feedback (reverb tails, filters) slows to a crawl on denormal floats. The audio
// thread and the offline render switch them off (flush to zero, denormals as zero) while they
// render.

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace ostrel {

class DenormalsOff {
  public:
    DenormalsOff() {
#if defined(__SSE__) || defined(__x86_64__)
        saved = _mm_getcsr();
        _mm_setcsr(saved | 0x8040u);  // FTZ (bit 15) and DAZ (bit 6)
#elif defined(__aarch64__)
        __asm__ volatile("mrs %0, fpcr" : "=r"(saved));
        __asm__ volatile("msr fpcr, %0" : : "r"(saved | (1ull << 24)));
#endif
    }
    ~DenormalsOff() {
#if defined(__SSE__) || defined(__x86_64__)
        _mm_setcsr(saved);
#elif defined(__aarch64__)
        __asm__ volatile("msr fpcr, %0" : : "r"(saved));
#endif
    }
    DenormalsOff(const DenormalsOff&) = delete;
    DenormalsOff& operator=(const DenormalsOff&) = delete;

  private:
#if defined(__aarch64__)
    unsigned long long saved = 0;
#else
    unsigned int saved = 0;
#endif
};

}  // namespace ostrel
