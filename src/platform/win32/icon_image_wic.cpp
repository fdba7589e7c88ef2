#include "platform/icon_image.h"

#include "notification/icon_size.h"
#include "notification/png_header.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/error_text.h"
#include "platform/win32/windows_headers.h"

#include <objbase.h>
#include <wincodec.h>

#include <string>
#include <vector>

namespace kole::platform {

namespace {

using win32::ComPtr;

// COM on the calling thread for as long as the image is worked on. A thread that has
// already chosen its apartment keeps it; WIC works in either.
class ComApartment {
public:
    ComApartment() : m_initialized(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {}
    ~ComApartment()
    {
        if (m_initialized)
            CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    bool m_initialized;
};

Error wic_error(std::string_view what, HRESULT result)
{
    return Error(std::string(what) + ": " + win32::hresult_text(result));
}

// Everything written to `stream`, from its start.
Result<std::vector<std::uint8_t>> stream_bytes(IStream* stream)
{
    STATSTG facts {};
    HRESULT result = stream->Stat(&facts, STATFLAG_NONAME);
    if (SUCCEEDED(result) && facts.cbSize.QuadPart > MAXDWORD)
        result = E_OUTOFMEMORY;
    std::vector<std::uint8_t> bytes(SUCCEEDED(result) ? static_cast<std::size_t>(facts.cbSize.QuadPart) : 0);
    if (SUCCEEDED(result))
        result = stream->Seek(LARGE_INTEGER {}, STREAM_SEEK_SET, nullptr);
    ULONG read = 0;
    if (SUCCEEDED(result))
        result = stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
    if (SUCCEEDED(result) && read != bytes.size())
        result = E_FAIL;
    if (FAILED(result))
        return wic_error("the image cannot be encoded", result);
    return bytes;
}

}  // namespace

Result<std::vector<std::uint8_t>> encode_png_icon(std::span<const std::uint8_t> image, std::uint32_t max_side,
                                                  std::uint64_t max_pixels)
{
    // The page has drawn the image as a small PNG; anything else is refused unread.
    if (image.size() > MAXDWORD || !notification::is_small_png(image, max_side))
        return Error("the image is no PNG of at most " + std::to_string(max_side) + " pixels a side");
    ComApartment apartment;
    ComPtr<IWICImagingFactory> factory;
    HRESULT result = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                      factory.put_void());
    if (FAILED(result))
        return wic_error("the imaging component is not available", result);

    // The system's PNG decoder by its class id, never whichever codec claims the bytes.
    // WIC reads from the buffer as it decodes, and does not write to it.
    ComPtr<IWICStream> input;
    ComPtr<IWICBitmapDecoder> decoder;
    if (result = factory->CreateStream(input.put()); SUCCEEDED(result))
        result = input->InitializeFromMemory(const_cast<BYTE*>(image.data()), static_cast<DWORD>(image.size()));
    if (SUCCEEDED(result))
        result = CoCreateInstance(CLSID_WICPngDecoder, nullptr, CLSCTX_INPROC_SERVER, IID_IWICBitmapDecoder,
                                  decoder.put_void());
    if (SUCCEEDED(result))
        result = decoder->Initialize(input.get(), WICDecodeMetadataCacheOnDemand);
    ComPtr<IWICBitmapFrameDecode> frame;
    if (SUCCEEDED(result))
        result = decoder->GetFrame(0, frame.put());
    UINT width = 0;
    UINT height = 0;
    if (SUCCEEDED(result))
        result = frame->GetSize(&width, &height);
    if (FAILED(result))
        return wic_error("the image cannot be read", result);
    // Nothing has been decoded yet: the pixels are read only when the encoder asks.
    const notification::IconSize size {width, height};
    if (size.pixels() == 0 || size.pixels() > max_pixels || width > max_side || height > max_side)
        return Error("the image is too large or empty");

    ComPtr<IWICBitmapSource> source = frame.query<IWICBitmapSource>(IID_IWICBitmapSource);
    ComPtr<IWICFormatConverter> converter;
    if (result = factory->CreateFormatConverter(converter.put()); SUCCEEDED(result))
        result = converter->Initialize(source.get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                       WICBitmapPaletteTypeCustom);
    if (FAILED(result))
        return wic_error("the image cannot be converted", result);

    // Encoded into memory; the caller writes the bytes into the file it made.
    ComPtr<IStream> output;
    ComPtr<IWICBitmapEncoder> encoder;
    ComPtr<IWICBitmapFrameEncode> target;
    ComPtr<IPropertyBag2> properties;
    WICPixelFormatGUID pixel_format = GUID_WICPixelFormat32bppBGRA;
    result = CreateStreamOnHGlobal(nullptr, TRUE, output.put());
    if (SUCCEEDED(result))
        result = factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.put());
    if (SUCCEEDED(result))
        result = encoder->Initialize(output.get(), WICBitmapEncoderNoCache);
    if (SUCCEEDED(result))
        result = encoder->CreateNewFrame(target.put(), properties.put());
    if (SUCCEEDED(result))
        result = target->Initialize(properties.get());
    if (SUCCEEDED(result))
        result = target->SetSize(width, height);
    if (SUCCEEDED(result))
        result = target->SetPixelFormat(&pixel_format);
    if (SUCCEEDED(result))
        result = target->WriteSource(converter.get(), nullptr);
    if (SUCCEEDED(result))
        result = target->Commit();
    if (SUCCEEDED(result))
        result = encoder->Commit();
    if (FAILED(result))
        return wic_error("the image cannot be encoded", result);
    return stream_bytes(output.get());
}

}  // namespace kole::platform
