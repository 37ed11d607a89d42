# The dependencies that ostrel's headers and library need, as imported targets. Shared by the
# framework's own build (through Deps.cmake) and by the installed package (ostrelConfig.cmake),
# so that a sketch outside the tree links exactly what the tree links. Needs OSTREL_DEPS_PREFIX:
# the prefix made by tools/deps/fetch-deps.sh. System packages come through find_package and
# pkg-config.
if(NOT EXISTS "${OSTREL_DEPS_PREFIX}/lib/cmake/SDL3/SDL3Config.cmake")
  message(FATAL_ERROR "ostrel: no SDL3 in '${OSTREL_DEPS_PREFIX}'; run tools/deps/fetch-deps.sh or set OSTREL_DEPS_PREFIX")
endif()
set(_ostrel_saved_prefix_path "${CMAKE_PREFIX_PATH}")
list(PREPEND CMAKE_PREFIX_PATH "${OSTREL_DEPS_PREFIX}")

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

# A second find_package(ostrel) in the same folder finds these already made.
if(NOT TARGET deps::portmidi)
  # PortMidi 217 and oscpack ship neither pkg-config nor CMake files.
  find_path(PORTMIDI_INCLUDE_DIR portmidi.h REQUIRED)
  find_library(PORTMIDI_LIBRARY portmidi REQUIRED)
  add_library(deps::portmidi INTERFACE IMPORTED)
  target_include_directories(deps::portmidi INTERFACE "${PORTMIDI_INCLUDE_DIR}")
  target_link_libraries(deps::portmidi INTERFACE "${PORTMIDI_LIBRARY}")

  find_path(OSCPACK_INCLUDE_DIR oscpack/osc/OscReceivedElements.h REQUIRED)
  find_library(OSCPACK_LIBRARY oscpack REQUIRED)
  add_library(deps::oscpack INTERFACE IMPORTED)
  target_include_directories(deps::oscpack INTERFACE "${OSCPACK_INCLUDE_DIR}")
  target_link_libraries(deps::oscpack INTERFACE "${OSCPACK_LIBRARY}" Threads::Threads)

  # Header-only, from the prefix. Exactly one source file of the framework defines the
  # *_IMPLEMENTATION macro.
  add_library(deps::miniaudio INTERFACE IMPORTED)   # <miniaudio.h>, also dr_wav/dr_mp3 as ma_dr_wav_*/ma_dr_mp3_*
  target_include_directories(deps::miniaudio INTERFACE "${OSTREL_DEPS_PREFIX}/include")
  target_link_libraries(deps::miniaudio INTERFACE Threads::Threads m ${CMAKE_DL_LIBS})
  add_library(deps::stb INTERFACE IMPORTED)         # <stb/stb_image.h>, <stb/stb_image_write.h>, <stb/stb_image_resize2.h>
  target_include_directories(deps::stb INTERFACE "${OSTREL_DEPS_PREFIX}/include")
  add_library(deps::nanosvg INTERFACE IMPORTED)     # <nanosvg/nanosvg.h>, <nanosvg/nanosvgrast.h>
  target_include_directories(deps::nanosvg INTERFACE "${OSTREL_DEPS_PREFIX}/include")
  add_library(deps::earcut INTERFACE IMPORTED)      # <mapbox/earcut.hpp>
  target_include_directories(deps::earcut INTERFACE "${OSTREL_DEPS_PREFIX}/include")
endif()

set(CMAKE_PREFIX_PATH "${_ostrel_saved_prefix_path}")
unset(_ostrel_saved_prefix_path)
