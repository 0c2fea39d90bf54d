# Runs kvhost against a fresh registry: "register LIBRARY", "list", "run SCRIPT", then
# "run -e" of STOP_SCRIPT from standard input (which must stop at its failing line with exit
# status 1), "unregister LIBRARY" and "list". The whole transcript, with the library's path
# written as <LIBRARY>, must equal EXPECTED.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(ENV{KV_REGISTRY_DIR} ${WORK_DIR})

function(run_host out)
  execute_process(COMMAND ${KVHOST} ${ARGN} OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status
                  WORKING_DIRECTORY ${WORK_DIR}
                  TIMEOUT 30)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "kvhost ${ARGN} exited with ${status}:\n${output}${errors}")
  endif()
  string(REPLACE "${LIBRARY}" "<LIBRARY>" output "${output}")
  set(${out} "${output}" PARENT_SCOPE)
endfunction()

run_host(registered register ${LIBRARY})
run_host(listed list)
run_host(transcript run ${SCRIPT})
execute_process(COMMAND ${KVHOST} run -e INPUT_FILE ${STOP_SCRIPT} OUTPUT_VARIABLE stopped RESULT_VARIABLE status
                TIMEOUT 30)
if(NOT status EQUAL 1)
  message(FATAL_ERROR "kvhost run -e exited with ${status}, not 1:\n${stopped}")
endif()
run_host(unregistered unregister ${LIBRARY})
run_host(listedAfter list)

file(READ ${EXPECTED} expected)
set(actual "${registered}${listed}${transcript}${stopped}${unregistered}${listedAfter}")
if(NOT actual STREQUAL expected)
  file(WRITE ${WORK_DIR}/actual.txt "${actual}")
  message(FATAL_ERROR "the transcript differs from ${EXPECTED}; see ${WORK_DIR}/actual.txt:\n${actual}")
endif()
