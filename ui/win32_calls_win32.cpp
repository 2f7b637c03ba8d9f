/*
 * Points the shared call table at the system's functions.
 */
#include "ui/win32_calls.h"

// Filled by position, so keep the struct's field order.
Win32Calls win32 = {
    ::TextOutA,         ::PatBlt,         ::GetDC,      ::ReleaseDC,      ::MessageBoxA,
    ::GetOpenFileNameA, ::DragQueryFileA, ::DragFinish, ::DefWindowProcA,
};
