#pragma once

// Reading the body of a web resource request without holding up the main thread.

#include "base/result.h"
#include "platform/win32/com_ptr.h"

#include <objidl.h>

#include <cstdint>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace kole::platform::win32 {

// The bytes; nullopt when the body is longer than the limit, whose rest is not read.
using RequestBody = Result<std::optional<std::vector<std::uint8_t>>>;
using PostToMainThread = std::function<void(std::function<void()>)>;

// Reads `stream` to its end, or until it has given more than `limit` bytes, and gives
// the bytes, or the failure, to `done` on the main thread. Called on the main thread, in the stream's apartment. A small body is taken
// at once and `done` runs before this returns. The rest of a larger one is read on a
// worker thread when the stream may be used from any thread; otherwise on the main
// thread in short turns that come after input and painting.
void read_request_body(ComPtr<IStream> stream, std::size_t limit, const PostToMainThread& post,
                       std::function<void(RequestBody)> done);

}  // namespace kole::platform::win32
