#include <gmock/gmock.h>

#include "portal/remote_desktop.hpp"
#include "tq_base/files.hpp"
#include "tq_desktop_rig/sound.hpp"
#include "tq_desktop_rig/sound_server.hpp"
#include "tq_e2e/program.hpp"
#include "tq_e2e/user_desktop.hpp"
#include "tq_portal_rig/portal_desktop.hpp"
#include "tq_test/check.hpp"

namespace tq_portal_rig {
namespace {

using tq_test::eventually;

constexpr unsigned kControl = 29, kShift = 42, kSpace = 57;

// On KDE an editor once said that its window was left as another came, and never that it was made active again: the
// program then saw no application, and each dictation went in by paste, stuck to the sentence before it.
TEST(KdeDictation, AWindowThatNeverSaysItCameBackGetsEachDictationSpacedFromItsText) {
  PortalDesktop desktop(Compositor::Kde, {.shortcuts = {{"dictation-CTRL-SHIFT-space", "Ctrl+Shift+Space"}}});
  const auto token_file = tq_platform::portal::RemoteKeyboard::default_token_file(PortalDesktop::kAppId);
  std::filesystem::create_directories(token_file.parent_path());
  tq_test::must(tq_base::replace_file(token_file, desktop.allow_remote_desktop()));
  tq_desktop_rig::SoundServer sound;
  const auto words = tq_desktop_rig::speech(tq_desktop_rig::clear_sentence);
  QuietWindow notes(QuietWindow::Field::Editor, "Before.", QuietWindow::Telling::OnlyLeaving);
  const tq_e2e::Program quelvo({"--autostart"});
  ASSERT_TRUE(eventually([&] { return !desktop.back_end_session_owners().empty(); })) << quelvo.errors();

  std::string expected = "Before.";
  for (int dictation = 1; dictation <= 3; ++dictation) {
    {
      // KWin gives the focus back to the notes as this window ends.
      const WaylandEditor passing;
      ASSERT_TRUE(eventually([&] { return !notes.has_focus(); }));
    }
    ASSERT_TRUE(eventually([&] { return notes.has_focus(); }));
    ASSERT_TRUE(eventually([&] { return sound.recordings() == 0; }));
    desktop.press({kControl, kShift, kSpace});
    tq_e2e::await_open_microphone(sound);
    sound.speak(words);
    desktop.release({kSpace, kShift, kControl});
    expected += " Please send me the report by friday.";
    EXPECT_TRUE(eventually([&] { return notes.text() == expected; }))
        << "dictation " << dictation << ": " << notes.text();
  }
}

}  // namespace
}  // namespace tq_portal_rig
