#pragma once

// Owning handles for GLib objects and strings.

#include <glib-object.h>

#include <memory>

namespace kole::platform::gtk {

struct GObjectUnref {
    void operator()(gpointer object) const
    {
        if (object)
            g_object_unref(object);
    }
};

template<typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Takes ownership of a floating or full reference returned by a GLib constructor.
template<typename T>
GObjectPtr<T> adopt(T* object)
{
    if (object && g_object_is_floating(object))
        g_object_ref_sink(object);
    return GObjectPtr<T>(object);
}

struct GFree {
    void operator()(gpointer memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<gchar, GFree>;

struct GErrorFree {
    void operator()(GError* error) const
    {
        if (error)
            g_error_free(error);
    }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GVariantUnref {
    void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
using GVariantPtr = std::unique_ptr<GVariant, GVariantUnref>;

}  // namespace kole::platform::gtk
