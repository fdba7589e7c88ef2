// The WebView2 host against the stand-in runtime (WebView2Loader.dll beside this
// program): creation order, settings, scripts, filters, the bridge over both
// transports, child frames, the runtime's own notifications, new windows, close
// requests and creation failures.
//
// With --bench it prints the host-side cost of one IPC request instead.

#include "standin_runtime.h"

#include "../fake_drag_data.h"

#include "bridge/bridge_scripts.h"
#include "bridge/commands/app_commands.h"
#include "bridge/invoke_channel.h"
#include "bridge/scheme_registry.h"
#include "config/app_context.h"
#include "config/naming.h"
#include "notification/notification_service.h"
#include "platform/win32/error_text.h"
#include "platform/win32/text.h"
#include "platform/win32/webview2_host.h"
#include "platform/win32/win32_window.h"
#include "window/startup_scripts.h"

#include <gtest/gtest.h>
#include <kole/embedded_scripts.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <thread>

using namespace kole;
using namespace kole::platform;
using namespace kole::platform::win32;

namespace {

const std::string invoke_key = "0123456789abcdefghij";

// The main thread's queue, standing in for the runtime's post() (safe from any thread):
// drained by pump().
struct Posted {
    std::mutex lock;
    std::deque<std::function<void()>> tasks;
};

Posted& posted()
{
    static Posted queue;
    return queue;
}

void post(std::function<void()> task)
{
    std::lock_guard hold(posted().lock);
    posted().tasks.push_back(std::move(task));
}

void pump()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard hold(posted().lock);
            if (posted().tasks.empty())
                return;
            task = std::move(posted().tasks.front());
            posted().tasks.pop_front();
        }
        task();
    }
}

HWND make_parent()
{
    WNDCLASSEXW window_class {};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.lpszClassName = L"KoleHostChecksParent";
    RegisterClassExW(&window_class);
    return CreateWindowExW(0, L"KoleHostChecksParent", L"parent", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, nullptr,
                           nullptr, nullptr, nullptr);
}

enum class SchemeForms { http, https };

// A host wired to the real bridge: access control, the app command set and the
// invoke channel, as the application wires them.
struct Fixture {
    config::AppContext context;
    std::shared_ptr<bridge::InvokeChannel> channel;
    std::unique_ptr<WebView2Host> host;
    HWND parent = nullptr;
    std::shared_ptr<const EnvironmentFactory> factory;
    std::vector<std::pair<PageLoad, std::string>> loads;
    bridge::TopDocument top;  // what the load reports say, as the application keeps it
    int process_gone = 0;
    int runtime_failures = 0;  // times the host asked for the failure to be shown
    std::vector<std::uint16_t> keys_offered;  // to the menu accelerators, which take only Ctrl+S here
    std::vector<std::string> navigations_asked;
    std::vector<std::vector<std::uint8_t>> asset_bodies;  // what the asset handler was given
    SchemeScreen asset_screen;                             // none: asset bodies are read whole
    std::vector<StartupScript> scripts;                    // none: a shim and two small scripts
    std::shared_ptr<EngineNotificationSink> engine_notifications;
    // How the asset handler leaves a request it does not answer, when it does not.
    enum class AssetAnswer { not_found, dropped, dropped_on_a_worker } asset_answer = AssetAnswer::not_found;

    static Result<std::unique_ptr<Fixture>> make(const standin::Behaviour& behaviour)
    {
        standin::reset(behaviour);
        auto context = config::build_app_context(platform::WebEngine::webview2);
        if (!context)
            return context.error();
        auto factory = EnvironmentFactory::load(executable_folder());
        if (!factory)
            return factory.error();
        auto fixture = std::make_unique<Fixture>();
        fixture->context = std::move(*context);
        fixture->factory = std::make_shared<const EnvironmentFactory>(std::move(*factory));
        return fixture;
    }

    static std::filesystem::path executable_folder()
    {
        wchar_t path[MAX_PATH];
        GetModuleFileNameW(nullptr, path, MAX_PATH);
        return std::filesystem::path(path).parent_path();
    }

    WebViewOptions options()
    {
        auto schemes = std::make_shared<bridge::SchemeRegistry>();
        schemes->register_scheme(naming::asset_scheme);
        schemes->register_scheme(naming::ipc_scheme);
        auto app = std::make_shared<bridge::AppCommands>(context);
        bridge::DispatchContext dispatch;
        dispatch.invoke_key = invoke_key;
        dispatch.acl = context.acl;
        dispatch.schemes = schemes;
        dispatch.find_plugin = [app](std::string_view name) -> std::shared_ptr<bridge::Plugin> {
            return name == "app" ? app : nullptr;
        };
        bridge::InvokeChannelHooks hooks;
        hooks.top_document = [this](const std::string&) { return host ? &top : nullptr; };
        hooks.deliver = [this](const bridge::PageDocument&, std::string script) {
            post([this, script] {
                if (host)
                    host->evaluate_script(script);
            });
        };
        channel = std::make_shared<bridge::InvokeChannel>(std::make_shared<const bridge::Dispatcher>(dispatch),
                                                          std::make_shared<bridge::ChannelDataQueue>(), hooks);

        WebViewOptions options;
        options.label = "main";
        options.start_url = "https://crm.lumeqra.co/";
        options.notification_origin = "https://crm.lumeqra.co";
        options.profile.data = L"C:\\users\\someone\\AppData\\Local\\co.lumeqra.crm";
        options.profile.cache = options.profile.data;
        options.browser_arguments =
            "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection --autoplay-policy=no-user-gesture-required";
        options.scripts = {{window::message_post_shim(WebEngine::webview2), true},
                           {"window.second = 2;", true},
                           {"window.third = 3;", false}};
        if (!scripts.empty())
            options.scripts = scripts;
        options.engine_notifications = engine_notifications;
        options.schemes.emplace_back(std::string(naming::asset_scheme),
                                     [this](const SchemeRequest& request, SchemeResponder respond) {
                                         asset_bodies.push_back(request.body);
                                         if (asset_answer == AssetAnswer::not_found)
                                             respond({404, {{"Content-Type", "text/plain"}}, {'n', 'o'}});
                                         else if (asset_answer == AssetAnswer::dropped_on_a_worker)
                                             std::thread([respond = std::move(respond)] {}).detach();
                                     });
        options.schemes.emplace_back(std::string(naming::ipc_scheme),
                                     [channel = channel](const SchemeRequest& request, SchemeResponder respond) {
                                         channel->handle_ipc_request("main", request, std::move(respond));
                                     });
        options.scheme_screens.emplace_back(std::string(naming::asset_scheme), [this](const SchemeRequest& head) {
            return asset_screen ? asset_screen(head) : SchemeScreening(ReadSchemeBody {});
        });
        options.on_message = [channel = channel](std::string text, std::string page_url, platform::MessageReply) {
            channel->handle_message("main", text, page_url);
        };
        options.on_navigation = [this](const std::string& url) {
            navigations_asked.push_back(url);
            return url.find("blocked.example") == std::string::npos;
        };
        options.on_page_load = [this](PageLoad load, const std::string& url) {
            loads.emplace_back(load, url);
            if (load == PageLoad::started)
                top.load_started();
            else if (load == PageLoad::committed)
                top.committed(url);
            else
                top.load_finished();
        };
        options.on_page_process_gone = [this] { return ++process_gone <= 1; };  // one reload allowed
        return options;
    }

