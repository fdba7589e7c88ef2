// The identity's registry key for toasts of a program no installer registered: written
// when missing and only then, and the executable's icon written as a PNG for it.

#include "platform/win32/toast_identity_registration.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace kole::platform::win32 {
namespace {

constexpr wchar_t identity[] = L"co.lumeqra.crm";
constexpr wchar_t identity_key[] = L"Software\\Classes\\AppUserModelId\\co.lumeqra.crm";

class ToastIdentity : public testing::Test {
protected:
    void SetUp() override
    {
        RegDeleteTreeW(HKEY_CURRENT_USER, scratch);
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, scratch, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_root, nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override
    {
        RegCloseKey(m_root);
        RegDeleteTreeW(HKEY_CURRENT_USER, scratch);
    }

    std::optional<std::wstring> value(const wchar_t* name)
    {
        wchar_t text[512] = {};
        DWORD size = sizeof text;
        if (RegGetValueW(m_root, identity_key, name, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS)
            return std::nullopt;
        return std::wstring(text);
    }

    static constexpr wchar_t scratch[] = L"Software\\kole-toast-identity-test";
    HKEY m_root = nullptr;
};

TEST_F(ToastIdentity, KeyIsWrittenWhenMissingAndOnlyThen)
{
    const std::filesystem::path icon = L"C:\\cache\\toast-identity.png";
    EXPECT_EQ(register_identity_key(m_root, identity, L"KOLE-CRM", icon), IdentityRegistration::written);
    EXPECT_EQ(value(L"DisplayName"), L"KOLE-CRM");
    EXPECT_EQ(value(L"IconUri"), icon.native());

    // A later start, and a key someone else wrote: nothing is changed.
    struct Case {
        const wchar_t* display_name_before;
    };
    const Case cases[] = {{L"KOLE-CRM"}, {L"Installed name"}};
    for (const auto& c : cases) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(m_root, identity_key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        const std::wstring before = c.display_name_before;
        RegSetValueExW(key, L"DisplayName", 0, REG_SZ, reinterpret_cast<const BYTE*>(before.c_str()),
                       static_cast<DWORD>((before.size() + 1) * sizeof(wchar_t)));
        RegDeleteValueW(key, L"IconUri");
        RegCloseKey(key);
        EXPECT_EQ(register_identity_key(m_root, identity, L"KOLE-CRM", icon), IdentityRegistration::present);
        EXPECT_EQ(value(L"DisplayName"), before);
        EXPECT_EQ(value(L"IconUri"), std::nullopt);
    }

    // Without an icon file the key holds the name alone.
    RegDeleteTreeW(m_root, L"Software");
    EXPECT_EQ(register_identity_key(m_root, identity, L"KOLE-CRM", {}), IdentityRegistration::written);
    EXPECT_EQ(value(L"DisplayName"), L"KOLE-CRM");
    EXPECT_EQ(value(L"IconUri"), std::nullopt);
}

TEST_F(ToastIdentity, OwnIconIsWrittenAsALargePng)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const auto folder = std::filesystem::path(temp) / L"kole-toast-identity-test";
    std::filesystem::remove_all(folder);
    // An earlier run's file is replaced, never written through.
    std::filesystem::create_directories(folder);
    std::ofstream(folder / L"toast-identity.png") << "an earlier run's";
    const auto file = write_own_icon_png(folder);
    ASSERT_EQ(file, folder / L"toast-identity.png");
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 24u);
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // IHDR's width, big-endian: 256.
    EXPECT_EQ(bytes.substr(16, 4), std::string("\0\0\1\0", 4));
    in.close();
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace kole::platform::win32
