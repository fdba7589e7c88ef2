// The entry of the test executable: the shell as released, plus application commands
// that only the end-to-end tests call. The release executable has none of them.

#include "app/application.h"
#include "app/run.h"
#include "base/worker_pool.h"
#include "bridge/channel.h"
#include "bridge/command_args.h"
#include "bridge/plugin.h"
#include "loop_latency_meter.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

using namespace kole;

// "e2e_channel_stream" {channel, count, size}: sends `count` messages of about `size`
// bytes each through the channel from a worker thread, then ends it, then answers.
bool stream_over_channel(app::Application& app, bridge::InvokeRequest& request, bridge::Responder& responder)
{
    bridge::CommandArgs args("e2e_channel_stream", request.body);
    auto id = args.required<bridge::ChannelId>("channel");
    auto count = args.required<std::uint32_t>("count");
    auto size = args.required<std::uint32_t>("size");
    auto raw = args.optional<bool>("raw");
    if (!id || !count || !size || !raw) {
        const Error& error = !id ? id.error() : !count ? count.error() : !size ? size.error() : raw.error();
        responder(bridge::failure(error.message()));
        return true;
    }
    auto channel = std::make_shared<bridge::Channel>(*id, bridge::channel_owner_of(request), app.channel_data());
    WorkerPool::shared().spawn([&app, channel, count = *count, size = *size, raw = raw->value_or(false),
                                responder = std::move(responder)] {
        for (std::uint32_t i = 0; i < count; ++i) {
            if (raw) {
                std::vector<std::uint8_t> bytes(size, static_cast<std::uint8_t>(i));
                app.deliver_to_page(channel->owner(), channel->send_bytes_script(bytes));
            } else {
                app.deliver_to_page(channel->owner(), channel->send_json_script(bridge::Json {{"n", i}, {"fill", std::string(size, 'x')}}));
            }
        }
        app.deliver_to_page(channel->owner(), channel->end_script());
        responder(bridge::ok_json(nullptr));
    });
    return true;
}

// A script of the test's own that every document runs, the shell's own pages
// included, so that a test can see what the shell shows there. Named by
// KOLE_TEST_PAGE_SCRIPT; the release executable has nothing like it.
class PageProbe final : public bridge::Plugin {
public:
    explicit PageProbe(std::string script) : m_script(std::move(script)) {}
    std::string_view name() const override { return "e2e_page_probe"; }
    std::optional<std::string> initialization_script() const override { return m_script; }

private:
    std::string m_script;
};

std::vector<std::shared_ptr<bridge::Plugin>> test_plugins()
{
    std::vector<std::shared_ptr<bridge::Plugin>> plugins;
    if (const char* path = std::getenv("KOLE_TEST_PAGE_SCRIPT")) {
        std::ifstream file(path, std::ios::binary);
        plugins.push_back(std::make_shared<PageProbe>(
            std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>())));
    }
    return plugins;
}

// "e2e_throw": a command that throws; the page gets the text. "e2e_throw_on_loop": answers,
// then throws from a main-loop callback, which ends the shell.
bool throw_from_command(app::Application& app, std::string_view key, bridge::Responder& responder)
{
    if (key == "e2e_throw")
        throw std::runtime_error("thrown by a test command");
    responder(bridge::ok_json(nullptr));
    app.runtime().post([] { throw std::runtime_error("thrown on the main loop"); });
    return true;
}

// "e2e_echo" {value}: answers with the value as it arrived.
bool echo(bridge::InvokeRequest& request, bridge::Responder& responder)
{
    auto value = bridge::CommandArgs("e2e_echo", request.body).required<bridge::Json>("value");
    responder(value ? bridge::ok_json(*value) : bridge::failure(value.error().message()));
    return true;
}

// "e2e_loop_latency" {action: "start" | "stop"}: how long the main loop kept posted
// tasks waiting between the two calls; "stop" answers {samples, p50_ms, max_ms}.
bool measure_loop_latency(app::Application& app, bridge::InvokeRequest& request, bridge::Responder& responder)
{
    // Left alive for the process: a probe may still be queued on the loop at exit.
    static auto* meter = new e2e::LoopLatencyMeter(app.runtime());
    auto action = bridge::CommandArgs("e2e_loop_latency", request.body).required<std::string>("action");
    if (!action) {
        responder(bridge::failure(action.error().message()));
    } else if (*action == "start") {
        meter->start();
        responder(bridge::ok_json(nullptr));
    } else {
        const e2e::LoopLatency latency = meter->stop();
        responder(bridge::ok_json(
            bridge::Json {{"samples", latency.samples}, {"p50_ms", latency.p50_ms}, {"max_ms", latency.max_ms}}));
    }
    return true;
}

// "e2e_hold" {channel}: answers only when "e2e_release" comes, with "late", and sends
// "late" on the channel then, to whatever the web view shows by that time.
// "e2e_release": lets every held call go, then answers null. Main thread only.
struct HeldCall {
    bridge::Responder responder;
    std::shared_ptr<bridge::Channel> channel;
};

bool hold_or_release(app::Application& app, std::string_view key, bridge::InvokeRequest& request,
                     bridge::Responder& responder)
{
    static std::vector<HeldCall> held;
    if (key == "e2e_hold") {
        auto id = bridge::CommandArgs("e2e_hold", request.body).required<bridge::ChannelId>("channel");
        if (!id) {
            responder(bridge::failure(id.error().message()));
            return true;
        }
        held.push_back({std::move(responder),
                        std::make_shared<bridge::Channel>(*id, bridge::channel_owner_of(request), app.channel_data())});
        return true;
    }
    for (auto& call : std::exchange(held, {})) {
        app.deliver_to_page(call.channel->owner(), call.channel->send_json_script("late"));
        call.responder(bridge::ok_json("late"));
    }
    responder(bridge::ok_json(nullptr));
    return true;
}

}  // namespace

int main()
{
    kole::app::run([](kole::app::Application& app, std::string_view key, kole::bridge::InvokeRequest& request,
                      kole::bridge::Responder& responder) {
        if (key == "e2e_channel_stream")
            return stream_over_channel(app, request, responder);
        if (key == "e2e_echo")
            return echo(request, responder);
        if (key == "e2e_loop_latency")
            return measure_loop_latency(app, request, responder);
        if (key == "e2e_hold" || key == "e2e_release")
            return hold_or_release(app, key, request, responder);
        if (key == "e2e_throw" || key == "e2e_throw_on_loop")
            return throw_from_command(app, key, responder);
        return false;
    }, test_plugins());
}
