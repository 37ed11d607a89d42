# Every dependency, found in one place; include() after project(... LANGUAGES C CXX).
# System (bookworm) packages via find_package/pkg-config; trixie source
# packages from the prefix made by tools/deps/fetch-deps.sh.
set(DEPS_PREFIX "$ENV{HOME}/.cache/tarnwick-deps/prefix" CACHE PATH
    "Prefix made by tools/deps/fetch-deps.sh")
if(NOT EXISTS "${DEPS_PREFIX}/lib/cmake/SDL3/SDL3Config.cmake")
  message(FATAL_ERROR "Run tools/deps/fetch-deps.sh first (no SDL3 in ${DEPS_PREFIX})")
endif()
list(PREPEND CMAKE_PREFIX_PATH "${DEPS_PREFIX}")

find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
set(OpenGL_GL_PREFERENCE GLVND)
find_package(OpenGL REQUIRED COMPONENTS OpenGL)        # OpenGL::GL, OpenGL::GLU
find_package(SDL3 3.2 CONFIG REQUIRED COMPONENTS SDL3-static)  # SDL3::SDL3-static
find_package(Freetype REQUIRED)                        # Freetype::Freetype
pkg_check_modules(HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz)       # PkgConfig::HARFBUZZ
pkg_check_modules(POLYCLIPPING REQUIRED IMPORTED_TARGET polyclipping) # PkgConfig::POLYCLIPPING (Clipper 1)
find_package(pugixml CONFIG REQUIRED)                  # pugixml::pugixml
find_package(tinyobjloader CONFIG REQUIRED)            # tinyobjloader::tinyobjloader

# PortMidi 217 and oscpack ship neither pkg-config nor CMake files.
find_path(PORTMIDI_INCLUDE_DIR portmidi.h REQUIRED)
find_library(PORTMIDI_LIBRARY portmidi REQUIRED)
add_library(deps::portmidi INTERFACE IMPORTED)
target_include_directories(deps::portmidi INTERFACE "${PORTMIDI_INCLUDE_DIR}")
target_link_libraries(deps::portmidi INTERFACE "${PORTMIDI_LIBRARY}")
include(CheckSymbolExists)
set(CMAKE_REQUIRED_LIBRARIES "${PORTMIDI_LIBRARY}")
check_symbol_exists(Pm_CreateVirtualOutput "portmidi.h" HAVE_PM_CREATE_VIRTUAL_OUTPUT)
unset(CMAKE_REQUIRED_LIBRARIES)
if(HAVE_PM_CREATE_VIRTUAL_OUTPUT)
  target_compile_definitions(deps::portmidi INTERFACE HAVE_PM_CREATE_VIRTUAL_OUTPUT=1)
endif()

find_path(OSCPACK_INCLUDE_DIR oscpack/osc/OscReceivedElements.h REQUIRED)
find_library(OSCPACK_LIBRARY oscpack REQUIRED)
add_library(deps::oscpack INTERFACE IMPORTED)
target_include_directories(deps::oscpack INTERFACE "${OSCPACK_INCLUDE_DIR}")
target_link_libraries(deps::oscpack INTERFACE "${OSCPACK_LIBRARY}" Threads::Threads)

# Header-only, from the prefix. Exactly one source file defines the
# *_IMPLEMENTATION macro (see the test program).
add_library(deps::miniaudio INTERFACE IMPORTED)   # <miniaudio.h>, also dr_wav/dr_mp3 as ma_dr_wav_*/ma_dr_mp3_*
target_include_directories(deps::miniaudio INTERFACE "${DEPS_PREFIX}/include")
target_link_libraries(deps::miniaudio INTERFACE Threads::Threads m ${CMAKE_DL_LIBS})
add_library(deps::stb INTERFACE IMPORTED)         # <stb/stb_image.h>, <stb/stb_image_write.h>, <stb/stb_image_resize2.h>
target_include_directories(deps::stb INTERFACE "${DEPS_PREFIX}/include")
add_library(deps::nanosvg INTERFACE IMPORTED)     # <nanosvg/nanosvg.h>, <nanosvg/nanosvgrast.h>
target_include_directories(deps::nanosvg INTERFACE "${DEPS_PREFIX}/include")
add_library(deps::earcut INTERFACE IMPORTED)      # <mapbox/earcut.hpp>
target_include_directories(deps::earcut INTERFACE "${DEPS_PREFIX}/include")

# Compiled here from the vendored copies (built with the project's flags;
# warnings silenced because they are third-party).
file(GLOB _c2 "${DEPS_PREFIX}/src/clipper2/src/*.cpp")
add_library(deps_clipper2 STATIC ${_c2})           # <clipper2/clipper.h>
target_include_directories(deps_clipper2 SYSTEM PUBLIC "${DEPS_PREFIX}/src/clipper2/include")
target_compile_features(deps_clipper2 PUBLIC cxx_std_17)
target_compile_options(deps_clipper2 PRIVATE -w)
add_library(deps::clipper2 ALIAS deps_clipper2)

file(GLOB _t2 "${DEPS_PREFIX}/src/libtess2/Source/*.c")
add_library(deps_tess2 STATIC ${_t2})              # <tesselator.h>
target_include_directories(deps_tess2 SYSTEM PUBLIC "${DEPS_PREFIX}/src/libtess2/Include")
target_include_directories(deps_tess2 PRIVATE "${DEPS_PREFIX}/src/libtess2/Source")
target_compile_options(deps_tess2 PRIVATE -w)
target_link_libraries(deps_tess2 PUBLIC m)
add_library(deps::tess2 ALIAS deps_tess2)

add_library(deps_polypartition STATIC "${DEPS_PREFIX}/src/polypartition/polypartition.cpp")  # <polypartition.h>
target_include_directories(deps_polypartition SYSTEM PUBLIC "${DEPS_PREFIX}/src/polypartition")
target_compile_options(deps_polypartition PRIVATE -w)
add_library(deps::polypartition ALIAS deps_polypartition)

# One target that carries every dependency, so that a missing one fails the build at once.
add_library(ostrel_deps INTERFACE)
target_link_libraries(ostrel_deps INTERFACE
  SDL3::SDL3-static Freetype::Freetype PkgConfig::HARFBUZZ PkgConfig::POLYCLIPPING
  pugixml::pugixml tinyobjloader::tinyobjloader deps::portmidi deps::oscpack deps::miniaudio
  deps::stb deps::nanosvg deps::earcut deps::clipper2 deps::tess2 deps::polypartition
  OpenGL::GLU Threads::Threads asound)
