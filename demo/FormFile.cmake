# cmake -DTEMPLATE=<TForm1.dfm.in> -DOUTPUT=<TForm1.dfm> -DCLOSE=.. -DMINIMIZE=.. -DMAXIMIZE=.. -DDEFAULT=.. -DDEMOGLYPH=.. -P FormFile.cmake
#
# Writes the demo's form file: the template with each glyph placeholder replaced
# by a binary block as form files keep a bitmap's Data (the file's size in 4
# little-endian bytes, then the bitmap file), in lines of 32 bytes.

function(glyph_block FILE OUT)
  file(SIZE "${FILE}" _size)
  file(READ "${FILE}" _hex HEX)
  string(TOUPPER "${_hex}" _hex)
  set(_prefix "")
  foreach(_i RANGE 3)
    math(EXPR _byte "(${_size} >> (8 * ${_i})) & 255" OUTPUT_FORMAT HEXADECIMAL)
    string(SUBSTRING "${_byte}" 2 -1 _byte)
    string(LENGTH "${_byte}" _len)
    if(_len EQUAL 1)
      set(_byte "0${_byte}")
    endif()
    string(TOUPPER "${_byte}" _byte)
    string(APPEND _prefix "${_byte}")
  endforeach()
  set(_all "${_prefix}${_hex}")
  string(LENGTH "${_all}" _total)
  set(_text "")
  set(_pos 0)
  while(_pos LESS _total)
    string(SUBSTRING "${_all}" ${_pos} 64 _line)
    string(APPEND _text "\n      ${_line}")
    math(EXPR _pos "${_pos} + 64")
  endwhile()
  set(${OUT} "${_text}" PARENT_SCOPE)
endfunction()

glyph_block("${CLOSE}" CLOSE_GLYPH)
glyph_block("${MINIMIZE}" MINIMIZE_GLYPH)
glyph_block("${MAXIMIZE}" MAXIMIZE_GLYPH)
glyph_block("${DEFAULT}" DEFAULT_GLYPH)
glyph_block("${DEMOGLYPH}" DEMOGLYPH)
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
