import { screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { expect, test } from "vitest";
import { previewBackend } from "@/preview/backend";
import { failing, held, installCore } from "./support/core";
import { click, expectAlerts, fill, openHub, pageText } from "./support/hub";

const SEARCH = "Search dictation history";
const NO_RECORDS = "No dictation records match your filter.";
const record = (final_text: string) => ({ ...previewBackend.listHistory(null)[0]!, final_text });

test("only a load that succeeded may say that there are no records", async () => {
  const core = installCore({ list_history: failing("storage error: busy") });
  await openHub("History");
  expectAlerts("storage error: busy");
  expect(pageText()).not.toContain(NO_RECORDS);

  delete core.handlers.list_history;
  await fill(SEARCH, "no such words");
  expectAlerts();
  expect(pageText()).toContain(NO_RECORDS);
});

test.each([
  ["list_history", () => fill(SEARCH, "a")],
  ["purge_expired_history", () => click("Purge Expired")],
  ["delete_history_item", () => click("Delete this history record")],
  ["update_privacy_policy", () => click("Forever")],
] as const)("a failed %s is shown and the list stays", async (command, act) => {
  const core = installCore();
  await openHub("History");
  core.handlers[command] = failing("disk full");
  await act();
  expectAlerts("disk full");
  expect(screen.getAllByRole("article")).toHaveLength(3);
});

test("only the newest search changes the list, the error or the loading state", async () => {
  const loads = held();
  installCore({ list_history: loads });
  await openHub("History");
  for (const query of ["a", "ab", "abc"]) await fill(SEARCH, query);

  await loads.answer(0, [record("everything")]);
  expect(pageText()).toContain("Loading encrypted dictation history...");
  await loads.answer(3, [record("<b>newest</b>")]);
  await loads.answer(1, [record("stale")]);
  await loads.fail(2, "stale failure");
  expect(screen.getByRole("article").textContent).toContain("<b>newest</b>");
  expectAlerts();
});

test("re-processing starts from the record, and a failure keeps the dialog open", async () => {
  const stored = { ...record("Hei"), detected_language: "fi", stt_provider_id: "cloud", app_category: "terminal" };
  const core = installCore({ list_history: () => [stored], reprocess_dictation: failing("not found") });
  await openHub("History", "Re-process");
  await click("Apply & Re-process");
  expect(core.sent("reprocess_dictation")).toEqual([
    {
      input: {
        record_id: stored.id,
        stt_model_id: "cloud",
        language: "fi",
        tone_profile_id: null,
      },
    },
  ]);
  expectAlerts("not found");

  delete core.handlers.reprocess_dictation;
  await click("Apply & Re-process");
  expect(screen.queryByRole("dialog")).toBeNull();
  expect(core.sent("list_history")).toHaveLength(2);
});

test.each([
  ["whisper-small", "whisper-base", "whisper-small"],
  ["on_device_speech", "whisper-base", "whisper-base"],
  ["on_device_speech", "parakeet-tdt-0.6b-v3-coreml", "on_device_speech"],
])("a record made by %s, with %s in use, is re-processed with %s by default", async (engine, active, chosen) => {
  const models = previewBackend.listModels();
  const core = installCore({
    list_history: () => [{ ...record("Hei"), stt_provider_id: engine }],
    list_models: () => ({ ...models, active_stt_model_id: active }),
  });
  await openHub("History", "Re-process");
  await click("Apply & Re-process");
  expect(core.sent("reprocess_dictation")[0].input.stt_model_id).toBe(chosen);
});

test("a re-process that changes nothing says so and stays open", async () => {
  const stored = record("Same words");
  installCore({ list_history: () => [stored], reprocess_dictation: () => stored });
  await openHub("History", "Re-process");
  await click("Apply & Re-process");
  expect(screen.getByRole("dialog").textContent).toContain("Nothing changed");
});

test("the dialog keeps the focus and gives it back on Escape", async () => {
  installCore();
  await openHub("History");
  const opener = screen.getAllByRole("button", { name: "Re-process" })[0]!;
  await userEvent.click(opener);
  expect(opener.closest("[inert]")).not.toBeNull();
  await userEvent.tab({ shift: true });
  expect(document.activeElement!.textContent).toBe("Apply & Re-process");
  await userEvent.tab();
  expect(document.activeElement!.getAttribute("aria-label")).toBe("Close re-process dialog");
  await userEvent.keyboard("{Escape}");
  expect(document.activeElement).toBe(opener);
  expect(document.querySelector("[inert]")).toBeNull();
});

test("a new dictation shows without leaving the page", async () => {
  const core = installCore();
  await openHub("History");
  const stored = previewBackend.listHistory(null);
  core.handlers.list_history = () => [record("Just dictated"), ...stored];
  await core.emit("tq://dictation-result", previewBackend.stopLiveDictation());
  expect(screen.getAllByRole("article")[0]!.textContent).toContain("Just dictated");
});
