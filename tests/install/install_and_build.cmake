# Installs the framework from BUILD_DIR into a fresh prefix under WORK_DIR, configures and builds
# the sketch in SKETCH_DIR against it with find_package(ostrel), runs it (it quits by itself
# after saving a frame) and checks the colours it read back from that frame. The example in
# EXAMPLE_DIR is built against the same prefix, through ostrel_add_sketch.
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc})\n${out}\n${err}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
run("install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix)
set(options -DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
            -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER})
if(COMPILER_LAUNCHER)
  list(APPEND options -DCMAKE_CXX_COMPILER_LAUNCHER=${COMPILER_LAUNCHER})
endif()
run("configure" ${CMAKE_COMMAND} -S ${SKETCH_DIR} -B ${WORK_DIR}/build ${options})
run("build" ${CMAKE_COMMAND} --build ${WORK_DIR}/build -j 2)
run("configure the example" ${CMAKE_COMMAND} -S ${EXAMPLE_DIR} -B ${WORK_DIR}/example ${options})
run("build the example" ${CMAKE_COMMAND} --build ${WORK_DIR}/example -j 2)
if(NOT EXISTS ${WORK_DIR}/example/data/checker.png)
  message(FATAL_ERROR "ostrel_add_sketch did not copy the example's data folder next to it")
endif()

# In a sanitizer build the GL driver's own allocations would count as leaks: the in-tree sketches
# keep the driver loaded to name them, this one is left plain.
execute_process(COMMAND ${CMAKE_COMMAND} -E env OUTSIDE_FRAME=${WORK_DIR}/frame.png
                        "ASAN_OPTIONS=$ENV{ASAN_OPTIONS}:detect_leaks=0" ${WORK_DIR}/build/outside_sketch
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
foreach(expected "pixel 5 5: ffffff" "pixel 30 30: 000000" "pixel 90 40: 00ff00")
  string(FIND "${out}" "${expected}" at)
  if(at EQUAL -1 OR NOT rc EQUAL 0)
    message(FATAL_ERROR "the outside sketch's frame lacks '${expected}' (exit ${rc})\n${out}\n${err}")
  endif()
endforeach()
message(STATUS "outside sketch: ${out}")
