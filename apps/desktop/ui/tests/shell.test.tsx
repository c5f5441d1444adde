import { fireEvent, screen } from "@testing-library/react";
import { expect, test, vi } from "vitest";
import { previewBackend } from "@/preview/backend";
import { failing, held, installCore } from "./support/core";
import { click, expectAlerts, fill, isOn, openHub, pageText, settle } from "./support/hub";

const PAGES = ["History", "Notetaker", "Context", "Models", "Personalization", "MCP Hub"];

test.each([
  ["#hud", true],
  ["?window=hud", true],
  ["?hud=1", true],
  ["?hud=true", false],
  ["#HUD", false],
])("the address %s opens the HUD view: %s", async (address, hud) => {
  installCore();
  history.replaceState(null, "", address);
  await openHub();
  expect(screen.queryByRole("navigation") === null).toBe(hud);
});

test.each([
  [null, "dark"],
  ["light", "light"],
  ["sepia", "light"],
])("the stored theme %s opens %s", async (stored, theme) => {
  installCore();
  if (stored) localStorage.setItem("tarnwick.theme", stored);
  await openHub();
  expect(document.documentElement.classList.contains("dark")).toBe(theme === "dark");
  expect(localStorage.getItem("tarnwick.theme")).toBe(theme);
});

test("the theme button's tip names the theme that it switches to, also after a switch", async () => {
  installCore();
  await openHub();
  const button = screen.getByRole("button", { name: "Toggle dark or light theme" });
  expect(button.getAttribute("title")).toBeNull();
  expect(screen.getByRole("tooltip", { hidden: true }).textContent).toBe("Switch to Light theme");
  await click("Toggle dark or light theme");
  expect(screen.getByRole("tooltip", { hidden: true }).textContent).toBe("Switch to Dark theme");
});

test.each(["/", "#hud"])("at %s no speech engine is named until the core has named one", async (address) => {
  const snapshots = held();
  const core = installCore({ get_dashboard_snapshot: snapshots });
  history.replaceState(null, "", address);
  await openHub();
  await core.emit("tq://hotkey-event", { state: "pressed", mode: "dictate" });
  expect(pageText()).toContain("Speech engine: …");

  await snapshots.answer(0, { ...previewBackend.getDashboardSnapshot(), active_stt_label: "Deepgram nova-3" });
  expect(pageText()).toContain("Speech engine: Deepgram nova-3");
});

test("a failed load takes the page's place, shows no samples, and goes with the next good one", async () => {
  const core = installCore({ get_dashboard_snapshot: failing("storage error: locked") });
  await openHub();
  expectAlerts("Failed to load Quelvo dashboard: storage error: locked");
  await click("Floating HUD Preview");
  expect(pageText()).not.toMatch(/Parakeet|Speaking Speed/);

  delete core.handlers.get_dashboard_snapshot;
  await core.emit("tq://dictation-result", previewBackend.stopLiveDictation());
  expect(pageText()).toContain("Speaking Speed");
});

test("a dictation's trouble is announced again on return, and cleared by a good dictation", async () => {
  const core = installCore();
  vi.spyOn(document, "hasFocus").mockReturnValue(false);
  await openHub("History");
  const notice = () => screen.queryByText(/^Last dictation/);

  await core.emit("tq://dictation-state", { status: "error", mode: "dictate", message: " " });
  const unheard = notice();
  expect(unheard!.parentElement!.textContent).toMatch(/^Last dictation did not finish · .*Dictation failed\.$/);
  fireEvent.focus(window);
  const heard = notice();
  fireEvent.focus(window);
  expect([heard === unheard, notice() === heard]).toEqual([false, true]);

  const result = previewBackend.stopLiveDictation();
  await core.emit("tq://dictation-result", { ...result, paste_error: "Left on the clipboard." });
  expect(notice()!.textContent).toContain("was not inserted at the cursor");
  await core.emit("tq://dictation-result", { ...result, cut_short: "The microphone was lost." });
  expect(notice()!.parentElement!.textContent).toMatch(/^Last dictation was cut short · .*The microphone was lost\.$/);
  await core.emit("tq://dictation-result", result);
  expect(notice()).toBeNull();
});

test("the tray's changes show in the sidebar, and a failed switch is reported", async () => {
  const core = installCore({ set_launch_at_login: failing("autostart is read-only") });
  await openHub();
  await core.emit("tq://launch-at-login-updated", true);
  await core.emit("tq://privacy-policy-updated", { ...previewBackend.getPrivacyPolicy(), air_gapped_local_only: true });
  expect(isOn("Start at login")).toBe(true);
  expect(screen.getByRole("complementary").textContent).toContain("Hollin Mode");

  await click("Start at login", "switch");
  expectAlerts("Failed to load Quelvo dashboard: autostart is read-only");
});

