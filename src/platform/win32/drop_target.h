#pragma once

// The OLE drop target of the main window and its children: files dragged in from
// outside are reported as window events (paths, and the cursor in physical pixels
// relative to the client area) and never reach the page.

#include "platform/platform.h"
#include "platform/win32/windows_headers.h"

#include <ole2.h>

#include <atomic>

namespace kole::platform::win32 {

class DropTarget final : public IDropTarget {
public:
    // `report` is called on the main thread during the drag; `client` is the window
    // whose client area positions are relative to.
    DropTarget(HWND client, std::function<void(const WindowEvent&)> report);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL point, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragLeave() override;
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override;

private:
    PhysicalPosition client_position(POINTL point) const;

    std::atomic<ULONG> m_references {1};
    HWND m_client;
    std::function<void(const WindowEvent&)> m_report;
    // Whether the drag in progress carries files; others are refused silently.
    bool m_carries_files = false;
};

// The file paths a drag carries (CF_HDROP), or nothing when it carries none.
std::optional<std::vector<std::string>> dropped_paths(IDataObject* data);

}  // namespace kole::platform::win32
