#pragma once

// Reading the body of a web resource request without holding up the main thread.

#include "base/result.h"
#include "platform/win32/com_ptr.h"

#include <objidl.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace kole::platform::win32 {

using RequestBody = Result<std::vector<std::uint8_t>>;
using PostToMainThread = std::function<void(std::function<void()>)>;

// Reads `stream` to its end and gives the bytes, or the failure, to `done` on the
// main thread. Called on the main thread, in the stream's apartment. A small body
// the stream can measure is read at once and `done` runs before this returns; any
// other is read on a worker thread of its own, through the stream marshalled into
// that thread, and `done` is posted when the last piece is in.
void read_request_body(ComPtr<IStream> stream, const PostToMainThread& post,
                       std::function<void(RequestBody)> done);

}  // namespace kole::platform::win32