test("the runner sends the selection only in command mode, and nothing for a blank transcript", async () => {
  const core = installCore();
  await openHub();
  await click("Run Pipeline");
  expect(pageText()).toContain("Guard: Allow");
  await click("command");
  await click(/^1Password/);
  await click("Run Pipeline");
  expect(pageText()).toContain("Hard Blocked: secure_text_field");
  await fill("Spoken transcript to run through the pipeline", "  ");
  await click("Run Pipeline");
  expect(core.sent("run_dictation_pipeline").map(({ input }) => input.selected_text)).toEqual([
    null,
    "fn handle_request() { todo!() }",
  ]);
});

test("the runner's stop inserts nothing, the panel's does, and the panel keeps the result", async () => {
  const core = installCore();
  await openHub();
  await click("Record Voice");
  await click("Stop & Transcribe");
  await click("Floating HUD Preview");
  await click("Start dictation");
  await click("Stop dictation and transcribe");
  expect(core.sent("stop_live_dictation").map((args) => args.auto_paste)).toEqual([false, true]);
  expect(screen.getByRole("region", { name: "Floating HUD Preview" }).textContent).toContain("Quick preview voice");
});

test("a stop answered after the next take has begun leaves the panel recording", async () => {
  const stops = held();
  const core = installCore({ stop_live_dictation: stops });
  await openHub("Floating HUD Preview");
  const panel = screen.getByRole("region", { name: "Floating HUD Preview" });
  await click("Start dictation");
  await click("Stop dictation and transcribe");
  await core.emit("tq://dictation-state", { status: "recording", mode: "dictate", message: null });
  await stops.answer(0, previewBackend.stopLiveDictation());
  expect(panel.textContent).toContain("Dictation status: Recording");
  expect(panel.textContent).toContain("Listening to microphone...");
});

test("silence and a lost microphone are not called muted", async () => {
  const core = installCore({ get_mic_status: held() });
  await openHub("History");
  await core.emit("tq://dictation-state", { status: "recording", mode: "dictate", message: null });
  const meter = { waveform_levels: [0], mic_muted: false };
  await core.emit("tq://dictation-meter", { ...meter, silent_zero_trapped: true, microphone_lost: true });
  expect(pageText()).toContain("Dictation status: Recording");
  expect(pageText()).not.toContain("Unmute Mic");
});

test("a muted microphone can be unmuted from the panel", async () => {
  const core = installCore({ get_mic_status: held(), unmute_mic: () => ({ muted: false }) });
  await openHub("History");
  await core.emit("tq://dictation-state", { status: "recording", mode: "whisper", message: "Microphone is Muted" });
  expect(pageText()).toContain("Dictation status: Microphone muted");
  await click("Unmute Mic");
  expect(pageText()).toContain("Dictation status: Recording");
});

test.each([
  [
    "Linux x86_64",
    /Start at login.*Start Quelvo at login/s,
    /Mac\b|macOS|Windows|Keychain|NSPanel|Bundle ID|x86_64|excluding Quelvo|Fn \(.*Globe/,
  ],
  ["MacIntel", /Keychain Vault.*Start Quelvo with macOS.*Fn \(Globe\)/s, /Windows|App ID/],
  ["Win32", /Start Quelvo with Windows.*Fn \(macOS Globe\)/s, /at login/],
])("on %s every page speaks of that system", async (system, present, absent) => {
  vi.spyOn(navigator, "platform", "get").mockReturnValue(system);
  const models = previewBackend.listModels();
  installCore({ list_models: () => ({ ...models, hardware: { ...models.hardware, is_apple_silicon: false } }) });
  await openHub("Floating HUD Preview");
  let seen = pageText();
  for (const page of PAGES) {
    await click(new RegExp(`^${page}`));
    seen += pageText();
  }
  expect(seen).toMatch(present);
  expect(seen).not.toMatch(absent);
});

test("every control on every page has a name", async () => {
  installCore();
  await openHub("Floating HUD Preview");
  for (const page of ["Overview", ...PAGES]) {
    await click(new RegExp(`^${page}`));
    document.querySelectorAll("[hidden]").forEach((tab) => tab.removeAttribute("hidden"));
    for (const role of ["button", "switch", "textbox", "combobox", "checkbox", "slider"]) {
      expect(screen.queryAllByRole(role, { name: "", hidden: true }), `${role} on ${page}`).toEqual([]);
    }
  }
});

test.each([
  [["History"], "delete_history_item", "Delete this history record", previewBackend.deleteHistoryItem],
  [
    ["Personalization", "Dictionary"],
    "delete_dictionary_entry",
    /^Delete dictionary term/,
    previewBackend.deleteDictionaryEntry,
  ],
] as const)(
  "on %j a row stays busy until deleted, and a double click deletes only it",
  async (path, command, name, answer) => {
    const deletes = held();
    const core = installCore({ [command]: deletes });
    await openHub(...path);
    const rows = () => screen.getAllByRole("button", { name });
    const [first, second] = rows();
    const count = rows().length;

    fireEvent.click(first!, { detail: 1 });
    fireEvent.click(first!, { detail: 2 });
    await deletes.answer(0, answer(core.sent(command)[0].id));
    fireEvent.click(second!, { detail: 2 });
    await settle();
    expect(core.sent(command)).toHaveLength(1);
    expect(rows()).toHaveLength(count - 1);
    expect(rows()[0]).toBe(second);
  },
);
