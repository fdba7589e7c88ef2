#pragma once

// Microsoft's WebView2 SDK header, with what mingw-w64 needs beside it: the uuid of
// every interface for __uuidof, generated from the same header at build time.

#include "platform/win32/windows_headers.h"

#include <objidl.h>

#include <WebView2.h>
#include <webview2_uuids.h>
