import { fireEvent, screen } from "@testing-library/react";
import { expect, test, vi } from "vitest";
import { ChordRecorder } from "@/pages/personalization/settings/ChordRecorder";
import { previewBackend } from "@/preview/backend";
import { failing, held, installCore } from "./support/core";
import { click, expectAlerts, field, fill, isOn, openHub, pageText, settle } from "./support/hub";

const DUCKING = /^Auto-Duck/;
const WHISPER = /^True Whisper/;
const SHORTCUT = "Custom quick-activation shortcut";
const openSettings = () => openHub("Personalization", "Dev Mode");

test("a failed audio save goes back to the last settings that the core accepted", async () => {
  const core = installCore();
  await openSettings();
  await click(WHISPER, "switch");
  core.handlers.update_audio_capture_config = failing("disk full");
  await click(DUCKING, "switch");
  expectAlerts("disk full");
  expect([isOn(WHISPER), isOn(DUCKING)]).toEqual([true, true]);
});

test("a failed audio save leaves a newer change alone", async () => {
  const saves = held();
  installCore({ update_audio_capture_config: saves });
  await openSettings();
  await fill("AGC gain target", "25");
  await fill("AGC gain target", "26");
  await saves.fail(0, "busy");
  expectAlerts("busy");
  expect(field("AGC gain target").value).toBe("26");
  await saves.fail(1, "still busy");
  expect(field("AGC gain target").value).toBe("24");
});

test.each([
  ["update_audio_capture_config", (value: string) => fill("AGC gain target", value), ["25", "26"]],
  ["update_hotkey_config", (value: string) => fill("Trigger", value), ["toggle_to_talk", "double_tap_latch"]],
] as const)("after %s, an older failure gives way to a newer success", async (command, change, values) => {
  const saves = held();
  const core = installCore({ [command]: saves });
  await openSettings();
  for (const value of values) await change(value);
  await saves.fail(0, "busy");
  expectAlerts("busy");
  await saves.answer(1, core.sent(command)[1].config);
  expectAlerts();
});

test("a failed indexing shows its text and keeps the summary", async () => {
  installCore({ index_workspace_repo: failing("workspace_root must not be empty") });
  await openSettings();
  await fill("Workspace root folder", "");
  await click("Index Repo");
  expectAlerts("workspace_root must not be empty");
  expect(pageText()).toContain("68 files · 412 AST symbols");
});

test("a recorded chord is saved; one that the core refuses is not shown as set", async () => {
  const core = installCore();
  await openSettings();
  async function record(code: string) {
    await click("Bind Shortcut");
    fireEvent.keyDown(document.activeElement!, { code, key: "?", ctrlKey: true, shiftKey: true });
    await settle();
  }
  await record("KeyK");
  expect(pageText()).toContain("Active quick-activation shortcut: Control+Shift+K");

  core.handlers.update_hotkey_config = failing("already taken");
  await record("Digit1");
  expectAlerts("already taken");
  expect(field(SHORTCUT).value).toBe("Control+Shift+K");
});

test.each(["Control+Shift+Space", null])("the core's note is shown when the active shortcut is %s", async (active) => {
  const status = { active_shortcut: active, using_fallback: false, note: "Not heard everywhere." };
  installCore({ get_hotkey_runtime_status: () => status });
  await openSettings();
  expect(pageText()).toContain(status.note);
  expect(pageText().includes("Listening globally")).toBe(active !== null);
});

test("where the desktop binds no keys, the page gives sway's lines for the configured shortcut", async () => {
  const status = {
    configured_shortcut: "Control+Option+Space",
    active_shortcut: "Control+Option+Space",
    using_fallback: false,
    note: "On this desktop the compositor binds the hotkey.",
    desktop_binding_program: "/opt/quelvo/start-quelvo",
  };
  installCore({ get_hotkey_runtime_status: () => status });
  await openSettings();
  expect(screen.getByLabelText("Compositor configuration").textContent).toBe(
    'bindsym --no-repeat Ctrl+Mod1+space exec "/opt/quelvo/start-quelvo --dictation press"\n' +
      'bindsym --release Ctrl+Mod1+space exec "/opt/quelvo/start-quelvo --dictation release"',
  );
  expect(pageText()).toContain(status.note);
  expect(pageText()).not.toContain("Listening globally");
});

