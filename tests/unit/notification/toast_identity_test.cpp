#include "notification/toast_identity.h"

#include <gtest/gtest.h>

namespace kole::notification {
namespace {

constexpr std::string_view app_id = "co.example.app";

TEST(ToastIdentity, BuildOutputFoldersBorrowThePowerShellIdentity)
{
    struct Case {
        const char* folder;
        ToastIdentityKind kind;
    };
    const Case cases[] = {
        { R"(C:\Users\dev\kole\target\release)", ToastIdentityKind::windows_powershell },
        { R"(C:\Users\dev\kole\target\debug)", ToastIdentityKind::windows_powershell },
        { R"(\target\debug)", ToastIdentityKind::windows_powershell },
        { R"(D:\a\b\c\target\release)", ToastIdentityKind::windows_powershell },
        // A sub-folder of a build output folder is not one.
        { R"(C:\kole\target\release\deps)", ToastIdentityKind::application },
        { R"(C:\kole\target\release\)", ToastIdentityKind::application },
        // Exact letter case.
        { R"(C:\kole\Target\Release)", ToastIdentityKind::application },
        { R"(C:\kole\TARGET\DEBUG)", ToastIdentityKind::application },
        { R"(C:\kole\target\Debug)", ToastIdentityKind::application },
        // Backslash separators only, and whole folder names.
        { "C:/kole/target/release", ToastIdentityKind::application },
        { R"(C:\kole\target/release)", ToastIdentityKind::application },
        { "/home/dev/kole/target/debug", ToastIdentityKind::application },
        { R"(C:\kole\mytarget\release)", ToastIdentityKind::application },
        { R"(C:\kole\target\releases)", ToastIdentityKind::application },
        { R"(C:\kole\target\release-x)", ToastIdentityKind::application },
        { R"(target\debug)", ToastIdentityKind::application },
        { R"(C:\Program Files\KOLE-CRM)", ToastIdentityKind::application },
        { "", ToastIdentityKind::application },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toast_identity_kind(c.folder), c.kind) << c.folder;
        auto expected = c.kind == ToastIdentityKind::windows_powershell ? std::string(windows_powershell_identity)
                                                                        : std::string(app_id);
        EXPECT_EQ(toast_identity(c.folder, app_id), expected) << c.folder;
    }
}

TEST(ToastIdentity, PowerShellIdentityText)
{
    EXPECT_EQ(windows_powershell_identity.size(), 76u);
    EXPECT_TRUE(windows_powershell_identity.starts_with("{1AC14E77-02E7-4E5D-B744-2EB1AE5198B7}\\"));
    EXPECT_TRUE(windows_powershell_identity.ends_with("\\WindowsPowerShell\\v1.0\\powershell.exe"));
}

}  // namespace
}  // namespace kole::notification
