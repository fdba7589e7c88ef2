#include "platform/icon_image.h"

#include "notification/icon_size.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/error_text.h"
#include "platform/win32/windows_headers.h"

#include <objbase.h>
#include <wincodec.h>

#include <string>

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

// The frame to show: the first, or for an icon file with several sizes the largest.
Result<ComPtr<IWICBitmapFrameDecode>> largest_frame(IWICBitmapDecoder& decoder, notification::IconSize& size)
{
    UINT count = 0;
    if (HRESULT result = decoder.GetFrameCount(&count); FAILED(result) || count == 0)
        return wic_error("the image has no frame", FAILED(result) ? result : E_FAIL);
    GUID format {};
    decoder.GetContainerFormat(&format);
    const UINT candidates = IsEqualGUID(format, GUID_ContainerFormatIco) ? count : 1;
    ComPtr<IWICBitmapFrameDecode> best;
    for (UINT index = 0; index < candidates; ++index) {
        ComPtr<IWICBitmapFrameDecode> frame;
        UINT width = 0;
        UINT height = 0;
        if (FAILED(decoder.GetFrame(index, frame.put())) || FAILED(frame->GetSize(&width, &height)))
            continue;
        const notification::IconSize frame_size {width, height};
        if (!best || frame_size.pixels() > size.pixels()) {
            best = frame;
            size = frame_size;
        }
    }
    if (!best)
        return Error("the image cannot be read");
    return best;
}

}  // namespace

Result<void> write_png_icon(std::span<const std::uint8_t> image, std::uint32_t max_side, std::uint64_t max_pixels,
                            const std::filesystem::path& file)
{
    if (image.empty() || image.size() > MAXDWORD)
        return Error("the image is empty or too large");
    ComApartment apartment;
    ComPtr<IWICImagingFactory> factory;
    HRESULT result = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                      factory.put_void());
    if (FAILED(result))
        return wic_error("the imaging component is not available", result);

    // WIC reads from the buffer as it decodes, and does not write to it.
    ComPtr<IWICStream> input;
    if (result = factory->CreateStream(input.put()); SUCCEEDED(result))
        result = input->InitializeFromMemory(const_cast<BYTE*>(image.data()), static_cast<DWORD>(image.size()));
    ComPtr<IWICBitmapDecoder> decoder;
    if (SUCCEEDED(result))
        result = factory->CreateDecoderFromStream(input.get(), nullptr, WICDecodeMetadataCacheOnDemand, decoder.put());
    if (FAILED(result))
        return wic_error("the image cannot be read", result);

    notification::IconSize size;
    auto frame = largest_frame(*decoder.get(), size);
    if (!frame)
        return frame.error();
    // Nothing has been decoded yet: the pixels are read only when the encoder asks.
    if (size.pixels() == 0 || size.pixels() > max_pixels)
        return Error("the image is too large or empty");

    const auto fitted = notification::fit_within(size, max_side);
    ComPtr<IWICBitmapSource> source = frame->query<IWICBitmapSource>(IID_IWICBitmapSource);
    if (fitted != size) {
        ComPtr<IWICBitmapScaler> scaler;
        if (result = factory->CreateBitmapScaler(scaler.put()); SUCCEEDED(result))
            result = scaler->Initialize(source.get(), fitted.width, fitted.height, WICBitmapInterpolationModeFant);
        if (FAILED(result))
            return wic_error("the image cannot be scaled", result);
        source = scaler.query<IWICBitmapSource>(IID_IWICBitmapSource);
    }
    ComPtr<IWICFormatConverter> converter;
    if (result = factory->CreateFormatConverter(converter.put()); SUCCEEDED(result))
        result = converter->Initialize(source.get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                       WICBitmapPaletteTypeCustom);
    if (FAILED(result))
        return wic_error("the image cannot be converted", result);

    ComPtr<IWICStream> output;
    ComPtr<IWICBitmapEncoder> encoder;
    ComPtr<IWICBitmapFrameEncode> target;
    ComPtr<IPropertyBag2> properties;
    WICPixelFormatGUID pixel_format = GUID_WICPixelFormat32bppBGRA;
    if (result = factory->CreateStream(output.put()); SUCCEEDED(result))
        result = output->InitializeFromFilename(file.c_str(), GENERIC_WRITE);
    if (SUCCEEDED(result))
        result = factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.put());
    if (SUCCEEDED(result))
        result = encoder->Initialize(output.get(), WICBitmapEncoderNoCache);
    if (SUCCEEDED(result))
        result = encoder->CreateNewFrame(target.put(), properties.put());
    if (SUCCEEDED(result))
        result = target->Initialize(properties.get());
    if (SUCCEEDED(result))
        result = target->SetSize(fitted.width, fitted.height);
    if (SUCCEEDED(result))
        result = target->SetPixelFormat(&pixel_format);
    if (SUCCEEDED(result))
        result = target->WriteSource(converter.get(), nullptr);
    if (SUCCEEDED(result))
        result = target->Commit();
    if (SUCCEEDED(result))
        result = encoder->Commit();
    if (FAILED(result))
        return wic_error("the image cannot be written", result);
    return {};
}

}  // namespace kole::platform