test("the chord that the desktop assigned is shown beside the bound shortcut", async () => {
  const status = {
    configured_shortcut: "Control+Option+D",
    active_shortcut: "Control+Option+D",
    using_fallback: false,
    note: null,
    assigned_trigger: "Ctrl+Alt+D",
  };
  installCore({ get_hotkey_runtime_status: () => status });
  await openSettings();
  expect(pageText()).toContain("Listening globally: Control+Option+D (the desktop assigned: Ctrl+Alt+D)");
});

test("with VoiceOver on, the offered shortcut ends the conflict and the focus is kept", async () => {
  vi.spyOn(navigator, "platform", "get").mockReturnValue("MacIntel");
  previewBackend.updateHotkeyConfig({
    shortcut: "Control+Option+Space",
    trigger: "hold_to_talk",
    mode: "dictate",
    debounce_ms: 80,
  });
  installCore({ get_voiceover_enabled: () => true });
  await openSettings();
  expect(pageText()).toContain("Your shortcut (Control+Option+Space) is still active.");
  await click("Use Control + Shift + Space instead");
  expect(pageText()).not.toContain("shortcut conflict");
  expect(document.activeElement).toBe(field("Quick Activation"));
});

/** Plays "+Code" and "-Code". As in WebKitGTK, a key-up still carries its own modifier, and Super carries none. */
function play(script: string) {
  const recorder = new ChordRecorder();
  const down = new Set<string>();
  const holds = (name: string) => down.has(`${name}Left`) || down.has(`${name}Right`);
  const steps = script.split(" ").map((token) => {
    const [pressed, code] = [token.startsWith("+"), token.slice(1)];
    down.add(code);
    const key = code.replace("Numpad", "");
    const event = {
      code,
      key,
      ctrlKey: holds("Control"),
      altKey: holds("Alt"),
      shiftKey: holds("Shift"),
      metaKey: false,
    };
    if (!pressed) down.delete(code);
    return pressed ? recorder.keyDown(event) : recorder.keyUp(event);
  });
  return steps.at(-1);
}

test.each([
  ["+AltLeft +ControlLeft -AltLeft -ControlLeft", { shortcut: "Control+Alt" }],
  ["+AltRight -AltRight", { shortcut: "RightOption" }],
  ["+AltLeft -AltLeft", { kind: "listening" }],
  ["+AltRight +ShiftLeft -ShiftLeft -AltRight", { shortcut: "Alt+Shift" }],
  ["+OSLeft +Space", { shortcut: "Super+Space" }],
  ["+ControlLeft +Numpad7", { shortcut: "Control+7" }],
  ["+ControlLeft +Escape", { shortcut: "Control+Escape" }],
  ["+Escape", { kind: "cancelled" }],
  ["+Backspace", { kind: "listening", error: null }],
  ["+KeyA", { error: "Hold at least one modifier key (Super, Ctrl, Alt, or Shift) with A." }],
  ["+ControlLeft +F13", { error: expect.stringContaining('Unsupported key "F13"') }],
  ["+ShiftLeft +KeyC", { kind: "listening", error: expect.stringContaining("Shift+C types a character") }],
  ["+ShiftLeft +Space", { kind: "listening", error: expect.stringContaining("Shift+Space types a character") }],
  ["+ShiftLeft +F9", { shortcut: "Shift+F9" }],
  ["+ShiftLeft +ControlLeft +KeyC", { shortcut: "Control+Shift+C" }],
  ["+ControlLeft +AltLeft +ArrowUp -ArrowUp -AltLeft -ControlLeft", { kind: "listening" }],
])("the keys %s give %j", (script, outcome) => {
  expect(play(script)).toMatchObject(outcome);
});
