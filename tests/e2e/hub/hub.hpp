#pragma once

#include <gmock/gmock.h>

#include "tq_e2e/user_desktop.hpp"
#include "tq_test/check.hpp"

namespace tq_e2e {

/// The real Hub, worked by keyboard, which unlike a pointer cannot miss a control that moves. Controls and regions go
/// by their accessible names. Each step waits for what it needs, and ends the test if that never comes.
class Hub : public testing::Test, protected UserDesktop {
 protected:
  Hub();
  /// Fails the test if anything was written to the page's console, or a sanitizer reported.
  void TearDown() override;

  void press(const std::string& control);
  /// With the pointer, for what only a pointer shows: it rests on the control's middle until the next move.
  void point_at(const std::string& control);
  /// Two clicks as one double click, far enough apart for an answer to come between them.
  void click_pointer(int clicks = 1);
  /// Replaces what the field holds.
  void type(const std::string& field, const std::string& text);
  void choose(const std::string& list, const std::string& option);
  std::string value_of(const std::string& field);

  /// Without a region, anywhere on the page.
  void await_text(const std::string& text, const std::string& region = "");
  void await_no_text(const std::string& text);

  /// Checks that every control has a name and is reached with Tab, and that the page fits a small window. Keeps
  /// pictures of it, in both themes and sizes, in the folder that `QUELVO_SCREENSHOTS` names, if that is set.
  void inspect(const std::string& picture_name);
  /// The second half of `inspect`, for a state that the Tab key would end.
  void expect_fits(const std::string& picture_name);

  DrivenApp app;

 private:
  /// Tries an action of page.js until its control is there.
  void use(const std::string& action, const Json::Array& arguments);
  void tap_keys(std::string_view keys);
  std::string text_of(const std::string& region);
  void await(const std::string& what, const std::function<bool()>& condition);
  void expect_tab_reaches_every_control();
  void resize(int width, int height);
  void keep_pictures(const std::string& name);
};

}  // namespace tq_e2e
