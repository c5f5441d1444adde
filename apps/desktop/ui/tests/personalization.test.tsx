import { screen } from "@testing-library/react";
import { expect, test } from "vitest";
import { previewBackend } from "@/preview/backend";
import { failing, held, installCore } from "./support/core";
import { click, expectAlerts, field, fill, isOn, openHub, pageText } from "./support/hub";

const INSTRUCTIONS = "Custom instructions for Slack / Work Chat";
const listed = () => screen.getAllByRole("listitem").map((item) => item.textContent);

test("tone edits show at once, are saved one at a time, and the last one is stored", async () => {
  const saves = held();
  const core = installCore({ upsert_tone_profile: saves });
  const store = (call: number) =>
    saves.answer(call, previewBackend.upsertToneProfile(core.sent("upsert_tone_profile")[call].profile));
  await openHub("Personalization");
  await fill(INSTRUCTIONS, "a");
  await fill(INSTRUCTIONS, `${field(INSTRUCTIONS).value}b`);
  await click("Allow Emojis", "switch");
  expect(core.sent("upsert_tone_profile")).toHaveLength(1);

  await store(0);
  expect(field(INSTRUCTIONS).value).toBe("ab");
  await store(1);
  expect(previewBackend.listToneProfiles()[0]).toMatchObject({ custom_instructions: "ab", allow_emojis: false });
});

test("a failed tone save keeps the typed text and puts the switch back", async () => {
  installCore({ upsert_tone_profile: failing("disk full") });
  await openHub("Personalization");
  await fill(INSTRUCTIONS, "Be brief.");
  await click("Allow Emojis", "switch");
  expectAlerts("disk full");
  expect([field(INSTRUCTIONS).value, isOn("Allow Emojis")]).toEqual(["Be brief.", true]);
});

test("a failed load shows its text", async () => {
  installCore({ list_snippets: failing("locked") });
  await openHub("Personalization");
  expectAlerts("locked");
});

test.each([
  ["upsert_dictionary_entry", "Dictionary", "Add Term", ["Canonical term"]],
  ["delete_dictionary_entry", "Dictionary", /^Delete dictionary term/, []],
  ["export_team_bundle", "Dictionary", "Export JSON", ["Team bundle JSON"]],
  ["upsert_snippet", "Snippets", "Save Snippet", ["Spoken trigger phrase", "Expansion template"]],
  ["upsert_snippet", "Snippets", "Disable", []],
  ["delete_snippet", "Snippets", /^Delete snippet/, []],
  ["import_writing_style", "Writing Style", /^Analyze/, ["Writing samples"]],
])("a failed %s shows its text, and lists and fields stay (%#)", async (command, tab, button, labels) => {
  installCore({ [command]: failing("refused") });
  await openHub("Personalization", tab);
  const before = listed();
  for (const label of labels) await fill(label, "typed");
  await click(button);
  expectAlerts("refused");
  expect(listed()).toEqual(before);
  for (const label of labels) expect(field(label).value).toBe("typed");
});

test("a term is added with its non-empty aliases and found by one", async () => {
  installCore();
  await openHub("Personalization", "Dictionary");
  await fill("Canonical term", " Quelvo ");
  await fill("Spoken aliases, comma-separated", "kel vo,, quell vo ");
  await click("Snippets");
  await click("Dictionary & Team");
  await click("Add Term");
  await fill("Filter dictionary terms", "QUELL");
  expect(listed()).toEqual(["QuelvomanualAliases: kel vo, quell vo · used 1x"]);
  expect(field("Canonical term").value).toBe("");
});

test("a bundle makes the round trip, and promises no more than is checked", async () => {
  const core = installCore();
  await openHub("Personalization", "Dictionary", "Export JSON");
  expect(pageText()).toContain("TeamBundle Export / Import (Zero Secrets)");
  expect(pageText()).toContain("Exported 4 terms, 3 snippets, 4 tone profiles (zero secrets).");
  await click("Delete dictionary term SQLCipher");
  await click("Import JSON");
  expect(pageText()).toMatch(/SQLCipherimported_team_bundle.*Imported 1 new TeamBundle item\(s\)\./s);

  await fill("Team bundle JSON", "{ not json");
  await click("Import JSON");
  expectAlerts(expect.stringContaining("JSON"));
  expect(core.sent("import_team_bundle")).toHaveLength(1);
});