    // The runtime's windows changed (the shell's main window takes them over).
    std::function<void()> children_changed;

    // In `given_parent` when there is one, else in a plain window of its own.
    Result<void> create(SchemeForms forms = SchemeForms::http, HWND given_parent = nullptr)
    {
        parent = given_parent ? given_parent : make_parent();
        WebView2HostSetup setup;
        setup.parent = parent;
        setup.factory = factory;
        setup.language = L"de-CH";
        setup.post = post;
        setup.on_runtime_failure = [this](const std::string&) { ++runtime_failures; };
        setup.on_child_windows_changed = [this] {
            if (children_changed)
                children_changed();
        };
        setup.on_accelerator_key = [this](std::uint16_t key) {
            keys_offered.push_back(key);
            return key == 'S';
        };
        auto wanted = options();
        wanted.settings.https_scheme_forms = forms == SchemeForms::https;
        auto created = WebView2Host::create(std::move(setup), std::move(wanted));
        if (!created)
            return created.error();
        host = std::move(*created);
        pump();
        return {};
    }

    ~Fixture()
    {
        host.reset();
        if (parent)
            DestroyWindow(parent);
        pump();
    }
};

std::unique_ptr<Fixture> created(const standin::Behaviour& behaviour = {}, SchemeForms forms = SchemeForms::http)
{
    auto fixture = Fixture::make(behaviour);
    EXPECT_TRUE(fixture) << (fixture ? "" : fixture.error().message());
    if (!fixture)
        return nullptr;
    auto done = (*fixture)->create(forms);
    EXPECT_TRUE(done) << (done ? "" : done.error().message());
    return done ? std::move(*fixture) : nullptr;
}

// The calls that say in what order the host wires things up.
std::vector<std::string> wiring(const std::vector<std::string>& calls)
{
    std::vector<std::string> kept;
    for (const auto& call : calls) {
        if (call.starts_with("add_") || call.starts_with("AddScript") || call.starts_with("AddWebResource")
            || call.starts_with("Navigate") || call == "put_IsVisible" || call == "MoveFocus")
            kept.push_back(call);
    }
    // Focus moves again whenever the host window gets it; only the first counts here.
    if (auto first = std::find(kept.begin(), kept.end(), "MoveFocus"); first != kept.end())
        kept.erase(std::remove(first + 1, kept.end(), "MoveFocus"), kept.end());
    return kept;
}

std::shared_ptr<standin::ResourceAnswer> ipc_request(const std::wstring& origin, const std::wstring& command)
{
    return standin::raise_resource_request(L"POST", L"http://ipc.localhost/" + command,
                                           {{L"Origin", origin},
                                            {L"Content-Type", L"application/json"},
                                            {to_utf16(naming::invoke_key_header), to_utf16(invoke_key)},
                                            {to_utf16(naming::callback_header), L"11"},
                                            {to_utf16(naming::error_header), L"12"}},
                                           "{}");
}

void wait_for(const standin::ResourceAnswer& answer)
{
    for (int round = 0; round < 2000 && !answer.completed; ++round) {
        pump();
        if (!answer.completed)
            Sleep(1);
    }
}

TEST(WebView2Host, PassesTheEnvironmentItsFolderArgumentsAndLanguage)
{
    auto fixture = created();
    ASSERT_TRUE(fixture);
    const auto& recorded = standin::recorded();
    EXPECT_EQ(recorded.user_data_folder, L"C:\\users\\someone\\AppData\\Local\\co.lumeqra.crm");
    EXPECT_EQ(recorded.browser_arguments,
              L"--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection --autoplay-policy=no-user-gesture-required");
    EXPECT_EQ(recorded.language, L"de-CH");
    EXPECT_FALSE(recorded.browser_extensions_enabled);
    EXPECT_EQ(std::count(recorded.calls.begin(), recorded.calls.end(), "browser folder given"), 0);
    EXPECT_EQ(recorded.controller_parent, fixture->host->host_window());
    EXPECT_EQ(GetParent(fixture->host->host_window()), fixture->parent);

    RECT client {};
    GetClientRect(fixture->parent, &client);
    EXPECT_EQ(recorded.bounds.right, client.right);
    EXPECT_EQ(recorded.bounds.bottom, client.bottom);
    EXPECT_EQ(recorded.visible, TRUE);
    EXPECT_EQ(recorded.allow_external_drop, FALSE);
    // SmartScreen is off through the documented setting (Microsoft,
    // ICoreWebView2Settings8::IsReputationCheckingRequired): browser flags "might be
    // removed or altered at any time" (Microsoft, "WebView2 browser flags").
    EXPECT_FALSE(standin::reputation_checking_required());
}

TEST(WebView2Host, IsHiddenWhileTheWindowIsMinimised)
{
    auto fixture = created();
    ASSERT_TRUE(fixture);
    const auto& recorded = standin::recorded();
    struct Step {
        WPARAM size;
        BOOL visible;
    };
    const Step steps[] = {{SIZE_MINIMIZED, FALSE}, {SIZE_RESTORED, TRUE}, {SIZE_MINIMIZED, FALSE}, {SIZE_MAXIMIZED, TRUE}};
    for (const auto& step : steps) {
        SendMessageW(fixture->parent, WM_SIZE, step.size, MAKELPARAM(800, 600));
        EXPECT_EQ(recorded.visible, step.visible) << "WM_SIZE " << step.size;
    }
}

TEST(WebView2Host, AppliesTheSettingsTable)
{
    auto fixture = created();
    ASSERT_TRUE(fixture);
    const std::map<std::string, int> expected = {
        {"IsScriptEnabled", TRUE},
        {"IsStatusBarEnabled", FALSE},
        {"AreDefaultContextMenusEnabled", TRUE},
        {"AreDevToolsEnabled", FALSE},
        {"IsZoomControlEnabled", FALSE},
        {"IsGeneralAutofillEnabled", TRUE},
        {"IsPinchZoomEnabled", FALSE},
        {"IsSwipeNavigationEnabled", FALSE},
        {"IsNonClientRegionSupportEnabled", TRUE},
        {"IsReputationCheckingRequired", FALSE},
    };
    // Accelerator keys, the user agent and the rest stay at the runtime's defaults.
    EXPECT_EQ(standin::recorded().settings, expected);
}

