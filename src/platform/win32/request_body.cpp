#include "platform/win32/request_body.h"

#include "platform/win32/error_text.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>

namespace kole::platform::win32 {

namespace {

// What is read at once in the runtime's event: most bodies are small and in memory, and
// anything that waits for a later turn costs the common call milliseconds.
constexpr std::size_t small_body_bytes = 64 << 10;
// What one Read asks for after that.
constexpr ULONG piece_bytes = 1 << 20;
// How long one turn on the main thread may read before it lets the window go on.
constexpr auto turn_budget = std::chrono::milliseconds(4);

// The pieces read so far, each kept where it was read: a growing single buffer would
// copy everything read so far on the main thread each time it grew.
class BodyBuffer {
public:
    explicit BodyBuffer(std::size_t limit) : m_limit(limit) {}

    // Reads one piece. True once the stream has nothing more, or has given more than the
    // limit: a short read is not taken for the end, since a stream may give less than
    // asked before its end.
    Result<bool> read_piece(IStream* stream, ULONG piece)
    {
        if (m_scratch_size < piece) {
            m_scratch.reset(new std::uint8_t[piece]);  // uninitialised: Read fills it
            m_scratch_size = piece;
        }
        ULONG got = 0;
        const HRESULT result = stream->Read(m_scratch.get(), piece, &got);
        if (FAILED(result))
            return Error("failed to read the request body: " + hresult_text(result));
        got = std::min(got, piece);
        m_received += got;
        if (m_received > m_limit) {
            m_pieces.clear();
            return true;
        }
        if (got > 0)
            m_pieces.emplace_back(m_scratch.get(), m_scratch.get() + got);
        return got == 0;
    }

    std::size_t received() const { return m_received; }
    bool over_limit() const { return m_received > m_limit; }
    // Whether take() copies the body.
    bool joins() const { return m_pieces.size() > 1; }

    // The body read, or nullopt when it was over the limit.
    std::optional<std::vector<std::uint8_t>> take()
    {
        if (over_limit())
            return std::nullopt;
        if (m_pieces.size() == 1)
            return std::move(m_pieces.front());
        std::vector<std::uint8_t> body;
        body.reserve(m_received);
        for (auto& piece : m_pieces) {
            body.insert(body.end(), piece.begin(), piece.end());
            std::vector<std::uint8_t>().swap(piece);
        }
        return body;
    }

private:
    std::size_t m_limit;
    std::vector<std::vector<std::uint8_t>> m_pieces;
    std::size_t m_received = 0;
    std::unique_ptr<std::uint8_t[]> m_scratch;
    ULONG m_scratch_size = 0;
};

// Reads on while `keep_going` says so: nothing while the stream has more, the end, or
// the failure.
template<typename KeepGoing>
std::optional<Result<void>> read_while(BodyBuffer& buffer, IStream* stream, ULONG piece, KeepGoing keep_going)
{
    while (keep_going()) {
        auto ended = buffer.read_piece(stream, piece);
        if (!ended)
            return Result<void>(ended.error());
        if (*ended)
            return Result<void>();
    }
    return std::nullopt;
}

RequestBody read_to_end(BodyBuffer& buffer, IStream* stream)
{
    auto ended = *read_while(buffer, stream, piece_bytes, [] { return true; });
    if (!ended)
        return ended.error();
    return buffer.take();
}

// A stream that may be called from any thread: agile, or marshalled by the free-threaded
// marshaler.
bool is_agile(IStream* stream)
{
    IUnknown* agile = nullptr;
    if (SUCCEEDED(stream->QueryInterface(IID_IAgileObject, reinterpret_cast<void**>(&agile)))) {
        agile->Release();
        return true;
    }
    IMarshal* marshal = nullptr;
    if (FAILED(stream->QueryInterface(IID_IMarshal, reinterpret_cast<void**>(&marshal))))
        return false;
    CLSID unmarshaler {};
    const bool free_threaded = SUCCEEDED(marshal->GetUnmarshalClass(IID_IStream, stream, MSHCTX_INPROC, nullptr,
                                                                    MSHLFLAGS_NORMAL, &unmarshaler))
                               && unmarshaler == CLSID_InProcFreeMarshaler;
    marshal->Release();
    return free_threaded;
}

struct BodyRead {
    ComPtr<IStream> stream;
    BodyBuffer buffer;
    PostToMainThread post;
    std::function<void(RequestBody)> done;
};

// Finishes `read` on a worker thread: reads the rest of an agile stream, or only joins
// the pieces. `done` (which may hold the runtime's objects) goes back to the main
// thread to be run and let go there. Without a thread, the work is done here.
void finish_on_worker(std::shared_ptr<BodyRead> read)
{
    const auto finish = [](BodyRead& read) {
        return read.stream ? read_to_end(read.buffer, read.stream.get()) : RequestBody(read.buffer.take());
    };
    try {
        std::thread([read, finish]() mutable {
            auto body = finish(*read);
            read->post([read = std::move(read), body = std::move(body)]() mutable { read->done(std::move(body)); });
        }).detach();
    } catch (const std::system_error&) {
        read->done(finish(*read));
    }
}

// Reads of streams bound to the main thread, one turn per timer tick. Timer messages
// come after input and painting, so the window answers first. Main thread only; never
// destroyed, since what is left at exit holds the runtime's objects, which must not be
// released after the runtime has gone.
using TimedReads = std::map<UINT_PTR, std::shared_ptr<BodyRead>>;

TimedReads& timed_reads()
{
    static auto* reads = new TimedReads;
    return *reads;
}

void CALLBACK read_turn(HWND, UINT, UINT_PTR timer, DWORD)
{
    auto& timed = timed_reads();
    auto found = timed.find(timer);
    if (found == timed.end()) {
        KillTimer(nullptr, timer);
        return;
    }
    auto& read = *found->second;
    const auto until = std::chrono::steady_clock::now() + turn_budget;
    auto ended = read_while(read.buffer, read.stream.get(), piece_bytes,
                            [until] { return std::chrono::steady_clock::now() < until; });
    if (!ended)
        return;
    KillTimer(nullptr, timer);
    auto finished = std::move(found->second);
    timed.erase(found);
    finished->stream = nullptr;
    if (!*ended)
        finished->done(ended->error());
    else if (finished->buffer.joins())
        finish_on_worker(std::move(finished));
    else
        finished->done(finished->buffer.take());
}

}  // namespace

void read_request_body(ComPtr<IStream> stream, std::size_t limit, const PostToMainThread& post,
                       std::function<void(RequestBody)> done)
{
    auto read = std::make_shared<BodyRead>(BodyRead {std::move(stream), BodyBuffer(limit), post, std::move(done)});
    auto& buffer = read->buffer;
    if (auto ended = read_while(buffer, read->stream.get(), small_body_bytes,
                                [&buffer] { return buffer.received() <= small_body_bytes; })) {
        read->done(*ended ? RequestBody(buffer.take()) : RequestBody(ended->error()));
        return;
    }
    if (is_agile(read->stream.get())) {
        finish_on_worker(std::move(read));
        return;
    }
    const UINT_PTR timer = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, read_turn);
    if (!timer) {
        read->done(read_to_end(buffer, read->stream.get()));
        return;
    }
    timed_reads().emplace(timer, std::move(read));
}

}  // namespace kole::platform::win32
