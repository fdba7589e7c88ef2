#pragma once

// The one way the backend includes <windows.h>, so that every file sees the same
// definitions (wide-character API, no min/max macros, Windows 10 declarations).

#include <windows.h>
