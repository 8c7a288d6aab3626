# Script mode: writes OUTPUT, a C++ source holding the resources of one module.
# BITMAPS, ICONS and RCDATA are lists of files separated by '|'.
string(REPLACE "|" ";" _bitmaps "${BITMAPS}")
string(REPLACE "|" ";" _icons "${ICONS}")
string(REPLACE "|" ";" _rcdata "${RCDATA}")

set(_arrays "")
set(_entries "")
set(_anchor "")
set(_index 0)

function(_tovren_hex_bytes FILE OFFSET OUTVAR)
  file(READ "${FILE}" _hex HEX OFFSET ${OFFSET})
  string(LENGTH "${_hex}" _len)
  if(_len EQUAL 0)
    message(FATAL_ERROR "Resource file ${FILE} holds no data")
  endif()
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
  # Break the array into lines of 32 bytes to keep the source readable.
  string(REGEX REPLACE "((0x..,){32})" "\\1\n    " _bytes "${_bytes}")
  set(${OUTVAR} "${_bytes}" PARENT_SCOPE)
endfunction()

foreach(_file IN LISTS _bitmaps)
  if(_file STREQUAL "")
    continue()
  endif()
  file(READ "${_file}" _magic HEX LIMIT 2)
  if(NOT _magic STREQUAL "424d")
    message(FATAL_ERROR "${_file} is not a bitmap file (no 'BM' signature)")
  endif()
  get_filename_component(_name "${_file}" NAME_WLE)
  string(TOUPPER "${_name}" _name)
  if(_name STREQUAL "DEMOGLYPH")
    # The button's default glyph: the button's code refers to this symbol, so a
    # program that uses the button without the glyph fails to link, with a
    # name that says what to do, instead of failing when a button is made.
    set(_anchor "
extern \"C\" {
extern const char tovren_default_glyph__add_it_with_tovren_add_default_glyph;
}
const char tovren_default_glyph__add_it_with_tovren_add_default_glyph = 1;
")
  endif()
  _tovren_hex_bytes("${_file}" 14 _bytes)
  string(APPEND _arrays "const unsigned char R${_index}[] = {\n    ${_bytes}};\n")
  string(APPEND _entries "    {\"${_name}\", Windows::RT_BITMAP, R${_index}, sizeof(R${_index})},\n")
  math(EXPR _index "${_index} + 1")
endforeach()

foreach(_file IN LISTS _icons)
  if(_file STREQUAL "")
    continue()
  endif()
  # An icon directory: reserved 0, type 1 (icon).
  file(READ "${_file}" _magic HEX LIMIT 4)
  if(NOT _magic STREQUAL "00000100")
    message(FATAL_ERROR "${_file} is not an icon file")
  endif()
  get_filename_component(_name "${_file}" NAME_WLE)
  string(TOUPPER "${_name}" _name)
  _tovren_hex_bytes("${_file}" 0 _bytes)
  string(APPEND _arrays "const unsigned char R${_index}[] = {\n    ${_bytes}};\n")
  string(APPEND _entries "    {\"${_name}\", Windows::RT_GROUP_ICON, R${_index}, sizeof(R${_index})},\n")
  math(EXPR _index "${_index} + 1")
endforeach()

foreach(_file IN LISTS _rcdata)
  if(_file STREQUAL "")
    continue()
  endif()
  get_filename_component(_name "${_file}" NAME_WLE)
  string(TOUPPER "${_name}" _name)
  _tovren_hex_bytes("${_file}" 0 _bytes)
  string(APPEND _arrays "const unsigned char R${_index}[] = {\n    ${_bytes}};\n")
  string(APPEND _entries "    {\"${_name}\", Windows::RT_RCDATA, R${_index}, sizeof(R${_index})},\n")
  math(EXPR _index "${_index} + 1")
endforeach()

if(_index EQUAL 0)
  set(_table "const Windows::TResourceEntry* const Entries = nullptr;\nconstexpr size_t Count = 0;\n")
else()
  set(_table "const Windows::TResourceEntry Entries[] = {\n${_entries}};\nconstexpr size_t Count = ${_index};\n")
endif()

file(WRITE "${OUTPUT}.tmp" "// Generated at build time: this module's resource table.
#include \"platform/resources.h\"

namespace {
${_arrays}
${_table}
struct TModuleResources {
    TModuleResources() { Windows::RegisterModuleResources(HInstance, Entries, Count); }
    ~TModuleResources() { Windows::UnregisterModuleResources(HInstance); }
} TheModuleResources;
}  // namespace
${_anchor}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
