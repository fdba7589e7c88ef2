/*
 * Table tests for two small encoders and decoders: decode_base64, which must refuse text that
 * isn't in canonical form, and file_uri, which turns a native path into a percent-encoded file
 * URI.
 */
#include "base/base64.h"
#include "base/file_uri.h"

#include <gtest/gtest.h>

#include <string>

TEST(Base64, DecodesCanonicalTextAndRefusesEverythingElse)
{
    // An empty optional means the text must be refused, so "" decoding to "" is a success with no
    // bytes. For leftover bits, compare "Zg==" with "Zh==": g is 32 (100000) and h is 33 (100001),
    // so h sets a bit beyond the one decoded byte. The "+/8A" row passes a length because its last
    // byte is NUL, which would otherwise end the string.
    const struct {
        const char* text;
        std::optional<std::string> bytes;
    } cases[] = {
        // RFC 4648's test vectors.
        {"", ""},
        {"Zg==", "f"},
        {"Zm8=", "fo"},
        {"Zm9v", "foo"},
        {"Zm9vYg==", "foob"},
        {"Zm9vYmE=", "fooba"},
        {"Zm9vYmFy", "foobar"},
        {"+/8A", std::string("\xfb\xff\x00", 3)},
        // Refused: a length that is no multiple of four, characters outside the alphabet
        // (the URL-safe ones, white space), misplaced padding, bits left over.
        {"Zg", std::nullopt},
        {"Zg=", std::nullopt},
        {"Zm9v\n", std::nullopt},
        {"-_8A", std::nullopt},
        {"Zm 9", std::nullopt},
        {"Z===", std::nullopt},
        {"Zg==Zg==", std::nullopt},
        {"=Zg=", std::nullopt},
        {"Zh==", std::nullopt},
        {"Zm9=", std::nullopt},
    };
    for (const auto& c : cases) {
        auto decoded = kole::decode_base64(c.text);
        // Fatal, so that past this point a decoded value implies expected bytes to dereference.
        ASSERT_EQ(decoded.has_value(), c.bytes.has_value()) << c.text;
        if (decoded) {
            EXPECT_EQ(std::string(decoded->begin(), decoded->end()), *c.bytes) << c.text;
        }
    }
}

TEST(FileUri, SpellsPosixAndWindowsPathsAsFileUris)
{
    // A POSIX path already starts with a slash, while a drive path gains one and has its
    // backslashes turned round. Non-ASCII text is escaped byte by byte, so C3 B6 becomes %C3%B6;
    // the apostrophe, "&" and the drive colon stay as they are.
    const struct {
        const char* path;
        const char* uri;
    } cases[] = {
        {"/home/ann/.cache/co.lumeqra.crm/notification-icons/7.png",
         "file:///home/ann/.cache/co.lumeqra.crm/notification-icons/7.png"},
        {"/home/a b/#1?%/\"<>`{}", "file:///home/a%20b/%231%3F%25/%22%3C%3E%60%7B%7D"},
        {"/home/J\xC3\xB6rg/x.png", "file:///home/J%C3%B6rg/x.png"},
        {"C:\\Users\\Ann Lee\\AppData\\Local\\co.lumeqra.crm\\notification-icons\\12.png",
         "file:///C:/Users/Ann%20Lee/AppData/Local/co.lumeqra.crm/notification-icons/12.png"},
        {"C:\\Users\\O'Neil & Co\\1.png", "file:///C:/Users/O'Neil%20&%20Co/1.png"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kole::file_uri(c.path), c.uri) << c.path;
}
