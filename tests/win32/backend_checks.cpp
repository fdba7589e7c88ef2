// The Windows backend in a real window: run under wine on a virtual display. The main
// window, posting from other threads, the close decision, and the process facilities.

#include "backend_fixture.h"
#include "config/default_icon.h"
#include "platform/win32/text.h"
#include "platform/win32/theme.h"
#include "platform/win32/win32_window.h"
#include "platform/win32/windows_headers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <thread>

namespace kole::platform {
namespace {

TEST(Win32Backend, MainWindowWithTitleSizeAndClass)
{
    auto runtime = create_runtime();
    ASSERT_TRUE(runtime) << runtime.error().message();
    // Declared after the runtime and before the window. Locals are destroyed in reverse, so the
    // window goes first, while the record its callbacks write to and the runtime still exist.
    Recorded recorded;
    const auto config = main_window_config();
    auto window = (*runtime)->create_window(config, recording(recorded));
    ASSERT_TRUE(window) << window.error().message();

    EXPECT_EQ((*window)->title(), "KOLE-CRM");
    // At this scale logical and physical sizes are equal, so the numbers below hold in either
    // unit.
    EXPECT_EQ((*window)->scale_factor(), 1.0) << "the virtual display runs at 96 DPI";
    EXPECT_EQ((*window)->inner_size().width, 1024u);
    EXPECT_EQ((*window)->inner_size().height, 768u);
    // Greater than 1023 means at least 1024: the frame may add to the width but must not take from
    // it.
    EXPECT_GT((*window)->outer_size().width, 1024u - 1);
    const auto state = (*window)->state();
    EXPECT_TRUE(state.visible);
    EXPECT_TRUE(state.resizable);
    EXPECT_TRUE(state.maximizable);
    EXPECT_FALSE(state.maximized);

    // Holds because this program runs against the Windows backend, whose windows are of this
    // class; the cast itself checks nothing.
    auto& native = static_cast<win32::Win32Window&>(**window);
    // Searches the top-level windows of the whole desktop by class and title, so another running
    // window with the same pair could be found instead.
    EXPECT_EQ(FindWindowW(L"Window Class", L"KOLE-CRM"), native.native());

    // The default icon becomes the window's icon; images of the wrong size are ignored.
    (*window)->set_icon({config::default_icon_rgba(), 16, 16});
    const auto icon = SendMessageW(native.native(), WM_GETICON, ICON_SMALL, 0);
    EXPECT_NE(icon, 0);
    // A 16 by 16 RGBA image needs 16 * 16 * 4 = 1024 bytes. Eight bytes fit neither that size nor
    // the 0 by 0 given in the second call.
    const std::uint8_t short_image[8] = {};
    (*window)->set_icon({short_image, 16, 16});
    (*window)->set_icon({short_image, 0, 0});
    // The same handle as before shows that the refused images neither replaced nor removed the
    // icon.
    EXPECT_EQ(SendMessageW(native.native(), WM_GETICON, ICON_SMALL, 0), icon);

    // Maximising reports the new size.
    recorded.events.clear();
    (*window)->set_maximized(true);
    EXPECT_TRUE((*window)->state().maximized);
    // No messages are pumped in between, so the event has to be recorded while set_maximized is
    // still running.
    EXPECT_TRUE(saw(recorded, WindowEvent::Kind::resized));
    (*window)->set_maximized(false);
    EXPECT_EQ((*window)->inner_size().width, 1024u);
}

TEST(Win32Backend, CloseFollowsTheApplicationsDecision)
{
    auto runtime = create_runtime();
    ASSERT_TRUE(runtime);
    Recorded recorded;
    auto window = (*runtime)->create_window(main_window_config(), recording(recorded));
    ASSERT_TRUE(window);
    // Kept apart from the window object, because the native window is destroyed below while the
    // object lives on.
    HWND handle = static_cast<win32::Win32Window&>(**window).native();

    recorded.decision = CloseDecision::keep_open;
    // Sent from the window's own thread, the message goes straight to its window procedure. The
    // decision has been carried out when the call returns, and no pump is needed.
    SendMessageW(handle, WM_CLOSE, 0, 0);
    EXPECT_EQ(recorded.close_requests, 1);
    EXPECT_TRUE(IsWindow(handle));
    EXPECT_FALSE(saw(recorded, WindowEvent::Kind::destroyed));

    recorded.decision = CloseDecision::close;
    SendMessageW(handle, WM_CLOSE, 0, 0);
    // The count runs on from the refused request: the application is asked again each time and its
    // earlier answer is not remembered.
    EXPECT_EQ(recorded.close_requests, 2);
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_TRUE(saw(recorded, WindowEvent::Kind::destroyed));
    // The object outlives its native window and must still answer calls, here with an empty title.
    EXPECT_EQ((*window)->title(), "");
}

TEST(Win32Backend, PostedWorkRunsOnTheMainThreadInOrder)
{
    auto runtime = create_runtime();
    ASSERT_TRUE(runtime);
    auto& loop = **runtime;
    const auto main_thread = std::this_thread::get_id();
    constexpr int per_thread = 500;
    std::vector<int> first;
    std::vector<int> second;
    // These variables need no lock: the posted work that writes them is meant to run on the main
    // thread alone, and they are read after run has returned.
    bool all_on_main = true;
    std::vector<std::thread> posters;

    // The posting threads are started from the callback given to run, so they post to a loop that
    // has started.
    const int code = loop.run([&] {
        for (auto* list : {&first, &second}) {
            // The list pointer is copied, as the loop variable moves on before the thread reads
            // it. The counter in the inner lambda is copied for the same reason.
            posters.emplace_back([&, list] {
                for (int i = 0; i < per_thread; ++i)
                    loop.post([&, list, i] {
                        all_on_main = all_on_main && std::this_thread::get_id() == main_thread;
                        list->push_back(i);
                    });
            });
        }
        // Joining on the main thread would block the loop, so a helper does it. It posts the quit
        // only after both posters have ended, which places it behind all 1000 pieces of work; an
        // earlier quit could cut the lists short.
        std::thread([&] {
            for (auto& poster : posters)
                poster.join();
            loop.post([&] { loop.quit(7); });
        }).detach();
    });
    EXPECT_EQ(code, 7);
    EXPECT_TRUE(all_on_main);
    ASSERT_EQ(first.size(), std::size_t {per_thread});
    ASSERT_EQ(second.size(), std::size_t {per_thread});
    // Order is promised for the posts of one thread. How the two lists interleave is left open,
    // hence one list per thread.
    for (int i = 0; i < per_thread; ++i) {
        EXPECT_EQ(first[i], i);
        EXPECT_EQ(second[i], i);
    }
}

TEST(Win32Backend, KnownFoldersResolve)
{
    for (auto folder : {KnownFolder::local_app_data, KnownFolder::roaming_app_data, KnownFolder::cache,
                        KnownFolder::config, KnownFolder::home, KnownFolder::documents, KnownFolder::temp}) {
        auto path = known_folder(folder);
        ASSERT_TRUE(path) << static_cast<int>(folder);
        EXPECT_TRUE(path->is_absolute()) << path->string();
        EXPECT_TRUE(std::filesystem::is_directory(*path)) << path->string();
    }
    // Windows has no separate per-user cache folder, so both names lead to the same place.
    EXPECT_EQ(known_folder(KnownFolder::local_app_data), known_folder(KnownFolder::cache));
    const auto local = known_folder(KnownFolder::local_app_data)->wstring();
    // The second ending is the profile layout of older Windows versions.
    EXPECT_TRUE(local.ends_with(L"\\AppData\\Local") || local.ends_with(L"\\Local Settings\\Application Data"))
        << win32::to_utf8(local);
}

TEST(Win32Backend, RandomBytesDifferBetweenCalls)
{
    // With 32 bytes, equal results by chance are out of the question, so a match below means the
    // buffers were not filled with fresh values.
    std::vector<std::uint8_t> a(32);
    std::vector<std::uint8_t> b(32);
    ASSERT_TRUE(fill_random(a));
    ASSERT_TRUE(fill_random(b));
    EXPECT_NE(a, b);
    EXPECT_NE(a, std::vector<std::uint8_t>(32, 0));
    // Asking for no bytes counts as success, so callers need no special case.
    std::vector<std::uint8_t> empty;
    EXPECT_TRUE(fill_random(empty));
}

TEST(Win32Backend, ExecutablePathAndThreadAndEnvironment)
{
    auto path = executable_path();
    ASSERT_TRUE(path) << path.error().message();
    std::string name = path->filename().string();
    // The name's case depends on how the program was started. The unsigned char parameter matters:
    // tolower is undefined for negative values other than EOF.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_EQ(name, "kole_win32_backend_checks.exe");
    EXPECT_TRUE(path->is_absolute());
    // The prefix for extended-length paths must be gone, since many programs and functions do not
    // accept it.
    EXPECT_FALSE(path->wstring().starts_with(L"\\\\?\\"));
    EXPECT_TRUE(std::filesystem::exists(*path));

    std::thread::id worker;
    // The worker's id is read straight afterwards without a lock, which is right only because the
    // call returns after the work has finished.
    ASSERT_TRUE(run_on_thread_with_stack(8 * 1024 * 1024, "kole-check", [&] { worker = std::this_thread::get_id(); }));
    EXPECT_NE(worker, std::this_thread::get_id());
    // A default id stands for no thread, so this shows that the work really ran.
    EXPECT_NE(worker, std::thread::id());

    set_environment_variable("KOLE_CHECK_VARIABLE", "Zo\xC3\xAB");
    wchar_t value[16] = {};
    // The UTF-8 bytes C3 AB become one UTF-16 unit, so the four bytes give a length of 3; the
    // terminator is not counted.
    EXPECT_EQ(GetEnvironmentVariableW(L"KOLE_CHECK_VARIABLE", value, 16), 3u);
    EXPECT_STREQ(value, L"Zo\u00EB");
}

// Counts the frame recalculations a window is asked for.
LRESULT CALLBACK counting_frame_changes(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // The address of the count is stored after the window has been created, so a message with
    // wparam set must not arrive before that: the null pointer would be followed.
    if (message == WM_NCCALCSIZE && wparam) {
        auto* count = reinterpret_cast<int*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        ++*count;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

TEST(Win32Theme, AShownFrameIsDrawnAgainInItsNewTheme)
{
    WNDCLASSEXW window_class {};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = counting_frame_changes;
    window_class.lpszClassName = L"KoleThemeChecks";
    RegisterClassExW(&window_class);
    for (bool shown : {false, true}) {
        int frame_changes = 0;
        HWND window = CreateWindowExW(0, L"KoleThemeChecks", L"theme", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
                                      nullptr, nullptr, nullptr);
        ASSERT_TRUE(window);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&frame_changes));
        if (shown)
            ShowWindow(window, SW_SHOWNORMAL);
        // Showing the window may itself recalculate the frame. Starting again from zero leaves
        // just the two theme changes to count.
        frame_changes = 0;
        win32::apply_frame_theme(window, Theme::dark);
        win32::apply_frame_theme(window, Theme::light);
        // A hidden window is drawn in its theme when it is first shown.
        EXPECT_EQ(frame_changes, shown ? 2 : 0) << (shown ? "shown" : "hidden");
        // The window holds the address of frame_changes, a local of this round, so it must be gone
        // before the round ends.
        DestroyWindow(window);
    }
}

}  // namespace
}  // namespace kole::platform
