# Fails unless every library in LIBRARIES (a ;-list) exports exactly the four library functions
# and the module entry, as `nm -D --defined-only` lists its dynamic symbols.
set(expected "DllCanUnloadNow;DllGetClassObject;DllRegisterServer;DllUnregisterServer;kvModuleAttach;kvModuleDetach")
foreach(library IN LISTS LIBRARIES)
  execute_process(COMMAND ${NM} -D --defined-only --format=just-symbols ${library} OUTPUT_VARIABLE symbols
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${library}")
  endif()
  string(REGEX REPLACE "\n$" "" symbols "${symbols}")
  string(REPLACE "\n" ";" symbols "${symbols}")
  list(SORT symbols)
  if(NOT symbols STREQUAL expected)
    message(FATAL_ERROR "${library} exports ${symbols}")
  endif()
endforeach()
