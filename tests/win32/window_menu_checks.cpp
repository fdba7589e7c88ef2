// The Windows backend's monitors, pointer, window actions and menus, in a real window
// under wine on a virtual display of 1280 by 1024 pixels at 96 DPI.

#include "backend_fixture.h"
#include "platform/win32/text.h"
#include "platform/win32/win32_window.h"

#include <initializer_list>
#include <string>

namespace kole::platform {
namespace {

// The cast is unchecked, so this works only for windows made by the Windows backend. The tests use
// the raw handle to ask Windows itself what the window looks like, apart from what `Window`
// reports.
HWND native_of(Window& window)
{
    return static_cast<win32::Win32Window&>(window).native();
}

RECT window_rect(HWND window)
{
    RECT rect {};
    GetWindowRect(window, &rect);
    return rect;
}

bool same_rect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Reads by position, not by command id, so submenus and separators can be addressed too. The text
// comes back raw, with its tab, accelerator label and doubled ampersands, cut at 127 characters.
std::wstring menu_text(HMENU menu, UINT position)
{
    wchar_t text[128] = {};
    GetMenuStringW(menu, position, text, 128, MF_BYPOSITION);
    return text;
}

// The window reports its destruction to the record, so the record outlives it.
struct Shell {
    Recorded recorded;
    std::unique_ptr<Runtime> runtime;
    // Members are destroyed from last to first: the window, then the runtime, then the record.
    // Moving `recorded` below the window would have the window report into a dead object.
    std::unique_ptr<Window> window;
};

// Failures are reported with EXPECT and a null return, because gtest's ASSERT macros need a void
// function; each caller therefore asserts the pointer before using it. The shell lives on the heap
// so that the record keeps its address when the pointer is handed over, since the window's
// callbacks go on using it.
std::unique_ptr<Shell> open_shell()
{
    auto shell = std::make_unique<Shell>();
    auto runtime = create_runtime();
    EXPECT_TRUE(runtime) << runtime.error().message();
    if (!runtime)
        return nullptr;
    shell->runtime = std::move(runtime).value();
    auto window = shell->runtime->create_window(main_window_config(), recording(shell->recorded));
    EXPECT_TRUE(window) << window.error().message();
    if (!window)
        return nullptr;
    shell->window = std::move(window).value();
    pump();
    return shell;
}

// Leaves the work area and the scale factor out: name, place and size are enough to tell that two
// answers mean the same display.
bool same_monitor(const Monitor& a, const Monitor& b)
{
    return a.name == b.name && a.position.x == b.position.x && a.position.y == b.position.y
        && a.size.width == b.size.width && a.size.height == b.size.height;
}

TEST(Win32Monitors, TheDisplayAndThePointer)
{
    auto shell = open_shell();
    ASSERT_TRUE(shell);
    auto monitors = shell->runtime->monitors();
    ASSERT_TRUE(monitors) << monitors.error().message();
    ASSERT_FALSE(monitors->empty());
    for (const auto& monitor : *monitors) {
        // The name is optional, so this must stop the test before the next line dereferences it.
        ASSERT_TRUE(monitor.name);
        EXPECT_TRUE(monitor.name->starts_with("\\\\.\\DISPLAY")) << *monitor.name;
        EXPECT_GE(monitor.size.width, 640u);
        EXPECT_GE(monitor.size.height, 480u);
        EXPECT_GT(monitor.work_size.width, 0u);
        EXPECT_LE(monitor.work_size.width, monitor.size.width);
        EXPECT_LE(monitor.work_size.height, monitor.size.height);
        EXPECT_GE(monitor.work_position.x, monitor.position.x);
        EXPECT_GE(monitor.work_position.y, monitor.position.y);
        // At 96 DPI the scale is 96 / 96 = 1.0, a value a double holds exactly, so a plain
        // comparison will do.
        EXPECT_EQ(monitor.scale_factor, 1.0);
    }

    auto primary = shell->runtime->primary_monitor();
    ASSERT_TRUE(primary) << primary.error().message();
    // There are two layers here: the outer result holds an error or an answer, and the answer may
    // still be no monitor. That is why the checks below write `(*primary)->` and `**primary`.
    ASSERT_TRUE(*primary);
    EXPECT_EQ((*primary)->position.x, 0);
    EXPECT_EQ((*primary)->position.y, 0);
    EXPECT_EQ((*primary)->size.width, 1280u);
    EXPECT_EQ((*primary)->size.height, 1024u);
    EXPECT_TRUE(std::any_of(monitors->begin(), monitors->end(),
                            [&](const Monitor& monitor) { return same_monitor(monitor, **primary); }));

    auto current = shell->window->current_monitor();
    ASSERT_TRUE(current);
    EXPECT_TRUE(same_monitor(*current, **primary)) << "one display: the window is on it";

    // The last point is the bottom right pixel: on a 1280 by 1024 display the coordinates end at
    // 1279 and 1023.
    for (const POINT point : {POINT {123, 456}, POINT {0, 0}, POINT {1279, 1023}}) {
        ASSERT_TRUE(SetCursorPos(point.x, point.y));
        auto cursor = shell->runtime->cursor_position();
        ASSERT_TRUE(cursor) << cursor.error().message();
        EXPECT_EQ(cursor->x, point.x);
        EXPECT_EQ(cursor->y, point.y);
    }
}

// The about box is modal: a timer reads it and presses its button.
struct AboutBox {
    // A timer procedure gets no pointer to the caller's data, so what it finds goes into statics
    // that the test reads afterwards.
    static inline std::wstring text;
    static inline bool seen = false;
    // Runs at each tick until the box exists; an early tick returns with the timer still running
    // and so tries again. The timer has no window, so it is stopped by the id passed in here.
    static void CALLBACK close(HWND, UINT, UINT_PTR timer, DWORD)
    {
        HWND box = FindWindowW(L"#32770", L"About KOLE-CRM");
        if (!box)
            return;
        KillTimer(nullptr, timer);
        seen = true;
        // The lambda captures nothing, as a Windows callback requires, and reaches `text` only
        // because that is static. It returns TRUE to go through all the children, whichever of
        // them holds the version line.
        EnumChildWindows(
            box,
            [](HWND child, LPARAM) -> BOOL {
                wchar_t found[128] = {};
                GetWindowTextW(child, found, 128);
                if (std::wstring(found).find(L"Version") != std::wstring::npos)
                    text = found;
                return TRUE;
            },
            0);
        // Posted rather than sent, so the box handles its OK command from its own message loop
        // after this callback has returned.
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
};

TEST(Win32WindowActions, EachActionHasItsVisibleEffect)
{
    auto shell = open_shell();
    ASSERT_TRUE(shell);
    Window& window = *shell->window;
    HWND handle = native_of(window);
    // The reference for every way back below: from maximised, from fullscreen, and from fullscreen
    // entered while maximised.
    const RECT normal = window_rect(handle);

    window.perform(WindowAction::toggle_maximize, "KOLE-CRM", "1.0.0");
    EXPECT_TRUE(IsZoomed(handle));
    EXPECT_TRUE(window.state().maximized);
    window.perform(WindowAction::toggle_maximize, "KOLE-CRM", "1.0.0");
    EXPECT_FALSE(IsZoomed(handle));
    EXPECT_TRUE(same_rect(window_rect(handle), normal));

    window.perform(WindowAction::minimize, "KOLE-CRM", "1.0.0");
    EXPECT_TRUE(IsIconic(handle));
    EXPECT_TRUE(window.state().minimized);
    ShowWindow(handle, SW_RESTORE);
    EXPECT_FALSE(IsIconic(handle));

    // Fullscreen: no frame, the whole monitor; then the frame and the old place again.
    window.perform(WindowAction::toggle_fullscreen, "KOLE-CRM", "1.0.0");
    EXPECT_TRUE(same_rect(window_rect(handle), RECT {0, 0, 1280, 1024}));
    EXPECT_EQ(window.inner_size().width, 1280u);
    EXPECT_EQ(window.inner_size().height, 1024u);
    EXPECT_FALSE(GetWindowLongPtrW(handle, GWL_STYLE) & WS_CAPTION);
    auto state = window.state();
    EXPECT_TRUE(state.fullscreen);
    EXPECT_TRUE(state.decorated) << "still a decorated window, its frame only put away";
    EXPECT_TRUE(state.resizable);
    window.perform(WindowAction::toggle_fullscreen, "KOLE-CRM", "1.0.0");
    EXPECT_FALSE(window.state().fullscreen);
    EXPECT_TRUE(GetWindowLongPtrW(handle, GWL_STYLE) & WS_CAPTION);
    EXPECT_TRUE(same_rect(window_rect(handle), normal));
    EXPECT_EQ(window.inner_size().width, 1024u);

    // From maximised into fullscreen and back to maximised.
    window.set_maximized(true);
    window.perform(WindowAction::toggle_fullscreen, "KOLE-CRM", "1.0.0");
    EXPECT_TRUE(same_rect(window_rect(handle), RECT {0, 0, 1280, 1024}));
    window.perform(WindowAction::toggle_fullscreen, "KOLE-CRM", "1.0.0");
    EXPECT_TRUE(IsZoomed(handle));
    window.set_maximized(false);
    // Fullscreen entered from maximised must not overwrite the normal place the window remembers;
    // if it did, leaving maximised would end at the monitor's rectangle instead of this one.
    EXPECT_TRUE(same_rect(window_rect(handle), normal));

    // Close asks, as the close button does; the application keeps the window here.
    window.perform(WindowAction::close, "KOLE-CRM", "1.0.0");
    // The request arrives through the message loop, so the test pumps until the record counts it.
    // The count must be exactly 1: the earlier actions may not have asked to close.
    EXPECT_TRUE(pump_until([&] { return shell->recorded.close_requests == 1; }));
    EXPECT_TRUE(IsWindow(handle));

    // The timer has to be set first, because `show_about` returns only once the box is closed. For
    // the same reason `seen` can be checked right after it without pumping.
    SetTimer(nullptr, 0, 50, AboutBox::close);
    window.perform(WindowAction::show_about, "KOLE-CRM", "1.0.0");
    EXPECT_TRUE(AboutBox::seen);
    EXPECT_EQ(AboutBox::text, L"KOLE-CRM\nVersion 1.0.0");

    // The same action now ends in destruction, because the answer is taken from the record when
    // the request comes. The `Window` object outlives its native window, and the calls after that
    // must cope with a dead handle.
    shell->recorded.decision = CloseDecision::close;
    window.perform(WindowAction::close, "KOLE-CRM", "1.0.0");
    EXPECT_TRUE(pump_until([&] { return !IsWindow(handle); }));
    window.perform(WindowAction::toggle_fullscreen, "KOLE-CRM", "1.0.0");  // gone: nothing happens
    EXPECT_FALSE(window.state().fullscreen);
}

MenuEntry item(std::uint32_t token, std::string text, std::optional<Accelerator> accelerator = std::nullopt)
{
    MenuEntry entry;
    entry.token = token;
    entry.text = std::move(text);
    entry.accelerator = std::move(accelerator);
    return entry;
}

// The tests address these entries by position: under File, 0 is Open, 1 the separator, 2 Wrap
// (checked), 3 Gone (disabled) and 4 Recent; Help is a plain item directly on the bar. Reordering
// them breaks the tests. Open's token, 70000, is above 65535 on purpose, so it cannot serve as a
// 16-bit command id.
std::vector<MenuEntry> file_and_help()
{
    MenuEntry file;
    file.kind = MenuEntry::Kind::submenu;
    file.text = "File";
    MenuEntry separator;
    separator.kind = MenuEntry::Kind::separator;
    MenuEntry wrap = item(9, "Wrap");
    wrap.kind = MenuEntry::Kind::check;
    wrap.checked = true;
    MenuEntry gone = item(11, "Gone");
    gone.enabled = false;
    MenuEntry recent;
    recent.kind = MenuEntry::Kind::submenu;
    recent.text = "Recent";
    recent.children = {item(13, "a & b")};
    file.children = {item(70000, "Open", Accelerator {Accelerator::control, "O"}), separator, wrap, gone, recent};
    return {file, item(12, "Help")};
}

TEST(Win32Menus, MenuBarShowsTheEntriesAndRoutesCommands)
{
    auto shell = open_shell();
    ASSERT_TRUE(shell);
    Window& window = *shell->window;
    HWND handle = native_of(window);
    // A stand-in for the web view host, which must keep filling the client area.
    HWND content = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, handle, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
    // The child starts at 10 by 10, so the height comparison further down holds only if the window
    // really resizes it.
    static_cast<win32::Win32Window&>(window).set_content(content);
    const auto without_bar = window.inner_size();
    const RECT outer = window_rect(handle);

    std::vector<std::uint32_t> activated;
    ASSERT_TRUE(window.set_menu_bar(file_and_help(), [&](std::uint32_t token) { activated.push_back(token); }));
    HMENU bar = GetMenu(handle);
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(GetMenuItemCount(bar), 2);
    EXPECT_EQ(menu_text(bar, 0), L"File");
    EXPECT_EQ(menu_text(bar, 1), L"Help");
    HMENU file = GetSubMenu(bar, 0);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(GetMenuItemCount(file), 5);
    EXPECT_EQ(menu_text(file, 0), L"Open\tCtrl+O");
    EXPECT_TRUE(GetMenuState(file, 1, MF_BYPOSITION) & MF_SEPARATOR);
    EXPECT_TRUE(GetMenuState(file, 2, MF_BYPOSITION) & MF_CHECKED);
    EXPECT_FALSE(GetMenuState(file, 0, MF_BYPOSITION) & (MF_GRAYED | MF_CHECKED));
    EXPECT_TRUE(GetMenuState(file, 3, MF_BYPOSITION) & MF_GRAYED);
    // A single ampersand in a Windows menu marks the next character as a mnemonic, so the entry's
    // "a & b" has to be doubled to show as written.
    EXPECT_EQ(menu_text(GetSubMenu(file, 4), 0), L"a && b");

    // The bar's height comes out of the client area, and the content follows it.
    EXPECT_TRUE(same_rect(window_rect(handle), outer));
    EXPECT_EQ(window.inner_size().width, without_bar.width);
    EXPECT_LT(window.inner_size().height, without_bar.height);
    RECT content_rect {};
    GetClientRect(content, &content_rect);
    EXPECT_EQ(static_cast<std::uint32_t>(content_rect.bottom), window.inner_size().height);

    // A command of the bar reaches the callback with the entry's token, even one wider
    // than a command id; a check item flips its mark.
    SendMessageW(handle, WM_COMMAND, GetMenuItemID(file, 0), 0);
    SendMessageW(handle, WM_COMMAND, GetMenuItemID(file, 2), 0);
    SendMessageW(handle, WM_COMMAND, GetMenuItemID(GetSubMenu(file, 4), 0), 0);
    SendMessageW(handle, WM_COMMAND, GetMenuItemID(bar, 1), 0);
    SendMessageW(handle, WM_COMMAND, 0x7FFE, 0);  // no such item
    EXPECT_EQ(activated, (std::vector<std::uint32_t> {70000, 9, 13, 12}));
    EXPECT_FALSE(GetMenuState(file, 2, MF_BYPOSITION) & MF_CHECKED);

    // More items than command ids: a clear error, and the bar stays as it was.
    std::vector<MenuEntry> huge(40000, item(1, "x"));
    auto refused = window.set_menu_bar(huge, [](std::uint32_t) {});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "the menu has more items than a native menu can hold");
    // The same handle as before, so the refusal came before the old bar was replaced.
    EXPECT_EQ(GetMenu(handle), bar);