TEST(WebView2Host, WiresHandlersScriptsAndFiltersInOrder)
{
    auto fixture = created();
    ASSERT_TRUE(fixture);
    const std::vector<std::string> expected = {
        "add_BrowserProcessExited",
        "add_WindowCloseRequested",
        "add_ContentLoading",
        "add_NavigationCompleted",
        "add_NavigationStarting",
        "add_NewWindowRequested",
        "add_PermissionRequested",
        "add_ProcessFailed",
        "add_AcceleratorKeyPressed",
        "AddScriptToExecuteOnDocumentCreated",
        "add_WebMessageReceived",
        "AddWebResourceRequestedFilterWithRequestSourceKinds http://orvel.localhost/* 0 ffffffff",
        "AddWebResourceRequestedFilterWithRequestSourceKinds http://ipc.localhost/* 0 ffffffff",
        "add_WebResourceRequested",
        "AddScriptToExecuteOnDocumentCreated",
        "AddScriptToExecuteOnDocumentCreated",
        "AddScriptToExecuteOnDocumentCreated",
        "Navigate https://crm.lumeqra.co/",
        "put_IsVisible",
        "MoveFocus",
    };
    EXPECT_EQ(wiring(standin::recorded().calls), expected);
    const auto& scripts = standin::recorded().scripts;
    ASSERT_EQ(scripts.size(), 4u);
    // The runtime runs them in child frames too: those for the top document alone do
    // nothing there (the guard itself runs under node in script.top_document_only_test).
    EXPECT_EQ(scripts[0], to_utf16(window::top_document_only(window::message_post_shim(WebEngine::webview2))));
    EXPECT_NE(scripts[0].find(L"if (window === window.top) {\nObject.defineProperty(window, 'ipc', { value: "
                              L"Object.freeze({ postMessage: s=> window.chrome.webview.postMessage(s) }) });\n}"),
              std::wstring::npos)
        << scripts[0];
    EXPECT_EQ(scripts[1], to_utf16(window::top_document_only("window.second = 2;")));
    EXPECT_EQ(scripts[2], L"window.third = 3;") << "a script meant for every frame runs unguarded";
    EXPECT_EQ(scripts[3], to_utf16(scripts::window_open_webview2)) << "window.open's script runs in every frame";
}

TEST(WebView2Host, OlderRuntimesGetThePlainFiltersAndKeepTheirDefaults)
{
    standin::Behaviour older;
    older.newer_interfaces = false;
    auto fixture = created(older);
    ASSERT_TRUE(fixture);
    const auto& calls = standin::recorded().calls;
    EXPECT_NE(std::find(calls.begin(), calls.end(), "AddWebResourceRequestedFilter http://ipc.localhost/* 0"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "AddWebResourceRequestedFilter http://orvel.localhost/* 0"), calls.end());
    EXPECT_EQ(standin::recorded().allow_external_drop, -1);
}

TEST(WebView2Host, SecureSchemeFormsAreFilteredServedAndNavigatedTo)
{
    auto fixture = created({}, SchemeForms::https);
    ASSERT_TRUE(fixture);
    const auto& calls = standin::recorded().calls;
    for (const char* filter : {"AddWebResourceRequestedFilterWithRequestSourceKinds https://orvel.localhost/* 0 ffffffff",
                               "AddWebResourceRequestedFilterWithRequestSourceKinds https://ipc.localhost/* 0 ffffffff"})
        EXPECT_NE(std::find(calls.begin(), calls.end(), filter), calls.end()) << filter;

    auto asset = standin::raise_resource_request(L"GET", L"https://orvel.localhost/index.html", {}, "");
    wait_for(*asset);
    EXPECT_EQ(asset->status, 404);
    // The http form is no longer the shell's: the runtime loads it as usual.
    auto plain = standin::raise_resource_request(L"GET", L"http://orvel.localhost/index.html", {}, "");
    pump();
    EXPECT_FALSE(plain->completed);

    fixture->host->navigate("orvel://localhost/index.html");
    EXPECT_EQ(standin::recorded().navigations.back(), L"https://orvel.localhost/index.html");
}

TEST(WebView2Host, AnswersAGrantedIpcRequestThroughTheDeferral)
{
    auto fixture = created();
    ASSERT_TRUE(fixture);
    auto answer = ipc_request(L"https://crm.lumeqra.co", L"plugin%3Aapp%7Cversion");
    wait_for(*answer);
    ASSERT_TRUE(answer->completed);
    ASSERT_TRUE(answer->has_response);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->reason, L"OK");
    EXPECT_EQ(answer->body, "\"1.0.0\"");
    EXPECT_NE(answer->headers.find(L"Content-Type: application/json"), std::wstring::npos) << answer->headers;
    EXPECT_NE(answer->headers.find(L"Orvel-Response: ok"), std::wstring::npos) << answer->headers;
    EXPECT_NE(answer->headers.find(L"Access-Control-Allow-Origin: *"), std::wstring::npos)
        << answer->headers;

    // The same command from a page the access-control list does not know.
    auto refused = ipc_request(L"https://evil.example", L"plugin%3Aapp%7Cversion");
    wait_for(*refused);
    ASSERT_TRUE(refused->has_response);
    EXPECT_NE(refused->headers.find(L"Orvel-Response: error"), std::wstring::npos) << refused->headers;
    EXPECT_NE(refused->body.find("not allowed by ACL"), std::string::npos) << refused->body;

    // A request to no scheme of ours is left to the runtime: no deferral is taken.
    // Hosts that only start like the shell's are the network's too.
    for (const wchar_t* url : {L"https://crm.lumeqra.co/app.js", L"http://ipc.example.com/plugin%3Aapp%7Cversion",
                               L"http://ipcx.localhost/", L"http://orvel.localhost.example/index.html"}) {
        auto foreign = standin::raise_resource_request(L"GET", url, {}, "");
        pump();
        EXPECT_FALSE(foreign->completed) << to_utf8(url);
        EXPECT_FALSE(foreign->has_response) << to_utf8(url);
    }

    // The asset scheme answers through its own handler.
    auto asset = standin::raise_resource_request(L"GET", L"http://orvel.localhost/index.html", {}, "");
    wait_for(*asset);
    EXPECT_EQ(asset->status, 404);
    EXPECT_EQ(asset->reason, L"Not Found");
    EXPECT_EQ(asset->body, "no");
}

