/*
 * Turns an app badge into a small icon and a spoken description and puts both on the window's
 * taskbar button. TaskbarBadge::set drops repeats, gets the taskbar list once, draws the icon and
 * hands it over with the description. The drawing is plain GDI on a 32-bit bitmap, whose alpha is
 * filled in by hand afterwards. The label and the description share one upper limit, so what is
 * seen and what is spoken change over at the same count.
 */
#include "platform/win32/taskbar_badge.h"

#include <algorithm>
#include <cstdint>
#include <span>

namespace kole::platform::win32 {

namespace {

constexpr std::uint64_t largest_shown = 99;

struct DeleteObjectCloser {
    void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
using GdiObject = std::unique_ptr<std::remove_pointer_t<HGDIOBJ>, DeleteObjectCloser>;

}  // namespace

std::wstring badge_label(const AppBadge& badge)
{
    if (badge.kind != AppBadge::Kind::count)
        return L"";
    // 99 gives "99" and 100 gives "99+", so a label never has more than three characters;
    // draw_badge_icon picks its font size by that.
    return badge.count > largest_shown ? L"99+" : std::to_wstring(badge.count);
}

std::wstring badge_description(const AppBadge& badge)
{
    switch (badge.kind) {
    case AppBadge::Kind::none: return L"";
    case AppBadge::Kind::mark: return L"New activity";
    case AppBadge::Kind::count:
        return badge.count > largest_shown ? L"More than 99 unread" : std::to_wstring(badge.count) + L" unread";
    }
    return L"";
}

// Null also means that a bitmap could not be made. Every object selected into the device context
// is swapped back out before the context is deleted, because GDI will not delete an object that is
// still selected.
UniqueIcon draw_badge_icon(const AppBadge& badge, int size)
{
    if (badge.kind == AppBadge::Kind::none || size <= 0)
        return nullptr;
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = size;
    info.bmiHeader.biHeight = -size;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    GdiObject colour(CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    ReleaseDC(nullptr, screen);
    GdiObject mask(CreateBitmap(size, size, 1, 1, nullptr));
    if (!colour || !mask || !bits)
        return nullptr;
    // At 32 bits a pixel the rows have no padding, so the bitmap is one run of size * size values:
    // 256 for a 16 pixel icon. Zero is both black and fully clear.
    std::span pixels(static_cast<std::uint32_t*>(bits), static_cast<std::size_t>(size) * size);
    std::fill(pixels.begin(), pixels.end(), 0u);

    HDC dc = CreateCompatibleDC(nullptr);
    auto* old_bitmap = SelectObject(dc, colour.get());
    GdiObject brush(CreateSolidBrush(RGB(0xD1, 0x34, 0x38)));
    auto* old_brush = SelectObject(dc, brush.get());
    auto* old_pen = SelectObject(dc, GetStockObject(NULL_PEN));
    // Without a pen GDI draws no outline and leaves out the right and bottom edges, so the box is
    // one pixel larger for the disc to fill the square.
    Ellipse(dc, 0, 0, size + 1, size + 1);
    const std::wstring label = badge_label(badge);
    GdiObject font;
    if (!label.empty()) {
        // Three characters need a smaller face than one or two to stay on the disc.
        const int height = label.size() > 2 ? size * 9 / 20 : size * 3 / 4;
        // A negative height asks for the height of the characters rather than of the line. At size
        // 16 that is 12 for "7" or "42" and 7 for "99+". Smoothing is off, so a text pixel is
        // either white or left as disc.
        font.reset(CreateFontW(-height, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                               CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, DEFAULT_PITCH, L"Segoe UI"));
        auto* old_font = SelectObject(dc, font.get());
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0xFF, 0xFF, 0xFF));
        RECT area {0, 0, size, size};
        DrawTextW(dc, label.c_str(), static_cast<int>(label.size()), &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        SelectObject(dc, old_font);
    }
    SelectObject(dc, old_pen);
    SelectObject(dc, old_brush);
    SelectObject(dc, old_bitmap);
    DeleteDC(dc);
    // GDI may still hold drawing calls in a batch; they must be finished before the pixels are
    // read directly.
    GdiFlush();
    // GDI leaves the alpha channel alone: what it drew becomes opaque, the rest stays clear.
    for (auto& pixel : pixels) {
        if (pixel & 0x00FFFFFFu)
            pixel |= 0xFF000000u;
    }

    ICONINFO icon {};
    icon.fIcon = TRUE;
    icon.hbmColor = static_cast<HBITMAP>(colour.get());
    icon.hbmMask = static_cast<HBITMAP>(mask.get());
    // CreateIconIndirect copies both bitmaps, so the ones held here can be deleted on return.
    return UniqueIcon(CreateIconIndirect(&icon));
}

TaskbarBadge::TaskbarBadge(ComPtr<ITaskbarList3> taskbar)
    : m_taskbar(std::move(taskbar))
    , m_tried(static_cast<bool>(m_taskbar))
{
}

void TaskbarBadge::set(HWND window, const AppBadge& badge)
{
    if (badge == m_shown || !window)
        return;
    if (!m_tried) {
        // Set before the attempt, so a failure is remembered too: later calls find no taskbar list
        // and return without asking again.
        m_tried = true;
        ComPtr<ITaskbarList3> taskbar;
        if (SUCCEEDED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                       reinterpret_cast<void**>(taskbar.put())))
            && SUCCEEDED(taskbar->HrInit()))
            m_taskbar = std::move(taskbar);
    }
    if (!m_taskbar)
        return;
    // The taskbar copies the icon, so it may go right after the call.
    auto icon = draw_badge_icon(badge, GetSystemMetrics(SM_CXSMICON));
    const auto description = badge_description(badge);
    // The badge is remembered only once the taskbar took it, so after a failed call the same badge
    // is tried again.
    if (SUCCEEDED(m_taskbar->SetOverlayIcon(window, icon.get(), description.c_str())))
        m_shown = badge;
}

}  // namespace kole::platform::win32
