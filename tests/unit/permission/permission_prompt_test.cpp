#include "permission/permission_prompt.h"

#include <gtest/gtest.h>

using namespace kole::permission;

namespace {

TEST(PermissionPrompt, SaysWhoAsksForWhatInABrowsersWords)
{
    struct Case {
        const char* origin;
        Kinds kinds;
        const char* message;
    } cases[] = {
        {"https://crm.lumeqra.co", kinds_of({Kind::microphone}), "crm.lumeqra.co wants to use your microphone"},
        {"https://crm.lumeqra.co", kinds_of({Kind::camera}), "crm.lumeqra.co wants to use your camera"},
        {"https://crm.lumeqra.co", kinds_of({Kind::camera, Kind::microphone}),
         "crm.lumeqra.co wants to use your camera and microphone"},
        {"https://crm.lumeqra.co", kinds_of({Kind::display_capture, Kind::microphone}),
         "crm.lumeqra.co wants to use your microphone and share your screen"},
        {"https://crm.lumeqra.co:8443", kinds_of({Kind::geolocation}),
         "crm.lumeqra.co:8443 wants to know your location"},
        // A page without https is not passed off as one.
        {"http://127.0.0.1:8000", kinds_of({Kind::clipboard_read}),
         "http://127.0.0.1:8000 wants to see text and images copied to the clipboard"},
        {"https://crm.lumeqra.co", kinds_of({Kind::pointer_lock}), "crm.lumeqra.co wants to lock and use your mouse"},
        {"https://crm.lumeqra.co", kinds_of({Kind::protected_media}), "crm.lumeqra.co wants to play protected content"},
    };
    for (const auto& c : cases) {
        const auto prompt = prompt_for(c.origin, c.kinds);
        EXPECT_EQ(prompt.message, c.message);
        EXPECT_EQ(prompt.allow, "Allow");
        EXPECT_EQ(prompt.block, "Block");
    }
}

TEST(PermissionPrompt, KindNamesAreThePermissionsApisAndReadBack)
{
    for (std::size_t i = 0; i < kind_count; ++i) {
        const auto kind = static_cast<Kind>(i);
        EXPECT_EQ(kind_named(kind_name(kind)), kind);
    }
    EXPECT_EQ(kind_named("camera"), Kind::camera);
    EXPECT_EQ(kind_named("display-capture"), Kind::display_capture);
    EXPECT_FALSE(kind_named("notifications"));
    EXPECT_FALSE(kind_named("Camera"));
    EXPECT_FALSE(kind_named(""));
}

}  // namespace
