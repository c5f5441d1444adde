#pragma once

#include <glib-object.h>

#include "tq_base/owned.hpp"

namespace tq_host {

/// One reference to a GObject.
template <class T>
using Ref = tq_base::Owned<T, g_object_unref>;

template <class T>
Ref<T> retain(T* object) {
  return Ref<T>(static_cast<T*>(g_object_ref(object)));
}

/// Connects a lambda without captures. It gets `self` first, then the signal's arguments without the sender.
void connect(gpointer sender, const char* signal, gpointer self, auto handler) {
  g_signal_connect_data(sender, signal, reinterpret_cast<GCallback>(+handler), self, nullptr, G_CONNECT_SWAPPED);
}

}  // namespace tq_host
