# What `cmake --install` puts under the prefix: our libraries, their public
# headers (include/tovren/...), the CMake package (lib/cmake/Tovren: targets
# Tovren::Rtl, Tovren::RtlShared, Tovren::Frame, Tovren::Thread,
# Tovren::ControlMenu, Tovren::MorphBitButton, Tovren::Package (the component
# package libTovrenPkg.so), and tovren_add_resources /
# tovren_add_default_glyph) and a pkg-config file (tovren.pc).
include(CMakePackageConfigHelpers)

set(TOVREN_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Tovren)

set(_tovren_installed tovren_rtl tovren_rtl_shared tovren_frame tovren_thread tovren_controlmenu
  tovren_morphbitbutton)
if(TARGET TovrenPkg)
  list(APPEND _tovren_installed TovrenPkg)
endif()
install(TARGETS ${_tovren_installed}
  EXPORT TovrenTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The palette host, which loads the package (lib/libTovrenPkg.so).
# Its build-tree RPATH names the build tree (tools/palette-host/CMakeLists.txt);
# the installed copy's names lib beside bin, relative to the file.
if(TARGET tovren-palette)
  install(TARGETS tovren-palette RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set(_palette_installed "${CMAKE_INSTALL_BINDIR}/tovren-palette")
  if(NOT IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}")
    set(_palette_installed "\${CMAKE_INSTALL_PREFIX}/${_palette_installed}")
  endif()
  install(CODE "file(RPATH_SET FILE \"\$ENV{DESTDIR}${_palette_installed}\"
                NEW_RPATH \"\\$ORIGIN/../${CMAKE_INSTALL_LIBDIR}\")")
endif()

# Everything the install rules copy, built without the tests and benchmarks:
# `cmake --build <dir> --target tovren_installable` before `cmake --install <dir>`.
add_custom_target(tovren_installable DEPENDS ${_tovren_installed})
if(TARGET tovren-palette)
  add_dependencies(tovren_installable tovren-palette)
endif()

# Public headers only: the layers' own internals stay behind.
foreach(_dir classlib platform frame thread controlmenu morphbitbutton package)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/${_dir}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tovren/${_dir}
    FILES_MATCHING PATTERN "*.h"
    PATTERN "*_internal.h" EXCLUDE
    PATTERN "handles.h" EXCLUDE
    PATTERN "user_movesize.h" EXCLUDE
    REGEX "/platform/(text|menu)(/|$)" EXCLUDE)
endforeach()

install(EXPORT TovrenTargets NAMESPACE Tovren:: DESTINATION ${TOVREN_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/TovrenConfig.cmake.in
  ${PROJECT_BINARY_DIR}/TovrenConfig.cmake INSTALL_DESTINATION ${TOVREN_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/TovrenConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/TovrenConfig.cmake
  ${PROJECT_BINARY_DIR}/TovrenConfigVersion.cmake
  ${PROJECT_SOURCE_DIR}/cmake/TovrenResources.cmake
  ${PROJECT_SOURCE_DIR}/cmake/EmbedResources.cmake
  ${TOVREN_DEMOGLYPH}
  DESTINATION ${TOVREN_CMAKE_DIR})

set(TOVREN_PC_REQUIRES "")
if(TOVREN_BUILD_X11)
  set(TOVREN_PC_REQUIRES "x11 xext")
endif()
if(TOVREN_HAVE_WAYLAND)
  string(STRIP "${TOVREN_PC_REQUIRES} wayland-client wayland-cursor xkbcommon" TOVREN_PC_REQUIRES)
endif()
get_property(TOVREN_PC_KEEP GLOBAL PROPERTY TOVREN_PC_KEEP)
# The prefix as seen from the .pc file's own directory, so that the package
# found there is the one installed with it, wherever `cmake --install --prefix`
# put it.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(TOVREN_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH _pc_up "/p/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/p")
  set(TOVREN_PC_PREFIX "\${pcfiledir}/${_pc_up}")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/tovren.pc.in ${PROJECT_BINARY_DIR}/tovren.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/tovren.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
