// The drop target of the main window: files dragged in from outside are reported with
// their paths as soon as they enter, as well as when they are dropped; other data is
// refused without a word.

#include "platform/win32/drop_target.h"

#include "fake_drag_data.h"

#include <gtest/gtest.h>

namespace kole::platform::win32 {
namespace {

TEST(Win32DropTarget, FilesAreReportedWithTheirPathsOnEnterAndDrop)
{
    std::vector<WindowEvent> events;
    // The desktop as the client: its client positions are the screen's.
    auto* target = new DropTarget(GetDesktopWindow(), [&](const WindowEvent& event) { events.push_back(event); });
    FakeDragData files(std::wstring(L"C:\\a.txt\0C:\\Zo\u00EB\\b.pdf\0", 22));
    const std::vector<std::string> paths {"C:\\a.txt", "C:\\Zo\xC3\xAB\\b.pdf"};

    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    EXPECT_EQ(target->DragEnter(&files, 0, POINTL {10, 20}, &effect), S_OK);
    EXPECT_EQ(effect, DWORD {DROPEFFECT_COPY});
    effect = DROPEFFECT_COPY;
    target->DragOver(0, POINTL {11, 21}, &effect);
    effect = DROPEFFECT_COPY;
    target->Drop(&files, 0, POINTL {12, 22}, &effect);
    EXPECT_EQ(effect, DWORD {DROPEFFECT_COPY});

    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, WindowEvent::Kind::drag_enter);
    EXPECT_EQ(events[0].paths, paths);
    EXPECT_EQ(events[0].position.x, 10);
    EXPECT_EQ(events[0].position.y, 20);
    EXPECT_EQ(events[1].kind, WindowEvent::Kind::drag_over);
    EXPECT_EQ(events[1].position.x, 11);
    EXPECT_EQ(events[2].kind, WindowEvent::Kind::drag_drop);
    EXPECT_EQ(events[2].paths, paths);
    EXPECT_EQ(events[2].position.y, 22);

    // Text or anything else without files: refused, and nobody is told.
    events.clear();
    FakeDragData no_files(L"");
    effect = DROPEFFECT_COPY;
    target->DragEnter(&no_files, 0, POINTL {1, 1}, &effect);
    EXPECT_EQ(effect, DWORD {DROPEFFECT_NONE});
    effect = DROPEFFECT_COPY;
    target->DragOver(0, POINTL {2, 2}, &effect);
    EXPECT_EQ(effect, DWORD {DROPEFFECT_NONE});
    target->DragLeave();
    EXPECT_TRUE(events.empty());

    // Files that leave again: enter, then leave.
    target->DragEnter(&files, 0, POINTL {1, 1}, &effect);
    target->DragLeave();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].kind, WindowEvent::Kind::drag_leave);
    target->Release();
}

}  // namespace
}  // namespace kole::platform::win32
