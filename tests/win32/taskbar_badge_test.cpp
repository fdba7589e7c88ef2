// The taskbar badge: the overlay icon calls a fake taskbar list records, and the icons
// drawn for a count, a large count and a plain mark.

#include "platform/win32/taskbar_badge.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kole::platform::win32 {
namespace {

// Records SetOverlayIcon; every other slot is refused.
class FakeTaskbar final : public ITaskbarList3 {
public:
    // The icon handle itself is not kept, only whether there was one, so the checks can run on
    // these copies after the badge has gone.
    struct Call {
        HWND window;
        bool has_icon;
        std::wstring description;
        std::vector<std::uint32_t> pixels;  // the icon's, read during the call
    };
    std::vector<Call> calls;

    // One pointer answers all four IIDs because ITaskbarList3 derives in a single line from the
    // other three. A successful answer adds a reference, as COM requires; a refused one sets the
    // output to null.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (iid == IID_IUnknown || iid == IID_ITaskbarList || iid == IID_ITaskbarList2 || iid == IID_ITaskbarList3) {
            *object = this;
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
    // Never deletes the object, even at zero: the test keeps it on its stack, and the count is
    // there only to be checked.
    ULONG STDMETHODCALLTYPE Release() override { return --m_references; }
    HRESULT STDMETHODCALLTYPE HrInit() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE AddTab(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DeleteTab(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ActivateTab(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetActiveAlt(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE MarkFullscreenWindow(HWND, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetProgressValue(HWND, ULONGLONG, ULONGLONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetProgressState(HWND, TBPFLAG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RegisterTab(HWND, HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnregisterTab(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetTabOrder(HWND, HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetTabActive(HWND, HWND, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ThumbBarAddButtons(HWND, UINT, LPTHUMBBUTTON) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ThumbBarUpdateButtons(HWND, UINT, LPTHUMBBUTTON) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ThumbBarSetImageList(HWND, HIMAGELIST) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetOverlayIcon(HWND window, HICON icon, LPCWSTR description) override
    {
        // A std::wstring cannot be built from a null pointer, so a null description is stored as
        // "(null)", which also keeps it distinct from an empty one.
        calls.push_back({window, icon != nullptr, description ? description : L"(null)", pixels_of(icon)});
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetThumbnailTooltip(HWND, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetThumbnailClip(HWND, RECT*) override { return E_NOTIMPL; }

    // Copies the icon's colour bitmap into one 32-bit value per pixel. The result is empty for a
    // null icon or one whose bitmaps cannot be read.
    static std::vector<std::uint32_t> pixels_of(HICON icon)
    {
        ICONINFO info {};
        if (!icon || !GetIconInfo(icon, &info))
            return {};
        BITMAP bitmap {};
        GetObjectW(info.hbmColor, sizeof(bitmap), &bitmap);
        BITMAPINFO format {};
        format.bmiHeader.biSize = sizeof(format.bmiHeader);
        format.bmiHeader.biWidth = bitmap.bmWidth;
        // A negative height asks GetDIBits for rows from the top down.
        format.bmiHeader.biHeight = -bitmap.bmHeight;
        format.bmiHeader.biPlanes = 1;
        // At 32 bits a row needs no padding, so width times height values hold the whole image.
        format.bmiHeader.biBitCount = 32;
        format.bmiHeader.biCompression = BI_RGB;
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(bitmap.bmWidth) * bitmap.bmHeight);
        HDC screen = GetDC(nullptr);
        GetDIBits(screen, info.hbmColor, 0, bitmap.bmHeight, pixels.data(), &format, DIB_RGB_COLORS);
        ReleaseDC(nullptr, screen);
        // GetIconInfo makes new bitmaps for its caller, so both must be deleted here; the icon
        // stays the caller's.
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        return pixels;
    }

private:
    // Starts at one for the test's own reference.
    ULONG m_references = 1;
};

// Counts exact matches once the top byte is masked off: 0xFFD13438 counts as 0xD13438, while a
// blended edge pixel does not count.
std::size_t count_of(const std::vector<std::uint32_t>& pixels, std::uint32_t colour)
{
    std::size_t count = 0;
    for (auto pixel : pixels)
        count += (pixel & 0x00FFFFFFu) == colour;
    return count;
}

// Written as 0xRRGGBB, the order of a 32-bit DIB pixel, not the 0xBBGGRR of a COLORREF.
constexpr std::uint32_t red = 0xD13438;
constexpr std::uint32_t white = 0xFFFFFF;

AppBadge counted(std::uint64_t count) { return {AppBadge::Kind::count, count}; }

TEST(TaskbarBadge, LabelsAndDescriptionsForEachBadge)
{
    // 99 is the last count shown as it is and 100 the first shortened. The largest 64-bit value
    // checks that the label stays short at the very end of the range.
    const struct {
        AppBadge badge;
        const wchar_t* label;
        const wchar_t* description;
    } cases[] = {
        {{}, L"", L""},
        {{AppBadge::Kind::mark}, L"", L"New activity"},
        {counted(1), L"1", L"1 unread"},
        {counted(99), L"99", L"99 unread"},
        {counted(100), L"99+", L"More than 99 unread"},
        {counted(UINT64_MAX), L"99+", L"More than 99 unread"},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(badge_label(each.badge), each.label) << each.badge.count;
        EXPECT_EQ(badge_description(each.badge), each.description) << each.badge.count;
    }
}

TEST(TaskbarBadge, EachChangeSetsTheOverlayIconWithItsDescription)
{
    FakeTaskbar taskbar;
    // An arbitrary value: the fake only stores it, and the checks compare it.
    HWND window = reinterpret_cast<HWND>(0x1234);
    {
        // The inner scope destroys the badge before the reference count is checked at the end.
        TaskbarBadge badge(ComPtr<ITaskbarList3>::retain(&taskbar));
        badge.set(window, counted(5));
        badge.set(window, counted(5));  // unchanged: no call
        badge.set(window, counted(120));
        badge.set(window, {AppBadge::Kind::mark});
        badge.set(window, {});
    }
    // Five calls to set leave four records, as the repeated 5 adds none. This has to be an ASSERT,
    // because the code below indexes up to the fourth.
    ASSERT_EQ(taskbar.calls.size(), 4u);
    const std::wstring descriptions[] = {L"5 unread", L"More than 99 unread", L"New activity", L""};
    for (std::size_t at = 0; at < 4; ++at) {
        EXPECT_EQ(taskbar.calls[at].window, window);
        EXPECT_EQ(taskbar.calls[at].description, descriptions[at]);
        // The last call, for the empty badge, must pass a null icon, which clears the overlay.
        EXPECT_EQ(taskbar.calls[at].has_icon, at < 3) << at;
    }
    // A count is white on the red disc; the mark is the disc alone.
    const auto& five = taskbar.calls[0].pixels;
    const auto& many = taskbar.calls[1].pixels;
    const auto& mark = taskbar.calls[2].pixels;
    // The icon is expected to be a square of the system's small icon width. At 16, that is 256
    // pixels, of which more than 64 must be red under a count and more than 128 for the mark.
    const auto side = static_cast<std::size_t>(GetSystemMetrics(SM_CXSMICON));
    EXPECT_EQ(five.size(), side * side);
    EXPECT_GT(count_of(five, red), side * side / 4);
    EXPECT_GT(count_of(five, white), 0u);
    EXPECT_GT(count_of(many, white), 0u);
    EXPECT_NE(five, many);
    EXPECT_GT(count_of(mark, red), side * side / 2);
    EXPECT_EQ(count_of(mark, white), 0u);
    // AddRef returns the new count: the initial 1 plus this one gives 2, and a reference still
    // held would make it 3.
    EXPECT_EQ(taskbar.AddRef(), 2u);  // every reference the badge took is given back
}

TEST(TaskbarBadge, NoIconForNoBadge) { EXPECT_FALSE(draw_badge_icon({}, 16)); }

}  // namespace
}  // namespace kole::platform::win32
