/*
 * Decodes a small PNG with gdk-pixbuf's PNG loader and encodes the resulting pixels again, so the
 * input's bytes are never passed on. The size is checked twice: by is_small_png before a loader
 * exists, and by the size-prepared handler while the write is under way. That handler answers
 * through a SizeLimits on the encoder's stack, which is read once the loader is closed.
 */
#include "platform/icon_image.h"

#include "notification/icon_size.h"
#include "notification/png_header.h"
#include "platform/gtk/glib_ptr.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <string>

namespace kole::platform {

namespace {

using gtk::GCharPtr;
using gtk::GErrorPtr;
using gtk::GObjectPtr;

struct SizeLimits {
    std::uint32_t max_side;
    std::uint64_t max_pixels;
    bool refused = false;
};

// Called once the header is read, before the pixels are. A size of 0 x 0 makes the
// loader give up.
void on_size_prepared(GdkPixbufLoader* loader, gint width, gint height, gpointer user_data)
{
    auto& limits = *static_cast<SizeLimits*>(user_data);
    // A negative side becomes 0 before the cast; cast directly, -1 would turn into 4294967295.
    const notification::IconSize size {static_cast<std::uint32_t>(std::max(width, 0)),
                                       static_cast<std::uint32_t>(std::max(height, 0))};
    if (size.pixels() == 0 || size.pixels() > limits.max_pixels || size.width > limits.max_side
        || size.height > limits.max_side) {
        // Noted for encode_png_icon, since the signal gives its handler no return value to refuse
        // with.
        limits.refused = true;
        gdk_pixbuf_loader_set_size(loader, 0, 0);
    }
}

// Takes ownership of `raw_error`, which may be null; the text is then `what` alone.
Error gdk_error(std::string_view what, GError* raw_error)
{
    GErrorPtr error(raw_error);
    return Error(std::string(what) + (error ? std::string(": ") + error->message : std::string()));
}

}  // namespace

Result<std::vector<std::uint8_t>> encode_png_icon(std::span<const std::uint8_t> image, std::uint32_t max_side,
                                                  std::uint64_t max_pixels)
{
    // The page has drawn the image as a small PNG; anything else is refused unread.
    if (!notification::is_small_png(image, max_side))
        return Error("the image is no PNG of at most " + std::to_string(max_side) + " pixels a side");

    // The PNG loader by name, never the one that claims the bytes.
    GError* raw_error = nullptr;
    GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", &raw_error));
    if (!loader)
        return gdk_error("no PNG loader", raw_error);
    SizeLimits limits {max_side, max_pixels};
    g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(on_size_prepared), &limits);

    const bool written = gdk_pixbuf_loader_write(loader.get(), image.data(), image.size(), &raw_error);
    if (!written) {
        // Null here, because raw_error already holds the write's error and GLib expects an empty
        // slot for a new one.
        gdk_pixbuf_loader_close(loader.get(), nullptr);
        return gdk_error("the image cannot be read", raw_error);
    }
    if (!gdk_pixbuf_loader_close(loader.get(), &raw_error))
        return gdk_error("the image cannot be read", raw_error);
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());  // owned by the loader
    if (limits.refused || !pixbuf)
        return Error("the image is too large or empty");
    gchar* raw_png = nullptr;
    gsize png_size = 0;
    if (!gdk_pixbuf_save_to_buffer(pixbuf, &raw_png, &png_size, "png", &raw_error, nullptr))
        return gdk_error("the image cannot be encoded", raw_error);
    // Owns the buffer from here on and frees it after the copy below. The length comes from
    // png_size, since PNG data may contain zero bytes.
    GCharPtr png(raw_png);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(png.get());
    return std::vector<std::uint8_t>(bytes, bytes + png_size);
}

}  // namespace kole::platform
