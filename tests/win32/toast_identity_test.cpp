// The identity's registry key for toasts of a program no installer registered: written
// when missing and only then, with the toast activator's CLSID ("Send a local toast
// notification from other types of unpackaged apps"), and the executable's icon
// written as a PNG for it.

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
const std::wstring activator = L"{65B6DAB3-D1F9-459D-9370-7923BE127D6C}";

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

    static void set(HKEY key, const wchar_t* name, const std::wstring& text)
    {
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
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
    EXPECT_EQ(register_identity_key(m_root, identity, L"KOLE-CRM", icon, activator), IdentityRegistration::written);
    EXPECT_EQ(value(L"DisplayName"), L"KOLE-CRM");
    EXPECT_EQ(value(L"IconUri"), icon.native());
    EXPECT_EQ(value(L"CustomActivator"), activator);

    // A later start finds a key. Only the one an earlier version wrote (its own name,
    // its own icon file or none, no CustomActivator) gains CustomActivator; no other
    // value of any key changes.
    struct Case {
        const wchar_t* display_name;
        std::optional<std::wstring> icon_uri;
        std::optional<std::wstring> custom_activator;
        IdentityRegistration result;
    };
    const Case cases[] = {
        {L"KOLE-CRM", icon.native(), activator, IdentityRegistration::present},
        {L"KOLE-CRM", icon.native(), std::nullopt, IdentityRegistration::completed},
        {L"KOLE-CRM", std::nullopt, std::nullopt, IdentityRegistration::completed},
        {L"KOLE-CRM", L"C:\\elsewhere\\icon.png", std::nullopt, IdentityRegistration::present},
        {L"Installed name", icon.native(), std::nullopt, IdentityRegistration::present},
        {L"Installed name", std::nullopt, L"{00000000-0000-0000-0000-000000000001}", IdentityRegistration::present},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.display_name);
        RegDeleteTreeW(m_root, L"Software");
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(m_root, identity_key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        set(key, L"DisplayName", c.display_name);
        if (c.icon_uri)
            set(key, L"IconUri", *c.icon_uri);
        if (c.custom_activator)
            set(key, L"CustomActivator", *c.custom_activator);
        RegCloseKey(key);
        EXPECT_EQ(register_identity_key(m_root, identity, L"KOLE-CRM", icon, activator), c.result);
        EXPECT_EQ(value(L"DisplayName"), c.display_name);
        EXPECT_EQ(value(L"IconUri"), c.icon_uri);
        EXPECT_EQ(value(L"CustomActivator"),
                  c.result == IdentityRegistration::completed ? std::optional(activator) : c.custom_activator);
    }

    // Without an icon file the key holds the name and the activator.
    RegDeleteTreeW(m_root, L"Software");
    EXPECT_EQ(register_identity_key(m_root, identity, L"KOLE-CRM", {}, activator), IdentityRegistration::written);
    EXPECT_EQ(value(L"DisplayName"), L"KOLE-CRM");
    EXPECT_EQ(value(L"IconUri"), std::nullopt);
    EXPECT_EQ(value(L"CustomActivator"), activator);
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
