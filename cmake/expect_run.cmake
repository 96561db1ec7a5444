# Runs a program and checks its exit code and what it printed (ctest runs it with cmake -P):
#   -DPROGRAM=<file> -DARGS="a|b|c" -DEXPECT_CODE=2 -DEXPECT_OUTPUT=<regex> [-DWORKDIR=<dir>]
#   [-DEMULATOR="qemu|-L|/"]   (a cross build's programs run through it)
string(REPLACE "|" ";" args "${ARGS}")
string(REPLACE "|" ";" emulator "${EMULATOR}")
if(NOT WORKDIR)
  set(WORKDIR ".")
endif()
execute_process(COMMAND ${emulator} ${PROGRAM} ${args} WORKING_DIRECTORY ${WORKDIR}
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code STREQUAL EXPECT_CODE)
  message(FATAL_ERROR "exit code ${code}, expected ${EXPECT_CODE}\nstdout:\n${out}\nstderr:\n${err}")
endif()
if(NOT "${out}${err}" MATCHES "${EXPECT_OUTPUT}")
  message(FATAL_ERROR "output does not match '${EXPECT_OUTPUT}'\nstdout:\n${out}\nstderr:\n${err}")
endif()
