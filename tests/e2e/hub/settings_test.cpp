#include "hub.hpp"
#include "tq_test/everything_server.hpp"

namespace tq_e2e {
namespace {

using testing::HasSubstr;
using testing::Not;

TEST_F(Hub, HollinModeIsSwitchedOnAndTheAuditChainVerified) {
  press("Context & Privacy");
  await_text("Screenshots: 0 bytes");
  inspect("privacy-empty");

  press("Hollin Mode (Local-Only Kill Switch)");
  press("Scrub Email Addresses in Context Window");
  await_text("Outbound Network Disabled");
  EXPECT_TRUE(tq_test::eventually([&] { return tray.is_checked("Hollin Mode"); }));
  type("App ID to hard-block", "org.example.Bank");
  press("Block");
  await_text("org.example.Bank");

  press("Test AXSecure");
  await_text("Hard Blocked");
  press("Test PII Scrub");
  await_text("[REDACTED_", "Sanitized context");
  press("Verify Chain");
  await_text("(Checked ");
  EXPECT_EQ(app.evaluate("return document.querySelector('main [role=alert]')?.innerText"), Json());
  inspect("privacy-full");
}

TEST_F(Hub, AStoredKeyGoesToTheChosenProviderAndIsNeverShown) {
  const tq_test::LoopbackServer cloud(
      tq_test::WireReply{.body = R"({"choices": [{"message": {"content": "Tidied by the service"}}]})"});
  press("Models & Providers");
  await_text("Speech engine in use: PocketSphinx");
  await_text("no engine for this model", "Parakeet TDT 0.6B v3 (CoreML / ANE)");
  inspect("models-empty");

  type("API base URL", std::string(cloud.url("/v1").text()));
  type("API key (write-only, stored securely)", "key-4711");
  press("Save Connection");
  press("Use for Fast Cleanup");
  await_text("✓ Use for Fast Cleanup");
  EXPECT_EQ(value_of("API key (write-only, stored securely)"), "");
  EXPECT_THAT(app.evaluate("return document.body.outerHTML").dump(), Not(HasSubstr("key-4711")));
  inspect("models-full");

  press("Overview");
  press("Run Pipeline");
  await_text("Tidied by the service", "Pipeline result");
  EXPECT_EQ(cloud.requests().at(0).header("authorization"), "Bearer key-4711");

  press("Hybrid Privacy Shield (Enable Hollin Mode)");
  await_text("100% Offline");
  press("Run Pipeline");
  await_text("network call rejected: Hollin Mode");
  EXPECT_EQ(cloud.requests().size(), 1u);
}

TEST_F(Hub, ATermAndASnippetComeBackFromABundleAndShapeADictation) {
  press("Personalization & Dev");
  await_text("Formality");
  inspect("tones");

  press("Snippets");
  inspect("snippets-empty");
  type("Spoken trigger phrase", "my sign off");
  type("Expansion template", "Kind regards, Robin");
  press("Save Snippet");
  await_text("\"my sign off\"");
  inspect("snippets-full");

  press("Dictionary & Team");
  inspect("dictionary-empty");
  type("Canonical term", "Zyntrel");
  type("Spoken aliases, comma-separated", "sin trail, zen trail");
  press("Add Term");
  await_text("Aliases: sin trail, zen trail");
  press("Export JSON");
  await_text("(zero secrets).");
  inspect("dictionary-full");

  press("Delete dictionary term Zyntrel");
  await_no_text("Aliases: sin trail");
  press("Snippets");
  press("Delete snippet my sign off");
  await_no_text("\"my sign off\"");
  press("Dictionary & Team");
  press("Import JSON");
  await_text("Aliases: sin trail, zen trail");

  press("Overview");
  for (const auto& [spoken, written] : {std::pair{"ask zen trail", "ask Zyntrel"}, {"my sign off", "Kind regards"}}) {
    type("Spoken transcript to run through the pipeline", spoken);
    press("Run Pipeline");
    await_text(written, "Pipeline result");
  }
}

TEST_F(Hub, AWritingStyleIsLearnedAndAWorkspaceIndexed) {
  press("Personalization & Dev");
  press("Writing Style");
  inspect("styles-empty");
  type("Writing style profile name", "Short notes");
  type("Writing samples", "Thanks, that works. Talk soon.");
  press("Analyze & Save Style Profile");
  await_text("Short notes");
  inspect("styles-full");

  home.write("project/ledger.py", "def settle_invoice(): pass\n");
  press("Dev Mode & DSP");
  type("Workspace root folder", "");
  press("Index Repo");
  await_text("workspace_root must not be empty");
  type("Workspace root folder", (home / "project").string());
  press("Index Repo");
  await_text("1 files · 1 AST symbols");
  inspect("developer-full");
}

TEST_F(Hub, AShortcutPressedInTheSettingsBecomesTheHotkey) {
  press("Personalization & Dev");
  press("Dev Mode & DSP");
  await_text("Listening globally");
  inspect("developer-empty");

  choose("Trigger", "Toggle to Talk");
  await_text("Active quick-activation shortcut");
  press("Bind Shortcut");
  await_text("Listening… (Cancel)");
  expect_fits("developer-listening");
  screen.tap({"Control_L", "Alt_L", "k"});
  await_text("Listening globally: Control+Alt+K");

  tq_desktop_rig::TargetApp editor;
  screen.tap({"Control_L", "Alt_L", "k"});
  say(tq_desktop_rig::speech(tq_desktop_rig::clear_sentence));
  screen.tap({"Control_L", "Alt_L", "k"});
  EXPECT_TRUE(tq_test::eventually([&] { return editor.text().contains("report by friday"); }));
}

TEST_F(Hub, AServerIsAddedAndItsToolRunsOnceApproved) {
  press("MCP Hub");
  await_text("Copy MCP Host Config Snippet");
  inspect("mcp-empty");

  const auto server = tq_test::everything_server_command();
  type("Server ID", "everything");
  type("MCP executable path", server.program);
  type("MCP command arguments", Json::array({server.arguments.begin(), server.arguments.end()}).dump());
  press("Add / Replace Server");
  await_text("Connected to everything");

  choose("Tool on everything", "(get-sum)");
  type("Arguments for tool get-sum on everything", R"({"a": 19, "b": 23})");
  press("Request Tool Approval");
  await_text("\"b\": 23", "Arguments for everything get-sum");
  await_no_text("Working…");
  inspect("mcp-full");

  press("Approve & Execute");
  await_text("42", "MCP tool result");
  await_text("Queue Clear");
  press("Copy MCP Host Config Snippet");
  EXPECT_TRUE(tq_test::eventually([&] { return screen.clipboard().value_or("").contains("tarnwick-mcp"); }));
}

}  // namespace
}  // namespace tq_e2e
