# ostrel_add_sketch(<name> <source>... [DATA <folder>] [LINK <target>...])
#
# A sketch program: its sources, the framework's process entry with the weak empty defaults of
# the sketch callbacks (a callback the sketch defines replaces its default), and the framework
# with its dependencies; all of that is the target ostrel::sketch. The same function serves
# sketches inside the framework's tree and outside it (after find_package(ostrel)).
#
# DATA names a folder that is copied next to the program, as data/: the loaders (loadImage,
# loadFont, loadShape, loadTable, ...) look for files there. Every file in it is a dependency of
# the copy, so a build after a file was added or changed copies again. Without DATA, the folder
# `data` beside the calling CMakeLists.txt is copied when there is one.
# LINK adds further libraries, for example a library of the sketch's own code.
function(ostrel_add_sketch name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DATA" "LINK")
  if(NOT arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "ostrel_add_sketch(${name}): no source files given")
  endif()
  add_executable(${name} ${arg_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ostrel::sketch ${arg_LINK})
  set(data "${arg_DATA}")
  if(NOT data AND IS_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/data")
    set(data "${CMAKE_CURRENT_SOURCE_DIR}/data")
  endif()
  if(data)
    get_filename_component(data "${data}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    if(NOT IS_DIRECTORY "${data}")
      message(FATAL_ERROR "ostrel_add_sketch(${name}): no data folder '${data}'")
    endif()
    # CONFIGURE_DEPENDS: a file added later makes the next build look again.
    file(GLOB_RECURSE data_files CONFIGURE_DEPENDS "${data}/*")
    set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${name}_data.stamp")
    add_custom_command(OUTPUT "${stamp}"
      COMMAND ${CMAKE_COMMAND} -E copy_directory "${data}" "$<TARGET_FILE_DIR:${name}>/data"
      COMMAND ${CMAKE_COMMAND} -E touch "${stamp}"
      DEPENDS ${data_files}
      COMMENT "Copying the data folder of ${name}"
      VERBATIM)
    add_custom_target(${name}_data ALL DEPENDS "${stamp}")
    add_dependencies(${name} ${name}_data)
  endif()
endfunction()
