// The backend's small helpers: string conversion, error texts, the COM pointer and
// run-time library lookup.

#include "platform/win32/com_ptr.h"
#include "platform/win32/error_text.h"
#include "platform/win32/native_library.h"
#include "platform/win32/text.h"

#include <gtest/gtest.h>

namespace kole::platform::win32 {
namespace {

TEST(Win32Text, ConvertsBothWays)
{
    struct Case {
        std::string utf8;
        std::wstring utf16;
    };
    // The last case gives its length, 3, because a plain literal would end at the zero character:
    // conversion has to go by length. The euro sign takes three UTF-8 bytes but one UTF-16 unit;
    // the character outside the BMP takes four bytes and two units.
    const Case cases[] = {
        {"", L""},
        {"KOLE-CRM", L"KOLE-CRM"},
        {"C:\\Users\\Zo\xC3\xAB", L"C:\\Users\\Zo\u00EB"},
        {"\xE2\x82\xAC", L"\u20AC"},
        {"\xF0\x9F\x93\x8E", L"\xD83D\xDCCE"},  // outside the BMP: a surrogate pair
        {std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(to_utf16(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(to_utf8(c.utf16), c.utf8) << c.utf8;
    }
}

TEST(Win32Text, InvalidSequencesBecomeReplacementCharacters)
{
    // The literal is split because a hex escape takes every hex digit that follows, and "b" would
    // become part of it. The byte FF never occurs in UTF-8; it alone is replaced and the text
    // around it stays.
    EXPECT_EQ(to_utf16("a\xFF" "b"), L"a\uFFFDb");
    // Half a surrogate pair has no UTF-8 form. EF BF BD is U+FFFD in UTF-8.
    EXPECT_EQ(to_utf8(std::wstring(L"a\xD800" L"b")), "a\xEF\xBF\xBD" "b");
}

TEST(Win32ErrorText, SystemTextWithoutLineBreakAndUnknownCodes)
{
    const std::string denied = last_error_text(ERROR_ACCESS_DENIED);
    EXPECT_FALSE(denied.empty());
    // Windows ends its message texts with a line break, which would split a log line.
    EXPECT_NE(denied.back(), '\n');
    EXPECT_EQ(denied.find("unknown error"), std::string::npos);
    // A wrapped Win32 code reads like the bare code.
    EXPECT_EQ(hresult_text(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)), denied);
    // The cast makes the code negative, so the text has to print it as unsigned to show A0BC1234.
    EXPECT_EQ(hresult_text(static_cast<std::int32_t>(0xA0BC1234u)), "unknown error 0xA0BC1234");
}

// Lives on the stack, so Release only counts and does not delete. That lets the test read the
// count after it has reached zero.
class CountedObject final : public IUnknown {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (iid != IID_IUnknown) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        // The caller gets a reference of its own and has to release it; a refused interface leaves
        // the count alone.
        AddRef();
        *out = static_cast<IUnknown*>(this);
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }

    ULONG references = 1;
};

TEST(Win32ComPtr, CountsReferences)
{
    CountedObject object;
    {
        // Adopting takes over the reference the object starts with, so the count stays at 1.
        auto owner = ComPtr<IUnknown>::adopt(&object);
        EXPECT_EQ(object.references, 1u);
        ComPtr<IUnknown> copy = owner;
        EXPECT_EQ(object.references, 2u);
        // A move hands the reference on without counting and leaves the source empty.
        ComPtr<IUnknown> moved = std::move(copy);
        EXPECT_EQ(object.references, 2u);
        EXPECT_FALSE(copy);
        auto queried = owner.query<IUnknown>(IID_IUnknown);
        EXPECT_TRUE(queried);
        EXPECT_EQ(object.references, 3u);
        auto missing = owner.query<IUnknown>(IID_IClassFactory);
        EXPECT_FALSE(missing);
        EXPECT_EQ(object.references, 3u);
        auto retained = ComPtr<IUnknown>::retain(&object);
        EXPECT_EQ(object.references, 4u);
        *retained.put() = nullptr;
        // Asking for the address to write to has released the old reference, so a pointer that is
        // used again as an out-parameter does not leak.
        EXPECT_EQ(object.references, 3u);
    }
    // Of the pointers above, owner, moved and queried still held a reference each, and the end of
    // the block gave back all three.
    EXPECT_EQ(object.references, 0u);
}

TEST(Win32NativeLibrary, MissingLibrariesAndFunctionsAreNull)
{
    using GetTickCountFunction = DWORD WINAPI();
    const auto kernel = NativeLibrary::load_system(L"kernel32.dll");
    ASSERT_TRUE(kernel);
    auto* get_tick_count = kernel.symbol<GetTickCountFunction>("GetTickCount");
    ASSERT_NE(get_tick_count, nullptr);
    EXPECT_GT(get_tick_count(), 0u);
    EXPECT_EQ(kernel.symbol<GetTickCountFunction>("NoSuchFunctionAnywhere"), nullptr);

    const auto missing = NativeLibrary::load_system(L"no-such-library-kole.dll");
    EXPECT_FALSE(missing);
    // Looking up a function in a library that did not load gives null too, so callers can test the
    // function alone.
    EXPECT_EQ(missing.symbol<GetTickCountFunction>("GetTickCount"), nullptr);
}

}  // namespace
}  // namespace kole::platform::win32
