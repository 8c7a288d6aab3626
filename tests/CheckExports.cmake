# cmake -DLIBRARY=<libTovrenRtl.so> -P CheckExports.cmake
#
# Fails when the shared run-time library exports what is not its interface:
# symbols of the window layer's, the drawing layer's, the handle tables', the
# text service's, the menu renderer's and the display backends' internals
# (namespaces declared only in internal headers).
find_program(NM nm REQUIRED)
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY} OUTPUT_VARIABLE _symbols RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]*_ZN[KL]?7Windows(4User|7Handles|3Gdi|7Backend3X11|8Headless6Detail|4Text|10MenuRender)[^\n]*" _internal "${_symbols}")
list(LENGTH _internal _count)
if(_count GREATER 0)
  list(JOIN _internal "\n" _list)
  message(FATAL_ERROR "${LIBRARY} exports ${_count} internal symbols:\n${_list}")
endif()
# The interface is there.
foreach(_name _ZN5Forms11TCustomForm4ShowEv _ZN7Classes9FindClass)
  if(NOT _symbols MATCHES "${_name}")
    message(FATAL_ERROR "${LIBRARY} does not export ${_name}")
  endif()
endforeach()
