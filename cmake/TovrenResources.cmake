# tovren_add_resources(<target> [BITMAPS <file.bmp>...] [ICONS <file.ico>...] [RCDATA <file>...])
#
# Compiles the files into a resource table that belongs to <target>'s own module
# (the table registers itself when the module loads). A bitmap resource is named
# after its file (without extension) and stored as the platform stores bitmaps:
# the bitmap file without its 14-byte file header. An icon file is stored whole as
# an RT_GROUP_ICON resource, also named after the file ("MainIcon.ico" ->
# "MAINICON"). RCDATA files are stored as they are.
function(tovren_add_resources TARGET)
  # Found next to this file, so the function also works from projects that include ours.
  set(TOVREN_EMBED_SCRIPT ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/EmbedResources.cmake)
  cmake_parse_arguments(ARG "" "" "BITMAPS;ICONS;RCDATA" ${ARGN})
  # A table of its own for each call: a target may take resources more than
  # once (its default glyph, then its own files); a module may hold several.
  get_property(_calls TARGET ${TARGET} PROPERTY TOVREN_RESOURCE_TABLES)
  if(NOT _calls)
    set(_calls 0)
  endif()
  math(EXPR _calls "${_calls} + 1")
  set_property(TARGET ${TARGET} PROPERTY TOVREN_RESOURCE_TABLES ${_calls})
  if(_calls EQUAL 1)
    set(_out ${CMAKE_CURRENT_BINARY_DIR}/${TARGET}_resources.cpp)
  else()
    set(_out ${CMAKE_CURRENT_BINARY_DIR}/${TARGET}_resources_${_calls}.cpp)
  endif()
  list(JOIN ARG_BITMAPS "|" _bitmaps)
  list(JOIN ARG_ICONS "|" _icons)
  list(JOIN ARG_RCDATA "|" _rcdata)
  add_custom_command(
    OUTPUT ${_out}
    COMMAND ${CMAKE_COMMAND} "-DOUTPUT=${_out}" "-DBITMAPS=${_bitmaps}" "-DICONS=${_icons}" "-DRCDATA=${_rcdata}"
            -P ${TOVREN_EMBED_SCRIPT}
    DEPENDS ${ARG_BITMAPS} ${ARG_ICONS} ${ARG_RCDATA} ${TOVREN_EMBED_SCRIPT}
    COMMENT "Compiling resources of ${TARGET}"
    VERBATIM)
  target_sources(${TARGET} PRIVATE ${_out})
endfunction()

# tovren_add_default_glyph(<target>)
#
# Gives a program that uses TMorphBitButton the button's default glyph
# ("DemoGlyph"), which must be a resource of the program's own module. Works
# from our source tree (add_subdirectory) and from an installed package alike.
function(tovren_add_default_glyph TARGET)
  set(_glyph ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/DemoGlyph.bmp)
  if(NOT EXISTS ${_glyph})
    set(_glyph ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../morphbitbutton/DemoGlyph.bmp)
  endif()
  if(NOT EXISTS ${_glyph})
    message(FATAL_ERROR "tovren_add_default_glyph: DemoGlyph.bmp is not next to ${CMAKE_CURRENT_FUNCTION_LIST_FILE}")
  endif()
  tovren_add_resources(${TARGET} BITMAPS ${_glyph})
endfunction()
