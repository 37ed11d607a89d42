# Every dependency, found in one place; include() after project(... LANGUAGES C CXX).
# System (bookworm) packages via find_package/pkg-config; trixie source
# packages from the prefix made by tools/deps/fetch-deps.sh.
set(DEPS_PREFIX "$ENV{HOME}/.cache/tarnwick-deps/prefix" CACHE PATH
    "Prefix made by tools/deps/fetch-deps.sh")
list(PREPEND CMAKE_PREFIX_PATH "${DEPS_PREFIX}")
set(OSTREL_DEPS_PREFIX "${DEPS_PREFIX}")
include(${CMAKE_CURRENT_LIST_DIR}/ostrelDependencies.cmake)

include(CheckSymbolExists)
set(CMAKE_REQUIRED_LIBRARIES "${PORTMIDI_LIBRARY}")
check_symbol_exists(Pm_CreateVirtualOutput "portmidi.h" HAVE_PM_CREATE_VIRTUAL_OUTPUT)
unset(CMAKE_REQUIRED_LIBRARIES)
if(HAVE_PM_CREATE_VIRTUAL_OUTPUT)
  target_compile_definitions(deps::portmidi INTERFACE HAVE_PM_CREATE_VIRTUAL_OUTPUT=1)
endif()

# Compiled here from the vendored copies (built with the project's flags;
# warnings silenced because they are third-party). Their headers serve only the framework's own
# sources, so the installed package carries the libraries without them.
file(GLOB _c2 "${DEPS_PREFIX}/src/clipper2/src/*.cpp")
add_library(deps_clipper2 STATIC ${_c2})           # <clipper2/clipper.h>
target_include_directories(deps_clipper2 SYSTEM PUBLIC "$<BUILD_INTERFACE:${DEPS_PREFIX}/src/clipper2/include>")
target_compile_features(deps_clipper2 PUBLIC cxx_std_17)
target_compile_options(deps_clipper2 PRIVATE -w)
add_library(deps::clipper2 ALIAS deps_clipper2)

file(GLOB _t2 "${DEPS_PREFIX}/src/libtess2/Source/*.c")
add_library(deps_tess2 STATIC ${_t2})              # <tesselator.h>
target_include_directories(deps_tess2 SYSTEM PUBLIC "$<BUILD_INTERFACE:${DEPS_PREFIX}/src/libtess2/Include>")
target_include_directories(deps_tess2 PRIVATE "${DEPS_PREFIX}/src/libtess2/Source")
target_compile_options(deps_tess2 PRIVATE -w)
target_link_libraries(deps_tess2 PUBLIC m)
add_library(deps::tess2 ALIAS deps_tess2)

add_library(deps_polypartition STATIC "${DEPS_PREFIX}/src/polypartition/polypartition.cpp")  # <polypartition.h>
target_include_directories(deps_polypartition SYSTEM PUBLIC "$<BUILD_INTERFACE:${DEPS_PREFIX}/src/polypartition>")
target_compile_options(deps_polypartition PRIVATE -w)
add_library(deps::polypartition ALIAS deps_polypartition)

# One target that carries every dependency, so that a missing one fails the build at once.
add_library(ostrel_deps INTERFACE)
target_link_libraries(ostrel_deps INTERFACE
  SDL3::SDL3-static Freetype::Freetype PkgConfig::HARFBUZZ PkgConfig::POLYCLIPPING
  pugixml::pugixml tinyobjloader::tinyobjloader deps::portmidi deps::oscpack deps::miniaudio
  deps::stb deps::nanosvg deps::earcut deps::clipper2 deps::tess2 deps::polypartition
  OpenGL::GLU Threads::Threads asound)