    ASSERT_TRUE(window.set_menu_bar(std::nullopt, [](std::uint32_t) {}));
    EXPECT_EQ(GetMenu(handle), nullptr);
    EXPECT_EQ(window.inner_size().height, without_bar.height);
    activated.clear();
    // Only the first bar's callback fills `activated`, so an empty list shows that a late command
    // no longer reaches it.
    SendMessageW(handle, WM_COMMAND, 1, 0);
    EXPECT_TRUE(activated.empty());
}

// Holds exactly `keys` down as far as the thread's key state goes.
void hold_keys(std::initializer_list<int> keys)
{
    // Keys not listed stay zero, meaning up; 0x80 is the bit that marks a key as down. The table
    // belongs to the thread and outlasts the call, so a test ends with `hold_keys({})` to keep its
    // keys out of the next one.
    BYTE state[256] = {};
    for (int key : keys)
        state[key] = 0x80;
    SetKeyboardState(state);
}

TEST(Win32Menus, AcceleratorKeysRunTheEnabledItemTheyStandFor)
{
    auto shell = open_shell();
    ASSERT_TRUE(shell);
    auto& window = static_cast<win32::Win32Window&>(*shell->window);
    std::vector<std::uint32_t> activated;
    auto entries = file_and_help();
    entries[0].children[3].accelerator = Accelerator {Accelerator::control, "G"};  // "Gone", disabled
    entries[0].children[2].accelerator = Accelerator {0, "F5"};                     // "Wrap", a check item
    ASSERT_TRUE(window.set_menu_bar(entries, [&](std::uint32_t token) { activated.push_back(token); }));
    HMENU file = GetSubMenu(GetMenu(window.native()), 0);

    // `runs` is the token expected, or empty when the key must do nothing; it drives both the
    // return value and the callback check. Modifiers have to match exactly: Ctrl+Shift+O does not
    // run Ctrl+O, and Alt+F5 does not run F5.
    struct Case {
        const char* name;
        std::initializer_list<int> held;
        std::uint16_t key;
        std::optional<std::uint32_t> runs;
    } cases[] = {
        {"Ctrl+O", {VK_CONTROL}, 'O', 70000},
        {"O alone", {}, 'O', std::nullopt},
        {"Ctrl+Shift+O", {VK_CONTROL, VK_SHIFT}, 'O', std::nullopt},
        {"Ctrl+G of a disabled item", {VK_CONTROL}, 'G', std::nullopt},
        {"F5", {}, VK_F5, 9},
        {"Alt+F5", {VK_MENU}, VK_F5, std::nullopt},
        {"Ctrl+P of no item", {VK_CONTROL}, 'P', std::nullopt},
    };
    for (const auto& c : cases) {
        activated.clear();
        hold_keys(c.held);
        EXPECT_EQ(window.run_menu_accelerator(c.key), c.runs.has_value()) << c.name;
        EXPECT_EQ(activated, c.runs ? std::vector<std::uint32_t> {*c.runs} : std::vector<std::uint32_t> {}) << c.name;
    }
    hold_keys({});
    // The check item's mark flips as it does from the menu.
    EXPECT_FALSE(GetMenuState(file, 2, MF_BYPOSITION) & MF_CHECKED);

    // Without a bar no key is an accelerator.
    ASSERT_TRUE(window.set_menu_bar(std::nullopt, [](std::uint32_t) {}));
    // Control is held so that this is the very key press that ran Open above; only the missing bar
    // can make it fail.
    hold_keys({VK_CONTROL});
    EXPECT_FALSE(window.run_menu_accelerator('O'));
    hold_keys({});
}

// A popup runs a modal loop; a timer inside it reads the menu on the screen, then picks
// its first item with the keyboard or closes it.
struct OpenPopup {
    static inline std::vector<std::wstring> texts;
    static inline RECT rect {};
    static inline bool choose = false;
    static inline bool seen = false;
    // Ticks that come before the popup is visible return and leave the timer running. Once it is
    // visible, the texts and rectangle are copied at once, because the menu is gone by the time
    // the test looks at them.
    static void CALLBACK act(HWND, UINT, UINT_PTR timer, DWORD)
    {
        HWND popup = FindWindowW(L"#32768", nullptr);
        if (!popup || !IsWindowVisible(popup))
            return;
        KillTimer(nullptr, timer);
        seen = true;
        GetWindowRect(popup, &rect);
        auto menu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
        texts.clear();
        for (int i = 0; menu && i < GetMenuItemCount(menu); ++i)
            texts.push_back(menu_text(menu, i));
        if (choose) {
            // A menu opens with nothing selected, so Down moves to the first item and Return picks
            // it. Both are posted for the menu's modal loop to read after this callback returns.
            PostMessageW(popup, WM_KEYDOWN, VK_DOWN, 0);
            PostMessageW(popup, WM_KEYDOWN, VK_RETURN, 0);
        } else {
            EndMenu();
        }
    }
};

TEST(Win32Menus, PopupAtAPositionAndAtThePointer)
{
    auto shell = open_shell();
    ASSERT_TRUE(shell);
    Window& window = *shell->window;
    // The popup's position counts from the client area's corner, while its rectangle is in screen
    // coordinates, so position 10, 20 is expected at `origin.x + 10`, `origin.y + 20`.
    const auto origin = window.inner_position();

    std::vector<std::uint32_t> activated;
    auto record = [&](std::uint32_t token) { activated.push_back(token); };
    OpenPopup::choose = true;
    OpenPopup::seen = false;
    SetTimer(nullptr, 0, 50, OpenPopup::act);
    ASSERT_TRUE(window.popup_menu({item(70001, "First", Accelerator {Accelerator::shift, "F2"}), item(2, "Second")},
                                  PhysicalPosition {10, 20}, record));
    EXPECT_FALSE(OpenPopup::seen) << "shown from the message loop, after the command returned";
    EXPECT_TRUE(pump_until([&] { return !activated.empty(); }));
    EXPECT_EQ(activated, std::vector<std::uint32_t> {70001});
    EXPECT_EQ(OpenPopup::texts, (std::vector<std::wstring> {L"First\tShift+F2", L"Second"}));
    EXPECT_EQ(OpenPopup::rect.left, origin.x + 10);
    EXPECT_EQ(OpenPopup::rect.top, origin.y + 20);

    // At the pointer; closed without a choice, nothing is reported.
    SetCursorPos(origin.x + 200, origin.y + 150);
    activated.clear();
    OpenPopup::choose = false;
    OpenPopup::seen = false;
    SetTimer(nullptr, 0, 50, OpenPopup::act);
    ASSERT_TRUE(window.popup_menu({item(3, "Only")}, std::nullopt, record));
    // Nothing will be activated here, so the wait is on `seen` instead. The further pump gives a
    // wrongly reported choice the time to show up before the list is checked.
    EXPECT_TRUE(pump_until([] { return OpenPopup::seen; }));
    pump();
    EXPECT_TRUE(activated.empty());
    EXPECT_EQ(OpenPopup::rect.left, origin.x + 200);
    EXPECT_EQ(OpenPopup::rect.top, origin.y + 150);

    // A hidden window shows no menu.
    ShowWindow(native_of(window), SW_HIDE);
    auto hidden = window.popup_menu({item(4, "x")}, std::nullopt, record);
    // The refusal comes from the call itself, not later from the message loop, so the caller
    // learns of it directly.
    ASSERT_FALSE(hidden);
    EXPECT_EQ(hidden.error().message(), "the window is not shown");
}

}  // namespace
}  // namespace kole::platform
