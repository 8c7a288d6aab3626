# cmake -DLIBRARY=<libTovrenPkg.so> -DEXPECTED=<libTovrenRtl.so.N.N> -P CheckNeeded.cmake
#
# Fails unless the package binds to exactly one library of ours, the shared
# run-time library (system libraries aside): readelf -d lists what it NEEDs.
find_program(READELF readelf REQUIRED)
execute_process(COMMAND ${READELF} -d ${LIBRARY} OUTPUT_VARIABLE _dynamic RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "readelf failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]*\\]" _lines "${_dynamic}")
set(_ours)
foreach(_line IN LISTS _lines)
  string(REGEX REPLACE ".*\\[([^]]*)\\]" "\\1" _name "${_line}")
  if(_name MATCHES "^libTovren")
    list(APPEND _ours ${_name})
  endif()
endforeach()
if(NOT _ours STREQUAL EXPECTED)
  message(FATAL_ERROR "${LIBRARY} needs '${_ours}' of ours, expected '${EXPECTED}' alone")
endif()
