/*
 * Builds the polygon tessellator behind shared_tessellator, with heap callbacks for its memory and
 * a deleter that hands it back to the library.
 */
#include "runtime/shared_globals.h"

#include <tesselator.h>

#include <cstdlib>

namespace ostrel {

namespace {
void* heap_alloc(void*, unsigned int size) { return std::malloc(size); }
void heap_free(void*, void* ptr) { std::free(ptr); }
}  // namespace

std::shared_ptr<TESStesselator> create_shared_tessellator() {
    TESSalloc alloc{};
    alloc.memalloc = heap_alloc;
    alloc.memrealloc = nullptr;
    alloc.memfree = heap_free;
    alloc.userData = nullptr;
    // Bucket sizes of 0 keep the library's defaults.
    alloc.extraVertices = 256;
    // A shared_ptr given its own deleter calls it even for a null pointer, so a failed tessNewTess
    // needs the test inside.
    return std::shared_ptr<TESStesselator>(tessNewTess(&alloc), [](TESStesselator* t) {
        if (t != nullptr) tessDeleteTess(t);
    });
}

}  // namespace ostrel
