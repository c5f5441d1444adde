#pragma once

#include <map>
#include <vector>

#include "tq_base/guarded.hpp"
#include "tq_platform/focus.hpp"

namespace tq_platform {

struct ScriptedElement {
  std::map<Attribute, std::string> texts;
  std::optional<Utf16Range> selected_range;
  bool is_protected = false;
  /// What becomes of text written to it. Unless it is `NotWritten`, the text is recorded.
  TextWrite write = TextWrite::Written;
};

/// At first an editor with an empty text area.
class ScriptedFocus final : public Focus {
 public:
  struct Script {
    std::optional<Application> application = Application{"com.example.editor", "Editor", 4242};
    std::optional<ScriptedElement> window = ScriptedElement{{{Attribute::Title, "Untitled"}}};
    /// The focused element, then its ancestors. Empty when nothing has the focus.
    std::vector<ScriptedElement> elements{
        ScriptedElement{{{Attribute::Role, std::string(role::kTextArea)}, {Attribute::Value, ""}}}};
    std::optional<Rect> window_frame;
  };

  struct Record {
    std::vector<Attribute> attributes_read;
    std::vector<std::string> inserted_texts;
  };

  tq_base::Guarded<Script> script;
  tq_base::Guarded<Record> record;

  std::optional<Application> frontmost_application() override { return script.lock()->application; }
  std::unique_ptr<Element> focused_window(const Application& application) override;
  std::unique_ptr<Element> focused_element(const Application& application) override;
  std::optional<Rect> focused_window_frame() override { return script.lock()->window_frame; }
};

}  // namespace tq_platform
