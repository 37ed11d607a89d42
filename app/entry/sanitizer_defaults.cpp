// In the sanitizer build, the leak checker knows the leaks inside dependencies that the program
// cannot free, so that a run of the program reports only the program's own.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARNWICK_SANITIZED_BUILD 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TARNWICK_SANITIZED_BUILD 1
#endif

#ifdef TARNWICK_SANITIZED_BUILD
extern "C" const char* __lsan_default_suppressions() {
    // PortMidi's start-up keeps the path of the preference file it looks for, once per direction.
    return "leak:find_default_device\n";
}
#endif
