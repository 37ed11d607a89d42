# Runs the program with options that end it early and checks its exit code, and, where given,
# that its output matches EXPECT_OUTPUT and does not match REJECT_OUTPUT. In the sanitizer build
# any sanitizer report (a leak, an address error, undefined behaviour) fails the test.
separate_arguments(args UNIX_COMMAND "${ARGS}")
execute_process(COMMAND "${PROGRAM}" ${args} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc STREQUAL "${EXPECT_EXIT}")
  message(FATAL_ERROR "exit ${rc}, expected ${EXPECT_EXIT}\n${out}${err}")
endif()
if(DEFINED EXPECT_OUTPUT AND NOT "${out}${err}" MATCHES "${EXPECT_OUTPUT}")
  message(FATAL_ERROR "output does not match '${EXPECT_OUTPUT}'\n${out}${err}")
endif()
if(DEFINED REJECT_OUTPUT AND "${out}${err}" MATCHES "${REJECT_OUTPUT}")
  message(FATAL_ERROR "output matches '${REJECT_OUTPUT}'\n${out}${err}")
endif()
if("${out}${err}" MATCHES "Sanitizer|runtime error:")
  message(FATAL_ERROR "sanitizer report:\n${out}${err}")
endif()
