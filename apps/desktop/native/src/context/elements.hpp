#pragma once

#include "context/rules.hpp"
#include "tq_platform/focus.hpp"

namespace tq_native {

/// It is protected when it or one of its three nearest ancestors is marked so, or is a secure field.
ElementKind read_element_kind(tq_platform::Element& element);
ElementLabels read_element_labels(tq_platform::Element& element);
/// Looks at five ancestors.
bool is_element_inside_toolbar(tq_platform::Element& element);

}  // namespace tq_native
