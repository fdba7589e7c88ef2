#include "platform/win32/request_body.h"

#include "platform/win32/error_text.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>

namespace kole::platform::win32 {

namespace {

// Bodies up to this size are read on the spot: a thread and a marshalled stream would
// cost the common small call more than the copy does.
constexpr std::uint64_t small_body_bytes = 64 << 10;
// What one Read asks for. Through a marshalled stream each piece is one call into the
// main thread, which answers input and paints between pieces.
constexpr ULONG piece_bytes = 1 << 20;

// Reads until the stream gives nothing more, `piece` bytes at a time at most. A short
// read is not taken for the end: a stream may give less than asked before its end.
RequestBody read_to_end(IStream* stream, ULONG piece)
{
    std::vector<std::uint8_t> body;
    std::size_t received = 0;
    for (;;) {
        body.resize(received + piece);
        ULONG got = 0;
        const HRESULT result = stream->Read(body.data() + received, piece, &got);
        if (FAILED(result))
            return Error("failed to read the request body: " + hresult_text(result));
        received += std::min(got, piece);
        if (got == 0)
            break;
    }
    body.resize(received);
    if (body.capacity() - received > piece)
        body.shrink_to_fit();
    return body;
}

// The size of a body small enough to read on the spot, if the stream can tell.
std::optional<ULONG> small_size(IStream* stream)
{
    STATSTG facts {};
    if (FAILED(stream->Stat(&facts, STATFLAG_NONAME)) || facts.cbSize.QuadPart > small_body_bytes)
        return std::nullopt;
    return static_cast<ULONG>(facts.cbSize.QuadPart);
}

}  // namespace

void read_request_body(ComPtr<IStream> stream, const PostToMainThread& post, std::function<void(RequestBody)> done)
{
    if (auto size = small_size(stream.get())) {
        done(read_to_end(stream.get(), *size + 1));
        return;
    }
    IStream* marshalled = nullptr;
    if (FAILED(CoMarshalInterThreadInterfaceInStream(IID_IStream, stream.get(), &marshalled))) {
        // Without a way into another thread (no COM on this one) the body is read here.
        done(read_to_end(stream.get(), piece_bytes));
        return;
    }
    // The worker uses nothing of the main thread's: the marshalled stream is its own, and
    // `done` (which may hold the runtime's objects) goes back to be run and let go there.
    auto finish = std::make_shared<std::function<void(RequestBody)>>(std::move(done));
    auto work = [marshalled, post, finish]() mutable {
        const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        IStream* reader = nullptr;
        const HRESULT unmarshalled =
            CoGetInterfaceAndReleaseStream(marshalled, IID_IStream, reinterpret_cast<void**>(&reader));
        RequestBody body = FAILED(unmarshalled) || !reader
                               ? RequestBody(Error("failed to read the request body: " + hresult_text(unmarshalled)))
                               : read_to_end(reader, piece_bytes);
        if (reader)
            reader->Release();
        if (SUCCEEDED(com))
            CoUninitialize();
        post([body = std::move(body), finish = std::move(finish)]() mutable { (*finish)(std::move(body)); });
    };
    try {
        std::thread(std::move(work)).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the marshalled copy is let go and the body read here.
        IStream* same = nullptr;
        if (SUCCEEDED(CoGetInterfaceAndReleaseStream(marshalled, IID_IStream, reinterpret_cast<void**>(&same))) && same)
            same->Release();
        (*finish)(read_to_end(stream.get(), piece_bytes));
    }
}

}  // namespace kole::platform::win32
