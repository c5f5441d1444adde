#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "tq_platform/geometry.hpp"

namespace tq_platform {

/// The roles and subroles that the rules tell apart. An element may have any other.
namespace role {
inline constexpr std::string_view kTextField = "AXTextField";
inline constexpr std::string_view kTextArea = "AXTextArea";
inline constexpr std::string_view kComboBox = "AXComboBox";
inline constexpr std::string_view kToolbar = "AXToolbar";
inline constexpr std::string_view kWebArea = "AXWebArea";
inline constexpr std::string_view kSearchField = "AXSearchField";
inline constexpr std::string_view kSecureTextField = "AXSecureTextField";
}  // namespace role

enum class Attribute {
  Role,
  Subrole,
  Identifier,
  Description,
  Title,
  /// The address of the document that a window shows.
  Document,
  /// The address of the page that holds an element, or that a window shows.
  Url,
  /// The whole text of a field.
  Value,
  SelectedText,
};

/// A selection; with no length, the caret.
struct Utf16Range {
  std::int64_t location = 0;
  std::int64_t length = 0;
  bool operator==(const Utf16Range&) const = default;
};

/// What became of text handed to a field.
enum class TextWrite {
  Written,
  /// The text did not go in, so the caller may paste it.
  NotWritten,
  /// The application took the request and did not answer in time: it may still carry it out, so pasting as well
  /// could write the text twice.
  Unknown,
};

/// A window or a control of another application, used briefly and by one thread. Every call may be a request to that
/// application, with a time limit: one that fails gives nothing, or false.
class Element {
 public:
  virtual ~Element() = default;

  virtual std::optional<std::string> text(Attribute attribute) = 0;
  /// Whether this element itself is marked as holding a secret, apart from what its role says.
  virtual bool is_protected() = 0;
  virtual std::unique_ptr<Element> parent() = 0;
  virtual std::optional<Utf16Range> selected_range() = 0;
  /// Replaces the selection, or inserts at the caret, and leaves the caret behind the text.
  virtual TextWrite replace_selection(std::string_view text) = 0;
};

struct Application {
  /// Empty when it has none.
  std::string bundle_id;
  std::optional<std::string> name;
  /// Unless it is positive, neither the window nor the element is asked for.
  std::int32_t process_id = 0;
};

/// Where the user is typing. Safe from any thread.
class Focus {
 public:
  virtual ~Focus() = default;

  /// Asks the applications again what has the focus, where the desktop may not have told, as a window that sends no
  /// focus event or a dialog that closed without a word; the calls after it go by the answers. It may wait for other
  /// applications, so never call it on the main thread.
  virtual void recheck() {}
  /// Never waits for another application.
  virtual std::optional<Application> frontmost_application() = 0;
  /// Null when there is none. It is asked for `Title`, and in a browser for `Document` and `Url`.
  virtual std::unique_ptr<Element> focused_window(const Application& application) = 0;
  /// Null when there is none, or the application shows no tree.
  virtual std::unique_ptr<Element> focused_element(const Application& application) = 0;
  /// In the coordinates of `Display`. The main thread asks for it often: it never waits for another application.
  virtual std::optional<Rect> focused_window_frame() = 0;
};

}  // namespace tq_platform
