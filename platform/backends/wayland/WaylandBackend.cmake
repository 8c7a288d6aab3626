# The Wayland display backend's sources and what they need; the run-time
# library compiles them in (see the top-level CMakeLists.txt). Built only when
# wayland-client, wayland-cursor, xkbcommon, wayland-scanner and
# wayland-protocols are all there: sets
# TOVREN_HAVE_WAYLAND, TOVREN_WAYLAND_SOURCES and TOVREN_WAYLAND_INCLUDE_DIR
# (the protocol headers generated into the build directory).
set(TOVREN_HAVE_WAYLAND OFF)
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  # One target for the client libraries: the protocol, the cursor themes, the keyboard.
  pkg_check_modules(WaylandClient QUIET IMPORTED_TARGET wayland-client wayland-cursor xkbcommon)
  pkg_check_modules(WaylandScanner QUIET wayland-scanner)
  pkg_check_modules(WaylandProtocols QUIET wayland-protocols)
endif()
if(NOT WaylandClient_FOUND OR NOT WaylandScanner_FOUND OR NOT WaylandProtocols_FOUND)
  message(STATUS "Wayland backend: not built (needs wayland-client, wayland-cursor, xkbcommon, wayland-scanner "
                 "and wayland-protocols: install libwayland-dev, libxkbcommon-dev and wayland-protocols)")
  return()
endif()
pkg_get_variable(TOVREN_WAYLAND_SCANNER wayland-scanner wayland_scanner)
pkg_get_variable(_protocols_dir wayland-protocols pkgdatadir)
set(_xdg_shell_xml ${_protocols_dir}/stable/xdg-shell/xdg-shell.xml)
if(NOT EXISTS ${_xdg_shell_xml} OR NOT EXISTS ${TOVREN_WAYLAND_SCANNER})
  message(STATUS "Wayland backend: not built (no xdg-shell.xml under ${_protocols_dir}, "
                 "or no ${TOVREN_WAYLAND_SCANNER})")
  return()
endif()

# xdg-shell's client side, generated at build time: its marshalling tables
# (private-code: hidden symbols, so that they stay out of the shared library's
# interface) and the header with its inline request wrappers.
enable_language(C)
if(TOVREN_BUILD_FUZZ AND NOT CMAKE_C_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "TOVREN_BUILD_FUZZ compiles the Wayland protocol code with the C compiler, "
                      "which must be clang too: configure with -DCMAKE_C_COMPILER=clang, "
                      "or leave the backend out with -DTOVREN_BUILD_WAYLAND=OFF")
endif()
set(TOVREN_WAYLAND_INCLUDE_DIR ${PROJECT_BINARY_DIR}/wayland-protocols)
set(_xdg_header ${TOVREN_WAYLAND_INCLUDE_DIR}/xdg-shell-client-protocol.h)
set(_xdg_code ${TOVREN_WAYLAND_INCLUDE_DIR}/xdg-shell-protocol.c)
add_custom_command(OUTPUT ${_xdg_header}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TOVREN_WAYLAND_INCLUDE_DIR}
  COMMAND ${TOVREN_WAYLAND_SCANNER} client-header ${_xdg_shell_xml} ${_xdg_header}
  DEPENDS ${_xdg_shell_xml} VERBATIM)
add_custom_command(OUTPUT ${_xdg_code}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TOVREN_WAYLAND_INCLUDE_DIR}
  COMMAND ${TOVREN_WAYLAND_SCANNER} private-code ${_xdg_shell_xml} ${_xdg_code}
  DEPENDS ${_xdg_shell_xml} VERBATIM)

set(TOVREN_HAVE_WAYLAND ON)
set(TOVREN_WAYLAND_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/wayland_backend.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wayland_input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wayland_present.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wayland_window.cpp
  ${_xdg_header}
  ${_xdg_code})
message(STATUS "Wayland backend: built (xdg-shell from ${_xdg_shell_xml})")
