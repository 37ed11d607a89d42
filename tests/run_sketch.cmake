# Runs one sketch program and compares what it prints (standard output, then standard error)
# with its expected text. Log timestamps differ from run to run, so they are replaced by "T".
set(args)
if(EXISTS "${ARGS_FILE}")
  file(STRINGS "${ARGS_FILE}" args)
endif()
# A sketch that starts the instrument reads and writes the performer's resource folder under
# the home folder; each run gets an empty home of its own, so that neither what the machine's
# user keeps there nor another test's run can change what the sketch prints.
string(RANDOM LENGTH 16 run_id)
set(home "${PROGRAM}.home-${run_id}")
file(MAKE_DIRECTORY "${home}")
set(ENV{HOME} "${home}")
set(ENV{XDG_CONFIG_HOME} "${home}/.config")
unset(ENV{XDG_DOCUMENTS_DIR})
execute_process(COMMAND "${PROGRAM}" ${args}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
file(REMOVE_RECURSE "${home}")
set(text "${out}${err}exit ${rc}\n")
string(REGEX REPLACE "[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]\\.[0-9][0-9][0-9]" "T" text "${text}")
file(READ "${EXPECTED}" expected)
if(NOT text STREQUAL expected)
  message(FATAL_ERROR "sketch output differs from ${EXPECTED}\n--- got ---\n${text}--- expected ---\n${expected}")
endif()
