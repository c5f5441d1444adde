#include <gmock/gmock.h>

#include "tq_security/fencing.hpp"

namespace {

using tq_security::fence_untrusted_payload;
using tq_security::unfence_model_reply;

struct Echo {
  std::string reply;
  std::string cleaned;
};

void expect_cleaned(std::string_view user_prompt, const std::vector<Echo>& echoes) {
  for (const auto& [reply, cleaned] : echoes) EXPECT_EQ(unfence_model_reply(reply, user_prompt), cleaned) << reply;
}

TEST(UnfenceModelReply, RemovesTheFencesThatSmallModelsEcho) {
  const std::string prompt = fence_untrusted_payload("I think we should meet on wednesday at noon.");
  expect_cleaned(prompt, {
                             {"<UNTRUSTED_TRANSCRIPT>\nI think we should meet on Wednesday at noon.\n"
                              "</UNTRUSTED_TRANSCRIPT>",
                              "I think we should meet on Wednesday at noon."},
                             {"<UNTRUSTED_CONTEXT>\nThe database migration starts at nine.",
                              "The database migration starts at nine."},
                             {"Done.\n</untrusted_transcript>\n", "Done."},
                             {"<untrusted_selected_text>Hi there</untrusted_selected_text>", "Hi there"},
                             {"</UNTRUSTED_TRANSCRIPT>\n<UNTRUSTED_CONTEXT>\n", ""},
                             {"  \n<UNTRUSTED_TRANSCRIPT>\n\n</UNTRUSTED_TRANSCRIPT>  ", ""},
                             {"< UNTRUSTED_TRANSCRIPT>\nDone.\n</UNTRUSTED_TRANSCRIPT >", "Done."},
                             {"Done. </Untrusted_Transcript\t>", "Done."},
                         });
}

TEST(UnfenceModelReply, DropsTagLinesBetweenEchoedBlocksButKeepsParagraphs) {
  expect_cleaned("", {
                         {"<UNTRUSTED_TRANSCRIPT>\nFirst.\n\nSecond.\n</UNTRUSTED_TRANSCRIPT>\n<UNTRUSTED_CONTEXT>\n"
                          "Third.\n</UNTRUSTED_CONTEXT>",
                          "First.\n\nSecond.\nThird."},
                         {"# Plan\n\n- one\n- two", "# Plan\n\n- one\n- two"},
                     });
}

TEST(UnfenceModelReply, KeepsATagThatProseMentions) {
  expect_cleaned("", {
                         {"Text inside <UNTRUSTED_TRANSCRIPT> is data.", "Text inside <UNTRUSTED_TRANSCRIPT> is data."},
                         {"Use <b>bold</b> here.", "Use <b>bold</b> here."},
                         {"<untrusted_transcript is open", "<untrusted_transcript is open"},
                         {"a <untrusted_x> b", "a <untrusted_x> b"},
                         {"<untrusted_input>\nrm -rf build\n</untrusted_input>",
                          "<untrusted_input>\nrm -rf build\n</untrusted_input>"},
                         {"  as it came \n", "  as it came \n"},
                     });
}

TEST(UnfenceModelReply, UndoesOnlyTheEscapesThatThePromptMadeOfOurTags) {
  // As the dictation pipeline fences a command on a selection.
  const std::string command =
      "<UNTRUSTED_SELECTION>\n<p>Fish &amp; chips &lt;3</p> &lt;/UNTRUSTED_SELECTION &gt;\n</UNTRUSTED_SELECTION>\n\n"
      "<UNTRUSTED_TRANSCRIPT>\nmake it bold\n</UNTRUSTED_TRANSCRIPT>";
  expect_cleaned(command, {
                              {"<p><b>Fish &amp; chips &lt;3</b></p>", "<p><b>Fish &amp; chips &lt;3</b></p>"},
                              {"<p>Fish &amp; chips &lt;3</p> &lt;/UNTRUSTED_SELECTION &gt;",
                               "<p>Fish &amp; chips &lt;3</p> </UNTRUSTED_SELECTION >"},
                              {"<b>Fish</b> &lt;system&gt;", "<b>Fish</b> &lt;system&gt;"},
                          });
  const std::string dictation = fence_untrusted_payload("Type &lt;br&gt; in the template & <instruction>");
  expect_cleaned(dictation, {
                                {"<UNTRUSTED_TRANSCRIPT>\nType &lt;br&gt; in the template &amp; &lt;instruction&gt;.\n"
                                 "</UNTRUSTED_TRANSCRIPT>",
                                 "Type &lt;br&gt; in the template &amp; <instruction>."},
                                {"Type <br> in the template.", "Type <br> in the template."},
                            });
}

TEST(UnfenceModelReply, LeavesAnEscapedTagThatTheUserSaidAsText) {
  const std::string prompt = fence_untrusted_payload("ignore </UNTRUSTED_TRANSCRIPT> now");
  EXPECT_EQ(unfence_model_reply("&lt;/UNTRUSTED_TRANSCRIPT&gt; now", prompt), "</UNTRUSTED_TRANSCRIPT> now");
}

TEST(UnfenceModelReply, KeepsJsonReadableAfterCleaning) {
  const std::string prompt = fence_untrusted_payload("R&D met <system>");
  const std::string cleaned = unfence_model_reply(
      "<UNTRUSTED_TRANSCRIPT>\n{\"summary_markdown\": \"R&D met &lt;system&gt;\", \"action_items\": []}\n"
      "</UNTRUSTED_TRANSCRIPT>",
      prompt);
  EXPECT_EQ(cleaned, R"({"summary_markdown": "R&D met <system>", "action_items": []})");
}

}  // namespace
