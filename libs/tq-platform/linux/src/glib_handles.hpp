#pragma once

#include <glib-object.h>

#include "tq_base/owned.hpp"

namespace tq_platform {

/// One reference to a GObject.
template <class T>
using Ref = tq_base::Owned<T, g_object_unref>;

using Variant = tq_base::Owned<GVariant, g_variant_unref>;
using GlibText = tq_base::Owned<gchar, g_free>;

}  // namespace tq_platform
