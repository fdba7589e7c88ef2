// The WIC image encoder: a small PNG in, a PNG out; nothing else.

#include "platform/icon_image.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/windows_headers.h"

#include <objbase.h>
#include <wincodec.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

namespace kole::platform {
namespace {

namespace fs = std::filesystem;
using win32::ComPtr;
using Bytes = std::vector<std::uint8_t>;

Bytes read_file(const fs::path& file)
{
    // Binary mode matters here: a PNG's signature holds \r\n and 0x1A, which text mode on Windows
    // would translate or take for the end of the file.
    std::ifstream in(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The width and height in a PNG's header.
std::pair<std::uint32_t, std::uint32_t> png_size(const Bytes& png)
{
    // PNG stores its numbers with the highest byte first, so 00 00 01 00 gives 1 << 8 = 256. The
    // bytes are widened to unsigned 32 bits before the large shifts, since a byte of 128 or more
    // shifted by 24 would not fit a signed int.
    auto big_endian = [&](std::size_t at) {
        return std::uint32_t {png[at]} << 24 | std::uint32_t {png[at + 1]} << 16 | std::uint32_t {png[at + 2]} << 8
            | png[at + 3];
    };
    // 24 bytes reach just past the height: 8 of signature, 4 of chunk length, 4 of chunk type,
    // then width at 16 and height at 20.
    EXPECT_GE(png.size(), 24u);
    const Bytes signature {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_TRUE(std::equal(signature.begin(), signature.end(), png.begin()));
    return {big_endian(16), big_endian(20)};
}

struct IconImageTest : testing::Test {
    fs::path folder = fs::temp_directory_path() / "kole-icon-image-test";

    IconImageTest()
    {
        // COM has to be up before png() creates the WIC factory. The pointers png() uses are local
        // to it, so they are released before the destructor calls CoUninitialize.
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        fs::create_directories(folder);
    }
    ~IconImageTest() override
    {
        fs::remove_all(folder);
        CoUninitialize();
    }

    // A PNG of this size, written by WIC from a colour gradient.
    Bytes png(std::uint32_t width, std::uint32_t height)
    {
        ComPtr<IWICImagingFactory> factory;
        EXPECT_HRESULT_SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                                  IID_IWICImagingFactory, factory.put_void()));
        std::vector<BYTE> pixels(std::size_t {width} * height * 4);
        // Every fourth byte is alpha in BGRA order and stays at 255, fully opaque. The others wrap
        // at 256: byte 37 becomes 259, stored as 3.
        for (std::size_t at = 0; at < pixels.size(); ++at)
            pixels[at] = at % 4 == 3 ? 255 : static_cast<BYTE>(at * 7);
        ComPtr<IWICBitmap> bitmap;
        EXPECT_HRESULT_SUCCEEDED(factory->CreateBitmapFromMemory(width, height, GUID_WICPixelFormat32bppBGRA, width * 4,
                                                                 static_cast<UINT>(pixels.size()), pixels.data(),
                                                                 bitmap.put()));
        // Each call reuses this one name, which works because the bytes are read back before the
        // function returns.
        const auto file = folder / "input.png";
        ComPtr<IWICStream> stream;
        ComPtr<IWICBitmapEncoder> encoder;
        ComPtr<IWICBitmapFrameEncode> frame;
        WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
        EXPECT_HRESULT_SUCCEEDED(factory->CreateStream(stream.put()));
        EXPECT_HRESULT_SUCCEEDED(stream->InitializeFromFilename(file.c_str(), GENERIC_WRITE));
        EXPECT_HRESULT_SUCCEEDED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.put()));
        EXPECT_HRESULT_SUCCEEDED(encoder->Initialize(stream.get(), WICBitmapEncoderNoCache));
        EXPECT_HRESULT_SUCCEEDED(encoder->CreateNewFrame(frame.put(), nullptr));
        EXPECT_HRESULT_SUCCEEDED(frame->Initialize(nullptr));
        EXPECT_HRESULT_SUCCEEDED(frame->SetSize(width, height));
        // WIC may replace `format` with the nearest one the encoder supports, hence a variable and
        // not the constant.
        EXPECT_HRESULT_SUCCEEDED(frame->SetPixelFormat(&format));
        EXPECT_HRESULT_SUCCEEDED(frame->WriteSource(bitmap.get(), nullptr));
        // The frame must be committed before its encoder, and both before the file is read, or the
        // PNG would be incomplete.
        EXPECT_HRESULT_SUCCEEDED(frame->Commit());
        EXPECT_HRESULT_SUCCEEDED(encoder->Commit());
        stream = nullptr;
        return read_file(file);
    }
};

// Lowest byte first, the order icon files use: 40 in 4 bytes becomes 28 00 00 00 in hex. Bytes of
// `value` above `size` are dropped; `size` must not exceed 4.
void append_le(Bytes& out, std::uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// An icon file with one 32-bit bitmap image per side, in the order given.
Bytes ico(const std::vector<std::uint32_t>& sides)
{
    // The images are built first because the directory, which precedes them in the file, states
    // each one's length and offset.
    std::vector<Bytes> images;
    for (auto side : sides) {
        Bytes image;
        append_le(image, 40, 4);        // BITMAPINFOHEADER
        append_le(image, side, 4);
        append_le(image, side * 2, 4);  // the colour and the mask, one above the other
        append_le(image, 1, 2);
        append_le(image, 32, 2);
        // Six zero fields bring the header to the 40 bytes it declares: 16 so far plus 24.
        for (int i = 0; i < 6; ++i)
            append_le(image, 0, 4);
        // The product wraps at 32 bits, then its top 24 bits become the colour under an alpha of
        // FF: pixel 1 gives 0xFF9E3779.
        for (std::uint32_t pixel = 0; pixel < side * side; ++pixel)
            append_le(image, 0xFF000000u | pixel * 2654435761u >> 8, 4);
        // One bit per pixel, with rows padded to 4 bytes: side 16 takes 4 * 16 = 64 bytes, side 64
        // takes 8 * 64 = 512.
        image.resize(image.size() + (side + 31) / 32 * 4 * side);  // the mask: all opaque
        images.push_back(std::move(image));
    }
    Bytes file;
    append_le(file, 0, 2);
    append_le(file, 1, 2);  // an icon
    append_le(file, static_cast<std::uint32_t>(sides.size()), 2);
    // Image data starts after the 6-byte header and a 16-byte entry per image. Three images put
    // the first at 54; with side 16 it is 40 + 1024 + 64 = 1128 bytes long, so the second starts
    // at 1182.
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(sides.size());
    for (std::size_t i = 0; i < sides.size(); ++i) {
        // A side has only one byte here, and the format reads 0 as 256.
        file.push_back(static_cast<std::uint8_t>(sides[i] % 256));
        file.push_back(static_cast<std::uint8_t>(sides[i] % 256));
        append_le(file, 0, 2);
        append_le(file, 1, 2);
        append_le(file, 32, 2);
        append_le(file, static_cast<std::uint32_t>(images[i].size()), 4);
        append_le(file, offset, 4);
        offset += static_cast<std::uint32_t>(images[i].size());
    }
    for (const auto& image : images)
        file.insert(file.end(), image.begin(), image.end());
    return file;
}

TEST_F(IconImageTest, WritesASmallPngAsItIs)
{
    const struct {
        const char* name;
        Bytes input;
        std::pair<std::uint32_t, std::uint32_t> size;
    } cases[] = {
        {"the limit", png(256, 256), {256, 256}},
        {"small", png(48, 32), {48, 32}},
        {"one pixel", png(1, 1), {1, 1}},
    };
    for (const auto& c : cases) {
        auto encoded = encode_png_icon(c.input, 256, 4096 * 4096);
        // Stops the test at a failure, because the next line dereferences the result.
        ASSERT_TRUE(encoded) << c.name << ": " << encoded.error().message();
        EXPECT_EQ(png_size(*encoded), c.size) << c.name;
    }
}

// Only a PNG whose header gives at most 256x256 is decoded, by the PNG decoder alone:
// any other format the system could decode (an icon file here) is refused unread.
TEST_F(IconImageTest, RefusesAnythingButASmallPng)
{
    // Half the file still holds the whole header with its permitted 200x200, so the refusal has to
    // come from the missing pixel data.
    auto cut = png(200, 200);
    cut.resize(cut.size() / 2);  // cut off in its pixels
    // Each input isolates a reason: the tall PNG exceeds 256 in height only, the icon's sides are
    // all small enough, and 100x100 is 10,000 pixels against a cap of 9,999.
    const struct {
        const char* name;
        Bytes input;
        std::uint64_t max_pixels;
    } cases[] = {
        {"text", {'<', 'h', 't', 'm', 'l', '>'}, 4096 * 4096},
        {"nothing", {}, 4096 * 4096},
        {"a wide PNG", png(600, 300), 4096 * 4096},
        {"a tall PNG", png(100, 400), 4096 * 4096},
        {"an icon file", ico({16, 64, 32}), 4096 * 4096},
        {"more pixels than allowed", png(100, 100), 100 * 100 - 1},
        {"cut short", cut, 4096 * 4096},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(encode_png_icon(c.input, 256, c.max_pixels)) << c.name;
}

}  // namespace
}  // namespace kole::platform
