#pragma once

// What the checks of the backend in a real window share: the main window's
// configuration, a record of its callbacks, and a message pump.

#include "config/app_context.h"
#include "platform/platform.h"
#include "platform/win32/windows_headers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>

namespace kole::platform {

inline config::WindowConfig main_window_config()
{
    auto context = config::build_app_context(platform::WebEngine::webview2);
    EXPECT_TRUE(context.ok());
    return context->config.windows.at(0);
}

struct Recorded {
    std::vector<WindowEvent::Kind> events;
    int close_requests = 0;
    CloseDecision decision = CloseDecision::keep_open;
};

inline WindowCallbacks recording(Recorded& recorded)
{
    WindowCallbacks callbacks;
    callbacks.on_event = [&recorded](const WindowEvent& event) { recorded.events.push_back(event.kind); };
    callbacks.on_close_requested = [&recorded] {
        ++recorded.close_requests;
        return recorded.decision;
    };
    return callbacks;
}

inline bool saw(const Recorded& recorded, WindowEvent::Kind kind)
{
    return std::find(recorded.events.begin(), recorded.events.end(), kind) != recorded.events.end();
}

// Runs the thread's messages until `done` says so, or for `limit` at most; true if done.
inline bool pump_until(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::milliseconds(5000))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

// Runs the messages already queued.
inline void pump()
{
    pump_until([] { return false; }, std::chrono::milliseconds(100));
}

}  // namespace kole::platform
