/*
 * Turns OLE drag callbacks into window events. DragEnter reads the file paths and remembers in
 * m_carries_files whether there were any; DragOver and DragLeave, which get no data object, go by
 * that flag. Drop reads the paths afresh from its own data object and ends the drag. A drag
 * without files is answered with S_OK and no effect, and nothing is reported.
 */
#include "platform/win32/drop_target.h"

#include "platform/win32/text.h"

#include <shellapi.h>

namespace kole::platform::win32 {

std::optional<std::vector<std::string>> dropped_paths(IDataObject* data)
{
    if (!data)
        return std::nullopt;
    FORMATETC format {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium {};
    if (FAILED(data->GetData(&format, &medium)))
        return std::nullopt;
    std::vector<std::string> paths;
    auto drop = static_cast<HDROP>(medium.hGlobal);
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        const UINT length = DragQueryFileW(drop, i, nullptr, 0);
        // The length leaves out the terminator, which the call still writes: "C:\a.txt" has 8
        // characters, needs a buffer of 9, and is cut back to the 8 copied.
        std::wstring path(length + 1, L'\0');
        const UINT copied = DragQueryFileW(drop, i, path.data(), length + 1);
        path.resize(copied);
        paths.push_back(to_utf8(path));
    }
    // GetData made the caller the owner of the medium. The paths are copies, so they outlive it.
    ReleaseStgMedium(&medium);
    return paths;
}

DropTarget::DropTarget(HWND client, std::function<void(const WindowEvent&)> report)
    : m_client(client)
    , m_report(std::move(report))
{
}

HRESULT STDMETHODCALLTYPE DropTarget::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDropTarget) {
        *out = static_cast<IDropTarget*>(this);
        // The pointer handed out carries its own reference, which the receiver releases.
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE DropTarget::AddRef()
{
    return ++m_references;
}

ULONG STDMETHODCALLTYPE DropTarget::Release()
{
    // The count starts at 1 for the creator. The result is kept in a local because the member is
    // gone after `delete this`.
    const ULONG left = --m_references;
    if (left == 0)
        delete this;
    return left;
}

PhysicalPosition DropTarget::client_position(POINTL point) const
{
    // OLE gives screen coordinates; a point left of or above the client area comes out negative.
    POINT position {point.x, point.y};
    ScreenToClient(m_client, &position);
    return {position.x, position.y};
}

HRESULT STDMETHODCALLTYPE DropTarget::DragEnter(IDataObject* data, DWORD, POINTL point, DWORD* effect)
{
    auto paths = dropped_paths(data);
    m_carries_files = paths.has_value();
    if (effect)
        *effect = m_carries_files ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    if (!m_carries_files)
        return S_OK;
    WindowEvent event(WindowEvent::Kind::drag_enter);
    event.paths = std::move(*paths);
    event.position = client_position(point);
    m_report(event);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE DropTarget::DragOver(DWORD, POINTL point, DWORD* effect)
{
    if (effect)
        *effect = m_carries_files ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    if (!m_carries_files)
        return S_OK;
    WindowEvent event(WindowEvent::Kind::drag_over);
    event.position = client_position(point);
    m_report(event);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE DropTarget::DragLeave()
{
    // The flag is read before it is cleared, so a leave is reported just for a drag whose enter
    // was.
    if (m_carries_files)
        m_report(WindowEvent(WindowEvent::Kind::drag_leave));
    m_carries_files = false;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE DropTarget::Drop(IDataObject* data, DWORD, POINTL point, DWORD* effect)
{
    auto paths = dropped_paths(data);
    if (effect)
        *effect = paths ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    // OLE sends no DragLeave after a drop, so the flag is cleared here, before the early return.
    m_carries_files = false;
    if (!paths)
        return S_OK;
    WindowEvent event(WindowEvent::Kind::drag_drop);
    event.paths = std::move(*paths);
    event.position = client_position(point);
    m_report(event);
    return S_OK;
}

}  // namespace kole::platform::win32
