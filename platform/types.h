// The platform's basic types: integers, handles, error codes, points and
// rectangles, under the names they have on the system the components were
// first written for. Handles are entries in checked tables: a zero, stale or
// foreign handle makes a call fail and GetLastError says why.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/visibility.h"

TOVREN_PUBLIC_BEGIN

namespace Windows {

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using LONG = int32_t;
using UINT = uint32_t;
using BOOL = int32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using COLORREF = uint32_t;  // 0x00BBGGRR

// Handles are 32-bit values: a type tag, a slot and a generation. Zero is never valid.
using HANDLE = uint32_t;
using HGDIOBJ = uint32_t;
using HBITMAP = uint32_t;
using HBRUSH = uint32_t;
using HPEN = uint32_t;
using HPALETTE = uint32_t;
using HFONT = uint32_t;
using HDC = uint32_t;
using HWND = uint32_t;
using HMENU = uint32_t;
using HICON = uint32_t;
using HCURSOR = uint32_t;
// A module (executable or shared library): the base address it is loaded at.
using HINSTANCE = uintptr_t;
using HMODULE = HINSTANCE;
using UINT_PTR = uintptr_t;
using LONG_PTR = intptr_t;
using SHORT = int16_t;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// Error codes for GetLastError.
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_INVALID_DATA = 13;
constexpr DWORD ERROR_OUTOFMEMORY = 14;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;
constexpr DWORD ERROR_NOT_SUPPORTED = 50;
constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
constexpr DWORD ERROR_INVALID_BITMAP = 1400;  // not a system value: a bitmap header we cannot use
constexpr DWORD ERROR_TLW_WITH_WSCHILD = 1406;  // WS_CHILD without a parent window
constexpr DWORD ERROR_DC_NOT_FOUND = 1425;  // GetDC of a window that has no back buffer to draw into
constexpr DWORD ERROR_INVALID_THREAD_ID = 1444;  // a main-thread-only call made on another thread
constexpr DWORD ERROR_POPUP_ALREADY_ACTIVE = 1446;  // TrackPopupMenu while a menu is open

// Per thread.
DWORD GetLastError();
void SetLastError(DWORD AErrorCode);

struct RECT {
    LONG left, top, right, bottom;
};
struct POINT {
    LONG x, y;
};
struct SIZE {
    LONG cx, cy;
};

}  // namespace Windows

TOVREN_PUBLIC_END
