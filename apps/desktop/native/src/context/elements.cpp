#include "context/elements.hpp"

namespace tq_native {
namespace {

using tq_platform::Attribute;
using tq_platform::Element;

constexpr int kAncestorsThatProtect = 3;
constexpr int kAncestorsUpToToolbar = 5;

bool any_ancestor(Element& element, int limit, bool (*matches)(Element&)) {
  if (limit == 0) return false;
  const auto parent = element.parent();
  return parent && (matches(*parent) || any_ancestor(*parent, limit - 1, matches));
}

ElementKind own_kind(Element& element) {
  return {element.text(Attribute::Role), element.text(Attribute::Subrole), element.is_protected()};
}

}  // namespace

ElementKind read_element_kind(Element& element) {
  ElementKind kind = own_kind(element);
  kind.is_protected = detect_secure_field(kind) || any_ancestor(element, kAncestorsThatProtect, [](Element& above) {
                        return detect_secure_field(own_kind(above));
                      });
  return kind;
}

ElementLabels read_element_labels(Element& element) {
  return {element.text(Attribute::Identifier), element.text(Attribute::Description), element.text(Attribute::Title)};
}

bool is_element_inside_toolbar(Element& element) {
  return any_ancestor(element, kAncestorsUpToToolbar,
                      [](Element& above) { return above.text(Attribute::Role) == tq_platform::role::kToolbar; });
}

}  // namespace tq_native