// Runs the main thread until `answer` is completed, or a minute has gone.
void wait_long_for(const standin::ResourceAnswer& answer)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!answer.completed && std::chrono::steady_clock::now() < deadline) {
        pump();
        if (!answer.completed)
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

std::shared_ptr<const std::string> patterned_body(std::size_t size)
{
    auto body = std::make_shared<std::string>(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        (*body)[i] = static_cast<char>((i * 131 + (i >> 16)) & 0xff);
    return body;
}

TEST(WebView2Host, HandsOnRequestBodiesReadWhileTheWindowGoesOn)
{
    auto fixture = created();
    ASSERT_TRUE(fixture);
    enum class Reading { at_once, in_main_thread_turns, on_a_worker };
    struct Case {
        const char* name;
        std::size_t size;
        std::size_t piece;
        bool agile;
        Reading reading;
    } cases[] = {
        {"empty stream", 0, 1, false, Reading::at_once},
        {"one byte at a time", 7, 1, false, Reading::at_once},
        {"just over what is read at once", (64 << 10) + 1, 1000, false, Reading::in_main_thread_turns},
        {"large, in uneven pieces", 40'000'037, 300'007, false, Reading::in_main_thread_turns},
        {"large, from a stream usable on any thread", 40'000'037, 300'007, true, Reading::on_a_worker},
    };
    for (const auto& c : cases) {
        fixture->asset_bodies.clear();
        auto body = patterned_body(c.size);
        standin::BodyStream stream;
        stream.piece = c.piece;
        stream.agile = c.agile;
        auto answer = standin::raise_resource_request(L"PUT", L"http://orvel.localhost/upload", body, stream);
        // The runtime's event has returned: a small body was handed on in it; the rest
        // of a larger one comes in while the main thread goes on with its work.
        EXPECT_EQ(fixture->asset_bodies.size(), c.reading == Reading::at_once ? 1u : 0u) << c.name;
        bool turn_while_reading = false;
        post([&] { turn_while_reading = fixture->asset_bodies.empty(); });
        wait_long_for(*answer);
        ASSERT_TRUE(answer->completed) << c.name;
        EXPECT_EQ(answer->status, 404) << c.name;
        ASSERT_EQ(fixture->asset_bodies.size(), 1u) << c.name;
        const auto& received = fixture->asset_bodies[0];
        EXPECT_EQ(stream.reads->delivered, c.size) << c.name;
        ASSERT_EQ(received.size(), c.size) << c.name;
        EXPECT_TRUE(std::equal(received.begin(), received.end(), reinterpret_cast<const std::uint8_t*>(body->data())))
            << c.name;
        // A stream bound to the main thread is read only there.
        EXPECT_EQ(stream.reads->off_its_thread, c.reading == Reading::on_a_worker) << c.name;
        if (c.reading == Reading::in_main_thread_turns) {
            EXPECT_TRUE(turn_while_reading) << c.name;
        }
    }
}

TEST(WebView2Host, AnswersABodyThatCannotBeReadWithAClearError)
{
    auto fixture = created();
    ASSERT_TRUE(fixture);
    struct Case {
        const char* name;
        std::size_t size;
        std::size_t fail_at;
    } cases[] = {
        {"at once", 1000, 0},
        {"part of the way", 12 << 20, 5 << 20},
    };
    for (const auto& c : cases) {
        standin::BodyStream stream;
        stream.fail_at = c.fail_at;
        auto answer =
            standin::raise_resource_request(L"POST", L"http://orvel.localhost/upload", patterned_body(c.size), stream);
        wait_long_for(*answer);
        ASSERT_TRUE(answer->completed) << c.name;
        EXPECT_EQ(answer->status, 500) << c.name;
        EXPECT_EQ(answer->reason, L"Internal Server Error") << c.name;
        EXPECT_EQ(answer->body, "failed to read the request body: " + hresult_text(STG_E_READFAULT)) << c.name;
        EXPECT_NE(answer->headers.find(L"Content-Type: text/plain"), std::wstring::npos) << c.name;
    }
    // The handler never sees a request whose body is incomplete.
    EXPECT_TRUE(fixture->asset_bodies.empty());

    // A web view that goes while its body is read ends the request without an answer.
    auto answer = standin::raise_resource_request(L"POST", L"http://orvel.localhost/upload", patterned_body(16 << 20), {});
    pump();
    fixture->host.reset();
    wait_long_for(*answer);
    EXPECT_TRUE(answer->completed);
    EXPECT_FALSE(answer->has_response);
    EXPECT_TRUE(fixture->asset_bodies.empty());
}

TEST(WebView2Host, ScreensARequestBeforeReadingItsBody)
{
    auto fixture = created();
    ASSERT_TRUE(fixture);
    constexpr std::size_t limit = 1 << 20;
    fixture->asset_screen = [](const SchemeRequest& head) -> SchemeScreening {
        if (head.url.ends_with("/answered"))
            return SchemeResponse {403, {{"Content-Type", "text/plain"}}, {'n', 'o'}};
        if (head.url.ends_with("/dropped"))
            return DropSchemeRequest {};
        return ReadSchemeBody {limit, {413, {{"Content-Type", "text/plain"}}, {'b', 'i', 'g'}}};
    };
    struct Case {
        const char* path;
        std::size_t size;
        int status;
        bool handed_on;
    } cases[] = {
        {"answered", 5 << 20, 403, false},
        // Refused at once, with no answer the page may read: the runtime lets go of it.
        {"dropped", 5 << 20, 403, false},
        {"bounded", limit, 404, true},
        {"bounded", limit + 1, 413, false},
        {"bounded", 5 << 20, 413, false},
    };
    for (const auto& c : cases) {
        fixture->asset_bodies.clear();
        standin::BodyStream stream;
        stream.piece = 300'007;
        const auto address = L"http://orvel.localhost/" + to_utf16(c.path);
        auto answer = standin::raise_resource_request(L"POST", address, patterned_body(c.size), stream);
        wait_long_for(*answer);
        EXPECT_TRUE(answer->completed) << c.path << " " << c.size;
        EXPECT_EQ(answer->status, c.status) << c.path << " " << c.size;
        if (c.path == std::string_view("dropped")) {
            EXPECT_EQ(answer->headers.find(L"Access-Control-Allow-Origin"), std::wstring::npos) << answer->headers;
            EXPECT_EQ(answer->body, "");
        }
        EXPECT_EQ(fixture->asset_bodies.size(), c.handed_on ? 1u : 0u) << c.path << " " << c.size;
        // Nothing of a body the headers settled is read, and nothing far past the bound.
        if (!c.handed_on) {
            EXPECT_LE(stream.reads->delivered, c.status == 413 ? limit + stream.piece : 0) << c.path << " " << c.size;
        }
    }
}

TEST(WebView2Host, AnswersARequestItsHandlerDroppedWithA500)
{
    auto fixture = created();
    ASSERT_TRUE(fixture);
    for (auto dropped : {Fixture::AssetAnswer::dropped, Fixture::AssetAnswer::dropped_on_a_worker}) {
        fixture->asset_answer = dropped;
        auto answer = standin::raise_resource_request(L"GET", L"http://orvel.localhost/index.html", {}, "");
        wait_long_for(*answer);
        ASSERT_TRUE(answer->completed);
        ASSERT_TRUE(answer->has_response);
        EXPECT_EQ(answer->status, 500);
        EXPECT_EQ(answer->body, "the request was dropped without an answer");
        EXPECT_NE(answer->headers.find(L"Content-Type: text/plain"), std::wstring::npos) << answer->headers;
    }
}

TEST(WebView2Host, AnswersMessagePostsOfTheCommittedDocumentOnlyAndRefusesRemotePages)
{
    auto fixture = created();
    ASSERT_TRUE(fixture);
    const std::wstring message = L"{\"cmd\":\"plugin:app|version\",\"callback\":21,\"error\":22,\"payload\":{},"
                                 L"\"options\":{},\"invokeKey\":\"" + to_utf16(invoke_key) + L"\"}";
    // Nothing speaks for the web view before its first document commits, nor while
    // a new load is pending, nor in the name of another origin.
    standin::post_web_message(L"https://crm.lumeqra.co/", message);
    EXPECT_FALSE(standin::raise_navigation_starting(L"https://crm.lumeqra.co/"));
    standin::finish_navigation(L"https://crm.lumeqra.co/");
    standin::post_web_message(L"https://evil.example/", message);
    pump();
    EXPECT_TRUE(standin::recorded().executed.empty());
    standin::post_web_message(L"https://crm.lumeqra.co/", message);
    for (int round = 0; round < 200 && standin::recorded().executed.empty(); ++round) {
        pump();
        Sleep(1);
    }
    ASSERT_EQ(standin::recorded().executed.size(), 1u);
    EXPECT_EQ(standin::recorded().executed[0], L"window.__ORVEL_BRIDGE__.runCallback(21, \"1.0.0\")");

    EXPECT_FALSE(standin::raise_navigation_starting(L"https://evil.example/"));
    standin::post_web_message(L"https://crm.lumeqra.co/", message);
    pump();
    EXPECT_EQ(standin::recorded().executed.size(), 1u) << "a message while a load is pending";
    standin::finish_navigation(L"https://evil.example/");
    standin::post_web_message(L"https://evil.example/", message);
    for (int round = 0; round < 200 && standin::recorded().executed.size() < 2; ++round) {
        pump();
        Sleep(1);
    }
    ASSERT_EQ(standin::recorded().executed.size(), 2u);
    const std::string refusal = to_utf8(standin::recorded().executed[1]);
    EXPECT_TRUE(refusal.starts_with("window.__ORVEL_BRIDGE__.runCallback(22, ")) << refusal;
    EXPECT_NE(refusal.find("Command plugin:app|version not allowed by ACL"), std::string::npos) << refusal;
}

// The runtime runs every start-up script in child frames too, and raises a child
// frame's posts on that frame's own WebMessageReceived. With the application's scripts
// (the bridge and its key), a same-origin frame at the top document's very address:
// its document's run is written out for win32.child_frame_run, which runs it as a
// child frame under node and finds that it did nothing; its post is never answered.
TEST(WebView2Host, AChildFrameGetsNoBridgeAndIsNeverHeardAsTheTopDocument)
{
    auto fixture = Fixture::make({});
    ASSERT_TRUE(fixture);
    auto& host_fixture = **fixture;
    window::StartupScriptParts parts;
    parts.message_post_shim = window::message_post_shim(WebEngine::webview2);
    parts.bridge = bridge::bridge_scripts({invoke_key, "main", WebEngine::webview2, false,
                                           host_fixture.context.config.security.bridge_pattern,
                                           host_fixture.context.config.security.freeze_prototype});
    host_fixture.scripts = window::assemble_startup_scripts(parts);
    auto done = host_fixture.create();
    ASSERT_TRUE(done) << done.error().message();
    standin::finish_navigation(L"https://crm.lumeqra.co/");

    const int frame = standin::create_child_frame(L"inbox");
    ASSERT_EQ(standin::recorded().child_frame_runs.size(), 1u);
    const auto& run = standin::recorded().child_frame_runs[0];
    ASSERT_EQ(run.size(), host_fixture.scripts.size() + 1) << "the bridge's scripts and window.open's";
    {
        // The key first, then each script as the frame's document ran it.
        std::ofstream out("child_frame_run.bin", std::ios::binary | std::ios::trunc);
        out << invoke_key;
        for (const auto& script : run)
            out << '\0' << to_utf8(script);
        ASSERT_TRUE(out.good());
    }

    const std::wstring message = L"{\"cmd\":\"plugin:app|version\",\"callback\":21,\"error\":22,\"payload\":{},"
                                 L"\"options\":{},\"invokeKey\":\"" + to_utf16(invoke_key) + L"\"}";
    standin::post_frame_message(frame, L"https://crm.lumeqra.co/", message);
    for (int round = 0; round < 50; ++round) {
        pump();
        Sleep(1);
    }
    EXPECT_TRUE(standin::recorded().executed.empty()) << "a child frame's post was answered as the top document's";
    // The same post from the top document is answered.
    standin::post_web_message(L"https://crm.lumeqra.co/", message);
    for (int round = 0; round < 200 && standin::recorded().executed.empty(); ++round) {
        pump();
        Sleep(1);
    }
    EXPECT_EQ(standin::recorded().executed.size(), 1u);
}

TEST(WebView2Host, GrantsTheRuntimesNotificationsToTheHostedOriginAlone)
{
    auto fixture = created();
    ASSERT_TRUE(fixture);
    const struct {
        const wchar_t* uri;
        COREWEBVIEW2_PERMISSION_KIND kind;
        COREWEBVIEW2_PERMISSION_STATE answer;
    } cases[] = {
        // The hosted origin's frames, workers and service worker.
        {L"https://crm.lumeqra.co/inbox/frame.html", COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS,
         COREWEBVIEW2_PERMISSION_STATE_ALLOW},
        {L"https://crm.lumeqra.co/sw.js", COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS, COREWEBVIEW2_PERMISSION_STATE_ALLOW},
        // Every other origin, look-alikes included.
        {L"https://elsewhere.example/", COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS, COREWEBVIEW2_PERMISSION_STATE_DENY},
        {L"http://crm.lumeqra.co/", COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS, COREWEBVIEW2_PERMISSION_STATE_DENY},
        {L"https://crm.lumeqra.co:8443/", COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS, COREWEBVIEW2_PERMISSION_STATE_DENY},
        {L"https://crm.lumeqra.co.example/", COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS,
         COREWEBVIEW2_PERMISSION_STATE_DENY},
        {L"not a url", COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS, COREWEBVIEW2_PERMISSION_STATE_DENY},
        // Other kinds stay the runtime's.
        {L"https://crm.lumeqra.co/", COREWEBVIEW2_PERMISSION_KIND_CAMERA, COREWEBVIEW2_PERMISSION_STATE_DEFAULT},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(standin::raise_permission_requested(each.uri, each.kind), each.answer)
            << std::string(each.uri, each.uri + wcslen(each.uri));
    }
}

// Toasts as the shell's delivery would show them; their events are played by the test.
class RecordingDelivery final : public ToastDelivery {
public:
    Result<void> show_toast(const ToastRequest& request) override
    {
        std::lock_guard hold(lock);
        requests.push_back(request);
        return {};
    }
    void set_event_sink(ToastEventSink given) override { sink = std::move(given); }
    void withdraw(std::uint64_t id) override
    {
        std::lock_guard hold(lock);
        withdrawn.push_back(id);
    }
    // The toasts handed off so far, once there are `count` (they go out on a worker).
    std::vector<ToastRequest> handed_off(std::size_t count)
    {
        for (int round = 0; round < 500; ++round) {
            {
                std::lock_guard hold(lock);
                if (requests.size() >= count)
                    return requests;
            }
            pump();
            Sleep(2);
        }
        std::lock_guard hold(lock);
        return requests;
    }

    std::mutex lock;
    std::vector<ToastRequest> requests;
    std::vector<std::uint64_t> withdrawn;
    ToastEventSink sink;
};

// The runtime's own notifications (ICoreWebView2_24) of the hosted origin go through
// the shell's notification service and delivery, and what becomes of each toast goes
// back to the runtime; any other origin's are left to the runtime.
TEST(WebView2Host, TakesOverTheRuntimesOwnNotificationsOfTheHostedOrigin)
{
    auto made = Fixture::make({});
    ASSERT_TRUE(made);
    auto& fixture = **made;
    auto delivery = std::make_shared<RecordingDelivery>();
    notification::NotificationService service("Product", delivery);
    std::vector<std::string> raised;
    notification::NotificationHost windows;
    windows.bring_to_front = [&raised](const std::string& label, const std::string&) { raised.push_back(label); };
    service.connect(std::move(windows));
    fixture.engine_notifications = service.engine_notifications();
    auto done = fixture.create();
    ASSERT_TRUE(done) << done.error().message();
    const auto toast_event = [&delivery](ToastEvent::Kind kind, std::uint64_t id) {
        delivery->sink({kind, id, ""});
        pump();
    };

    standin::RaisedNotification call {L"https://crm.lumeqra.co/", L"Incoming call", L"Ada Lovelace", L"call",
                                      L"https://crm.lumeqra.co/ada.png", false, true, true};
    auto first = standin::raise_notification(call);
    EXPECT_TRUE(first->handled);
    auto requests = delivery->handed_off(1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].title, "Incoming call");
    EXPECT_EQ(requests[0].body, "Ada Lovelace");
    EXPECT_EQ(requests[0].tag, "call");
    EXPECT_EQ(requests[0].origin, "https://crm.lumeqra.co");
    EXPECT_EQ(requests[0].icon_path, "") << "the shell shows no icon it did not get as the page's PNG";
    EXPECT_EQ(requests[0].sound, std::nullopt) << "silent";
    EXPECT_TRUE(requests[0].require_interaction);
    EXPECT_TRUE(requests[0].renotify);
    const auto id = requests[0].id;
    EXPECT_TRUE(first->reports.empty()) << "shown only once the desktop shows it";
    toast_event(ToastEvent::Kind::shown, id);
    EXPECT_EQ(first->reports, std::vector<std::string> {"ReportShown"});
    toast_event(ToastEvent::Kind::clicked, id);
    EXPECT_EQ(first->reports, (std::vector<std::string> {"ReportShown", "ReportClicked"}));
    EXPECT_EQ(raised, std::vector<std::string> {"main"}) << "a click brings the window forward";
    toast_event(ToastEvent::Kind::closed, id);
    toast_event(ToastEvent::Kind::clicked, id);
    EXPECT_EQ(first->reports, (std::vector<std::string> {"ReportShown", "ReportClicked", "ReportClosed"}));

    // The page closes the next one itself: its toast is withdrawn, nothing reported back.
    call.tag = L"";
    auto second = standin::raise_notification(call);
    requests = delivery->handed_off(2);
    ASSERT_EQ(requests.size(), 2u);
    standin::request_notification_close(*second);
    toast_event(ToastEvent::Kind::closed, requests[1].id);
    EXPECT_EQ(delivery->withdrawn, std::vector<std::uint64_t> {requests[1].id});
    EXPECT_TRUE(second->reports.empty());

    // Every other origin stays the runtime's, look-alikes included.
    for (const wchar_t* origin : {L"https://elsewhere.example/", L"http://crm.lumeqra.co/",
                                  L"https://crm.lumeqra.co:8443/", L"https://crm.lumeqra.co.example/", L""}) {
        call.sender_origin = origin;
        EXPECT_FALSE(standin::raise_notification(call)->handled) << to_utf8(origin);
    }
    pump();
    EXPECT_EQ(delivery->handed_off(2).size(), 2u);
}

TEST(WebView2Host, AnOlderRuntimeKeepsItsOwnNotifications)
{
    standin::Behaviour older;
    older.newer_interfaces = false;
    auto made = Fixture::make(older);
    ASSERT_TRUE(made);
    auto delivery = std::make_shared<RecordingDelivery>();
    notification::NotificationService service("Product", delivery);
    (*made)->engine_notifications = service.engine_notifications();
    auto done = (*made)->create();
    ASSERT_TRUE(done) << done.error().message();
    const auto& calls = standin::recorded().calls;
    EXPECT_EQ(std::find(calls.begin(), calls.end(), "add_NotificationReceived"), calls.end());
}

TEST(WebView2Host, SwallowsNewWindowsAndPassesOnThePagesOwnEvents)
{
    auto fixture = created();
    ASSERT_TRUE(fixture);

    // A request the host marks handled without a new web view opens nothing, and the
    // runtime then answers window.open with a dummy window object (Microsoft,
    // ICoreWebView2NewWindowRequestedEventArgs::put_Handled); only a request with
    // "noopener" is answered null (HTML's window open steps). The host's start-up script,
    // run in every frame, makes every window.open such a request (its run under node is
    // script.window_open_test).
    EXPECT_EQ(standin::raise_new_window(L"https://elsewhere.example/"), standin::OpenedWindow::dummy)
        << "a link to a new window opens nothing";
    EXPECT_EQ(standin::raise_new_window(L"https://elsewhere.example/", L"noopener"), standin::OpenedWindow::null);
    const auto& scripts = standin::recorded().scripts;
    EXPECT_NE(std::find(scripts.begin(), scripts.end(), to_utf16(scripts::window_open_webview2)), scripts.end())
        << "window.open is not made a request with noopener in every frame";
    EXPECT_TRUE(standin::recorded().navigations.size() == 1) << "only the start address";

    EXPECT_FALSE(standin::raise_navigation_starting(L"https://crm.lumeqra.co/next"));
    EXPECT_TRUE(standin::raise_navigation_starting(L"https://blocked.example/"));
    EXPECT_EQ(fixture->navigations_asked, (std::vector<std::string> {"https://crm.lumeqra.co/next", "https://blocked.example/"}));

    // An allowed navigation starts; the refused one never does. The new document is
    // committed on ContentLoading, before NavigationCompleted finishes it.
    standin::finish_navigation(L"https://crm.lumeqra.co/next");
    const std::string next = "https://crm.lumeqra.co/next";
    const std::vector<std::pair<PageLoad, std::string>> expected_loads = {
        {PageLoad::started, next}, {PageLoad::committed, next}, {PageLoad::finished, next}};
    EXPECT_EQ(fixture->loads, expected_loads);
    EXPECT_EQ(fixture->host->url(), "https://crm.lumeqra.co/next");

    // Custom-scheme addresses go to the runtime in their http form.
    fixture->host->navigate("orvel://localhost/index.html");
    EXPECT_EQ(standin::recorded().navigations.back(), L"http://orvel.localhost/index.html");

    // The page's close request (window.close()) is ignored: the page stays.
    standin::raise_window_close_requested();
    pump();
    EXPECT_FALSE(standin::recorded().controller_closed);
    EXPECT_TRUE(IsWindow(fixture->host->host_window()));

    // Destroying the web view closes the controller and its host window; the main
    // window stays.
    HWND host_window = fixture->host->host_window();
    fixture->host->destroy();
    EXPECT_TRUE(standin::recorded().controller_closed);
    EXPECT_FALSE(IsWindow(host_window));
    EXPECT_TRUE(IsWindow(fixture->parent));
}

TEST(WebView2Host, KeysThatAreMenuAcceleratorsNeverReachThePage)
{
    auto fixture = created();
    ASSERT_TRUE(fixture);
    struct Case {
        const char* name;
        COREWEBVIEW2_KEY_EVENT_KIND kind;
        UINT key;
        bool offered;
        bool handled;
    } cases[] = {
        {"an accelerator", COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, 'S', true, true},
        {"with Alt held", COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN, 'S', true, true},
        {"another key goes on to the page", COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, 'A', true, false},
        {"a release", COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP, 'S', false, false},
        {"a release with Alt", COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_UP, 'S', false, false},
        {"no virtual key", COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, 0x1'0053, false, false},
    };
    for (const auto& c : cases) {
        fixture->keys_offered.clear();
        EXPECT_EQ(standin::raise_accelerator_key(c.kind, c.key), c.handled) << c.name;
        EXPECT_EQ(fixture->keys_offered.size(), c.offered ? 1u : 0u) << c.name;
    }
}

// The main window as the shell makes it, with its drop target, and what it reports.
struct ShellWindow {
    std::vector<WindowEvent::Kind> events;
    std::unique_ptr<Runtime> runtime;
    std::unique_ptr<Window> window;

    HWND native() const { return static_cast<Win32Window&>(*window).native(); }
};

// Leaves the drop to the target once the drag has entered and moved a little, the way a
// person lets go of the button.
class DropAfterAMove final : public IDropSource {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        *out = iid == IID_IUnknown || iid == IID_IDropSource ? this : nullptr;
        return *out ? S_OK : E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL, DWORD) override
    {
        return ++m_asked >= 4 ? DRAGDROP_S_DROP : S_OK;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }

private:
    int m_asked = 0;
};

// Drags a file onto the middle of `target` with the system's drag loop.
HRESULT drag_file_onto(HWND target)
{
    RECT rect {};
    GetWindowRect(target, &rect);
    SetCursorPos((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    FakeDragData file(std::wstring(L"C:\\report.pdf\0", 14));
    DropAfterAMove source;
    DWORD effect = DROPEFFECT_NONE;
    return DoDragDrop(&file, &source, DROPEFFECT_COPY, &effect);
}

// The stand-in's windows are in this process. The real runtime's window in windowed
// hosting is its browser process's, which this cannot show: README, "Files dropped on
// the page", and the real-machine check-list.
TEST(WebView2Host, FilesDroppedOnTheRuntimesWindowsReachTheShell)
{
    ShellWindow shell;
    auto runtime = create_runtime();
    ASSERT_TRUE(runtime) << runtime.error().message();
    shell.runtime = std::move(*runtime);
    auto fixture = Fixture::make({});
    ASSERT_TRUE(fixture);
    WindowCallbacks callbacks;
    callbacks.on_event = [&shell](const WindowEvent& event) { shell.events.push_back(event.kind); };
    auto window = shell.runtime->create_window((*fixture)->context.config.windows.at(0), std::move(callbacks));
    ASSERT_TRUE(window) << window.error().message();
    shell.window = std::move(*window);
    ASSERT_TRUE((*fixture)->context.config.windows.at(0).drag_drop_enabled);
    (*fixture)->children_changed = [&shell] { static_cast<Win32Window&>(*shell.window).register_drop_target_on_children(); };
    ASSERT_TRUE((*fixture)->create(SchemeForms::http, shell.native()));
    SetForegroundWindow(shell.native());
    pump();

    const auto dropped_on = [&shell](HWND target) {
        shell.events.clear();
        const HRESULT outcome = drag_file_onto(target);
        pump();
        return outcome;
    };
    const auto saw = [&shell](WindowEvent::Kind kind) {
        return std::find(shell.events.begin(), shell.events.end(), kind) != shell.events.end();
    };
    ASSERT_EQ(standin::recorded().browser_windows.size(), 1u);
    EXPECT_EQ(dropped_on(standin::recorded().browser_windows[0]), DRAGDROP_S_DROP);
    EXPECT_TRUE(saw(WindowEvent::Kind::drag_enter));
    EXPECT_TRUE(saw(WindowEvent::Kind::drag_drop));

    // A window the runtime adds later is taken over once it has set it up.
    HWND later = standin::add_browser_window();
    pump();
    EXPECT_EQ(dropped_on(later), DRAGDROP_S_DROP);
    EXPECT_TRUE(saw(WindowEvent::Kind::drag_drop));
    EXPECT_EQ(standin::recorded().runtime_drop_calls, 0) << "the runtime's own target took part in a drag";
}

TEST(WebView2Host, CreationFailuresCarryTheSystemText)
{
    struct Case {
        const char* name;
        HRESULT environment;
        HRESULT controller;
        HRESULT reported;
    } cases[] = {
        // The official loader, told that the runtime failed to make the environment,
        // looks for another runtime and reports that it found none.
        {"environment", E_ACCESSDENIED, S_OK, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
        {"controller", S_OK, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
    };
    for (const auto& c : cases) {
        standin::Behaviour failing;
        failing.environment_result = c.environment;
        failing.controller_result = c.controller;
        auto fixture = Fixture::make(failing);
        ASSERT_TRUE(fixture);
        auto done = (*fixture)->create();
        ASSERT_FALSE(done) << c.name;
        EXPECT_EQ(done.error().message(), "failed to create webview: WebView2 error: " + hresult_text(c.reported)) << c.name;
        EXPECT_FALSE(hresult_text(c.reported).empty());
        EXPECT_EQ((*fixture)->runtime_failures, 1) << c.name;
    }
}

TEST(WebView2Host, ARegistrationTheRuntimeRefusesEndsCreation)
{
    struct Case {
        const char* failing_call;
        bool newer_interfaces;
        const char* reported;  // the registration named in the failure
    } cases[] = {
        {"add_WindowCloseRequested", true, "add_WindowCloseRequested"},
        {"add_NavigationStarting", true, "add_NavigationStarting"},
        {"add_PermissionRequested", true, "add_PermissionRequested"},
        {"add_ProcessFailed", true, "add_ProcessFailed"},
        {"add_AcceleratorKeyPressed", true, "add_AcceleratorKeyPressed"},
        {"add_WebMessageReceived", true, "add_WebMessageReceived"},
        {"add_WebResourceRequested", true, "add_WebResourceRequested"},
        {"AddScriptToExecuteOnDocumentCreated", true, "AddScriptToExecuteOnDocumentCreated"},
        {"AddWebResourceRequestedFilter http://ipc", false, "AddWebResourceRequestedFilter"},
        // Both filter forms refused: the plain one, tried last, is named.
        {"AddWebResourceRequestedFilter", true, "AddWebResourceRequestedFilter"},
    };
    for (const auto& c : cases) {
        standin::Behaviour failing;
        failing.newer_interfaces = c.newer_interfaces;
        failing.failing_call = c.failing_call;
        failing.failing_result = E_ACCESSDENIED;
        auto fixture = Fixture::make(failing);
        ASSERT_TRUE(fixture);
        auto done = (*fixture)->create();
        ASSERT_FALSE(done) << c.failing_call;
        EXPECT_EQ(done.error().message(), std::string("failed to create webview: WebView2 error: ") + c.reported + ": "
                                              + hresult_text(E_ACCESSDENIED))
            << c.failing_call;
        EXPECT_EQ((*fixture)->runtime_failures, 1) << c.failing_call;
        const auto& calls = standin::recorded().calls;
        EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& call) { return call.starts_with("Navigate"); }), 0)
            << c.failing_call << ": no page without its bridge";
    }
    // A fallback that works is no failure.
    standin::Behaviour newer_filter_refused;
    newer_filter_refused.failing_call = "AddWebResourceRequestedFilterWithRequestSourceKinds";
    auto fixture = created(newer_filter_refused);
    ASSERT_TRUE(fixture);
    EXPECT_EQ(fixture->runtime_failures, 0);
}

TEST(WebView2Host, ReloadsTheStartAddressWhenThePageProcessDiesAsTheHookAllows)
{
    auto fixture = created();
    ASSERT_TRUE(fixture);
    const auto navigations = standin::recorded().navigations.size();
    EXPECT_TRUE(fixture->host->page_responsive());
    standin::raise_process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE);
    pump();
    EXPECT_EQ(fixture->process_gone, 0);  // only an exited page process counts
    EXPECT_FALSE(fixture->host->page_responsive()) << "a hung page cannot hold the window";
    standin::finish_navigation(L"https://crm.lumeqra.co/");
    EXPECT_TRUE(fixture->host->page_responsive()) << "a new document answers again";
    standin::raise_process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
    pump();
    ASSERT_EQ(standin::recorded().navigations.size(), navigations + 1);
    EXPECT_EQ(standin::recorded().navigations.back(), L"https://crm.lumeqra.co/");
    standin::raise_process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
    pump();
    EXPECT_EQ(fixture->process_gone, 2);
    EXPECT_EQ(standin::recorded().navigations.size(), navigations + 1);  // the hook refused the second
}

TEST(WebView2Host, ANewWebViewTakesOverWhenTheBrowserProcessDiesAsTheHookAllows)
{
    auto fixture = created();
    ASSERT_TRUE(fixture);
    const auto count = [](const std::string& call) {
        const auto& calls = standin::recorded().calls;
        return std::count(calls.begin(), calls.end(), call);
    };
    const auto first_wiring = wiring(standin::recorded().calls);
    const auto before = standin::recorded().calls.size();
    standin::raise_process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
    EXPECT_EQ(count("CreateCoreWebView2Controller"), 1) << "not inside the runtime's event";
    pump();
    EXPECT_EQ(fixture->process_gone, 1);
    EXPECT_TRUE(standin::recorded().controller_closed);
    EXPECT_EQ(count("CreateWebViewEnvironmentWithOptionsInternal"), 1) << "before the browser process exited";
    standin::raise_browser_process_exited();
    EXPECT_EQ(count("CreateWebViewEnvironmentWithOptionsInternal"), 1) << "not inside the runtime's event";
    pump();
    EXPECT_EQ(count("CreateWebViewEnvironmentWithOptionsInternal"), 2);
    EXPECT_EQ(count("CreateCoreWebView2Controller"), 2);
    // The new web view is wired exactly as the first was, and loads the start address.
    const auto& calls = standin::recorded().calls;
    EXPECT_EQ(wiring(std::vector<std::string>(calls.begin() + static_cast<std::ptrdiff_t>(before), calls.end())),
              first_wiring);
    EXPECT_EQ(standin::recorded().navigations.back(), L"https://crm.lumeqra.co/");
    EXPECT_EQ(standin::recorded().controller_parent, fixture->host->host_window());
    // The bridge answers through it.
    auto answer = ipc_request(L"https://crm.lumeqra.co", L"plugin%3Aapp%7Cversion");
    wait_for(*answer);
    EXPECT_EQ(answer->status, 200);

    // The hook refuses the next: the shell does not keep starting runtimes.
    standin::raise_process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
    pump();
    standin::raise_browser_process_exited();
    pump();
    EXPECT_EQ(fixture->process_gone, 2);
    EXPECT_EQ(count("CreateCoreWebView2Controller"), 2);
}

TEST(WebView2Host, ANewEnvironmentThatFailsIsTriedAFewTimesWithPausesThenShown)
{
    auto fixture = created();
    ASSERT_TRUE(fixture);
    const auto environments = [] {
        const auto& calls = standin::recorded().calls;
        return std::count(calls.begin(), calls.end(), "CreateWebViewEnvironmentWithOptionsInternal");
    };
    standin::behaviour().environment_result = E_ACCESSDENIED;
    standin::raise_process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
    pump();
    standin::raise_browser_process_exited();
    pump();
    EXPECT_EQ(environments(), 2);
    EXPECT_EQ(fixture->runtime_failures, 0) << "not shown before the last attempt";
    const DWORD start = GetTickCount();
    while (environments() < 5 && GetTickCount() - start < 10000) {
        pump();
        Sleep(10);
    }
    pump();
    EXPECT_EQ(environments(), 5);
    EXPECT_GE(GetTickCount() - start, 250u + 500u + 1000u - 100u) << "the pauses grow";
    EXPECT_EQ(fixture->runtime_failures, 1);
}

// The host's share of one IPC request: from the runtime raising WebResourceRequested
// to the completed deferral, through the real bridge.
int bench()
{
    auto fixture = Fixture::make({});
    if (!fixture || !(*fixture)->create()) {
        std::fprintf(stderr, "could not create the host\n");
        return 1;
    }
    constexpr int warm_up = 200;
    constexpr int rounds = 5000;
    double best = 1e9;
    for (int pass = 0; pass < 3; ++pass) {
        const int count = pass == 0 ? warm_up : rounds;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i) {
            auto answer = ipc_request(L"https://crm.lumeqra.co", L"plugin%3Aapp%7Cversion");
            while (!answer->completed)
                pump();
        }
        const double micros =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / count;
        if (pass > 0)
            best = std::min(best, micros);
    }
    std::printf("webview2 host, one IPC request (plugin:app|version) from WebResourceRequested to the completed "
                "deferral: %.1f us (best of 2 x %d)\n",
                best, rounds);

    // A large upload: how long until it is handed on, the longest the main thread was
    // held at once while it was read (the event itself, or one turn of its loop), and
    // the turn that hands it on (which includes the handler's own work with it).
    constexpr std::size_t upload_bytes = 32 << 20;
    auto body = patterned_body(upload_bytes);
    standin::BodyStream stream;
    stream.piece = 256 << 10;
    auto& host_fixture = **fixture;
    const auto start = std::chrono::steady_clock::now();
    auto answer = standin::raise_resource_request(L"PUT", L"http://orvel.localhost/upload", body, stream);
    auto longest_reading = std::chrono::steady_clock::now() - start;
    auto handing_on = longest_reading;
    while (!answer->completed) {
        const auto turn = std::chrono::steady_clock::now();
        const bool was_reading = host_fixture.asset_bodies.empty();
        pump();
        const auto took = std::chrono::steady_clock::now() - turn;
        if (was_reading && host_fixture.asset_bodies.empty())
            longest_reading = std::max(longest_reading, took);
        else if (was_reading)
            handing_on = took;
        if (!answer->completed)
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    const auto total = std::chrono::steady_clock::now() - start;
    const auto ms = [](auto duration) { return std::chrono::duration<double, std::milli>(duration).count(); };
    std::printf("webview2 host, a %zu MB body from a main-thread stream in %zu KB pieces: handed on after %.0f ms; "
                "longest hold of the main thread while reading %.1f ms; the turn handing it on %.1f ms\n",
                upload_bytes >> 20, stream.piece >> 10, ms(total), ms(longest_reading), ms(handing_on));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--bench") == 0)
        return bench();
    // The main thread is a single-threaded apartment, as the shell's runtime makes it.
    OleInitialize(nullptr);
    testing::InitGoogleTest(&argc, argv);
    const int failed = RUN_ALL_TESTS();
    OleUninitialize();
    return failed;
}
