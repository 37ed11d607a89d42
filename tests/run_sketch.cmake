# Runs one sketch program and compares what it prints (standard output, then standard error)
# with its expected text. Log timestamps differ from run to run, so they are replaced by "T".
set(args)
if(EXISTS "${ARGS_FILE}")
  file(STRINGS "${ARGS_FILE}" args)
endif()
execute_process(COMMAND "${PROGRAM}" ${args}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
set(text "${out}${err}exit ${rc}\n")
string(REGEX REPLACE "[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]\\.[0-9][0-9][0-9]" "T" text "${text}")
file(READ "${EXPECTED}" expected)
if(NOT text STREQUAL expected)
  message(FATAL_ERROR "sketch output differs from ${EXPECTED}\n--- got ---\n${text}--- expected ---\n${expected}")
endif()
