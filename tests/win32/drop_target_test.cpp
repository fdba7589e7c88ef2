// The drop target of the main window: files dragged in from outside are reported with
// their paths as soon as they enter, as well as when they are dropped; other data is
// refused without a word.

#include "platform/win32/drop_target.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <cstring>

namespace kole::platform::win32 {
namespace {

// What Explorer hands over for a file drag: CF_HDROP, wide paths after a DROPFILES
// header. Each GetData gives out a fresh copy, which the caller frees.
class FakeDragData final : public IDataObject {
public:
    explicit FakeDragData(std::wstring paths) : m_paths(std::move(paths)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        *out = iid == IID_IUnknown || iid == IID_IDataObject ? this : nullptr;
        return *out ? S_OK : E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override
    {
        if (m_paths.empty() || format->cfFormat != CF_HDROP || !(format->tymed & TYMED_HGLOBAL))
            return DV_E_FORMATETC;
        const std::size_t bytes = sizeof(DROPFILES) + (m_paths.size() + 1) * sizeof(wchar_t);
        HGLOBAL global = GlobalAlloc(GHND, bytes);
        auto* header = static_cast<DROPFILES*>(GlobalLock(global));
        header->pFiles = sizeof(DROPFILES);
        header->fWide = TRUE;
        std::memcpy(header + 1, m_paths.c_str(), (m_paths.size() + 1) * sizeof(wchar_t));
        GlobalUnlock(global);
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = global;
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

private:
    std::wstring m_paths;  // each ends in a null; the list ends in one more
};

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
