#include "platform/icon_image.h"

#include "notification/icon_size.h"
#include "platform/gtk/glib_ptr.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <string>

namespace kole::platform {

namespace {

using gtk::GErrorPtr;
using gtk::GObjectPtr;

struct SizeLimits {
    std::uint32_t max_side;
    std::uint64_t max_pixels;
    bool refused = false;
};

// Called once the header is read, before the pixels are: the loader then produces the
// image at the size set here. A size of 0 x 0 makes the loaders give up.
void on_size_prepared(GdkPixbufLoader* loader, gint width, gint height, gpointer user_data)
{
    auto& limits = *static_cast<SizeLimits*>(user_data);
    const notification::IconSize size {static_cast<std::uint32_t>(std::max(width, 0)),
                                       static_cast<std::uint32_t>(std::max(height, 0))};
    if (size.pixels() == 0 || size.pixels() > limits.max_pixels) {
        limits.refused = true;
        gdk_pixbuf_loader_set_size(loader, 0, 0);
        return;
    }
    const auto fitted = notification::fit_within(size, limits.max_side);
    gdk_pixbuf_loader_set_size(loader, static_cast<gint>(fitted.width), static_cast<gint>(fitted.height));
}

Error gdk_error(std::string_view what, GError* raw_error)
{
    GErrorPtr error(raw_error);
    return Error(std::string(what) + (error ? std::string(": ") + error->message : std::string()));
}

}  // namespace

Result<void> write_png_icon(std::span<const std::uint8_t> image, std::uint32_t max_side, std::uint64_t max_pixels,
                            const std::filesystem::path& file)
{
    GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
    SizeLimits limits {max_side, max_pixels};
    g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(on_size_prepared), &limits);

    GError* raw_error = nullptr;
    const bool written = gdk_pixbuf_loader_write(loader.get(), image.data(), image.size(), &raw_error);
    if (!written) {
        gdk_pixbuf_loader_close(loader.get(), nullptr);
        return gdk_error("the image cannot be read", raw_error);
    }
    if (!gdk_pixbuf_loader_close(loader.get(), &raw_error))
        return gdk_error("the image cannot be read", raw_error);
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());  // owned by the loader
    if (limits.refused || !pixbuf)
        return Error("the image is too large or empty");

    // Not every loader honours the size asked for.
    const notification::IconSize size {static_cast<std::uint32_t>(gdk_pixbuf_get_width(pixbuf)),
                                       static_cast<std::uint32_t>(gdk_pixbuf_get_height(pixbuf))};
    const auto fitted = notification::fit_within(size, max_side);
    GObjectPtr<GdkPixbuf> scaled;
    if (fitted != size) {
        scaled.reset(gdk_pixbuf_scale_simple(pixbuf, static_cast<int>(fitted.width), static_cast<int>(fitted.height),
                                             GDK_INTERP_BILINEAR));
        if (!scaled)
            return Error("the image cannot be scaled");
        pixbuf = scaled.get();
    }
    if (!gdk_pixbuf_save(pixbuf, file.c_str(), "png", &raw_error, nullptr))
        return gdk_error("the image cannot be written", raw_error);
    return {};
}

}  // namespace kole::platform
