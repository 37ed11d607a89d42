// In the sanitizer build, the leak checker of every sketch program (the instrument among them)
// knows the leaks inside system libraries and dependencies that a program cannot free, so that a
// plain run reports only the program's own.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OSTREL_SANITIZED_BUILD 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define OSTREL_SANITIZED_BUILD 1
#endif

#ifdef OSTREL_SANITIZED_BUILD
// The list of suppressions used would end every run's output.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

extern "C" const char* __lsan_default_suppressions() {
    return
        // PortMidi's start-up keeps the path of the preference file it looks for, once per direction.
        "leak:find_default_device\n"
        // The window system's and GL driver's own allocations, kept until the process ends.
        "leak:libX11\n"
        "leak:libGLX_mesa\n"
        "leak:libGLX\n"
        "leak:libEGL_mesa\n"
        "leak:swrast_dri\n"
        "leak:libdbus\n"
        "leak:libfontconfig\n";
}
#endif
