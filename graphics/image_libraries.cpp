// The one translation unit that compiles the image and SVG libraries; it rarely changes, as
// it takes long to build.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define NANOSVG_IMPLEMENTATION
#define NANOSVGRAST_IMPLEMENTATION

// clang-format off
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The decoder copies zero bytes from or to a null buffer in some damaged files, which is harmless
// but counts as undefined behaviour; only that check is left out for it.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((no_sanitize("nonnull-attribute"))), apply_to = function)
#endif
#include <stb/stb_image.h>
#if defined(__clang__)
#pragma clang attribute pop
#endif
#include <stb/stb_image_write.h>

// The resizer's sRGB encoder indexes its tables through a pointer moved below their start, on
// purpose; the undefined-behaviour sanitizer would stop at the first resize.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((no_sanitize("undefined"))), apply_to = function)
#endif
#include <stb/stb_image_resize2.h>
#if defined(__clang__)
#pragma clang attribute pop
#endif

#include <nanosvg/nanosvg.h>
#include <nanosvg/nanosvgrast.h>
// clang-format on
