# The X11 display backend's sources and what they need; the run-time library
# compiles them in (see the top-level CMakeLists.txt).
find_package(X11 REQUIRED)
if(NOT X11_Xext_FOUND)
  message(FATAL_ERROR "The X11 backend needs libXext (MIT-SHM): install libxext-dev, or configure with -DTOVREN_BUILD_X11=OFF")
endif()

# libX11 1.7 and later let a program live on after losing its display (the
# backend then reports DisplayLost); older ones always exit.
include(CheckSymbolExists)
set(CMAKE_REQUIRED_INCLUDES ${X11_INCLUDE_DIR})
set(CMAKE_REQUIRED_LIBRARIES ${X11_X11_LIB})
check_symbol_exists(XSetIOErrorExitHandler "X11/Xlib.h" TOVREN_HAVE_XIOERROREXIT)
unset(CMAKE_REQUIRED_INCLUDES)
unset(CMAKE_REQUIRED_LIBRARIES)

set(TOVREN_X11_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/x11_backend.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x11_events.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x11_keys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x11_present.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x11_window.cpp)
