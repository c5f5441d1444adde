import { act, screen, waitFor } from "@testing-library/react";
import { beforeEach, expect, test, vi } from "vitest";
import { previewBackend } from "@/preview/backend";
import { failing, held, installCore } from "./support/core";
import { click, expectAlerts, field, fill, openHub, pageText } from "./support/hub";

const IDLE = previewBackend.getNotetakerRecordingStatus();
const RECORDING = { ...IDLE, recording: true, elapsed_ms: 61_000, title: "Planning", capture_mode: "mic_only" };

const meeting = (title: string, seed_transcript: string) =>
  previewBackend.createNotetakerSession({
    title,
    capture_mode: "mic_only",
    tapped_process_name: null,
    seed_transcript,
  });
const wait = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));
const button = (name: string) => screen.getByRole<HTMLButtonElement>("button", { name });

beforeEach(() => void vi.useFakeTimers({ toFake: ["setInterval", "clearInterval", "Date"] }));

test("a meeting is recorded, saved and shown, and then nothing polls", async () => {
  const core = installCore({
    start_notetaker_recording: () => RECORDING,
    stop_notetaker_recording: () => meeting("Planning", "We ship on Friday."),
  });
  await openHub("Notetaker", "Start Recording");
  expect(core.sent("start_notetaker_recording")[0].input.title).toBe("New Meeting");
  expect(pageText()).toContain("Recording started.");

  await click("Stop & Save Notes");
  expect(pageText()).toMatch(/Recording finished and notes saved\..*Saved Meetings \(1\).*1 line.*We ship on Friday/s);
  await wait(10_000);
  expect(core.sent("get_notetaker_recording_status")).toHaveLength(1);
});

test("a running recording is taken up with its title, source and time", async () => {
  installCore({ get_notetaker_recording_status: () => RECORDING });
  await openHub("Notetaker");
  expect([field("Meeting Title").value, field("Audio Source").value]).toEqual(["Planning", "mic_only"]);
  expect(screen.getByRole("timer").textContent).toBe("Recording · 01:01");
  expect(pageText()).toContain("A meeting recording is in progress.");
});

test.each([
  ["idle", () => IDLE, 1],
  ["recording", () => RECORDING, 0],
  ["processing", () => ({ ...IDLE, processing: true }), 0],
  ["unknown", failing("still down"), 0],
])("Dismiss clears the error, and cancels only an idle recorder (%s)", async (_, status, cancels) => {
  const core = installCore({
    get_notetaker_recording_status: failing("down"),
    list_notetaker_sessions: failing("locked"),
  });
  await openHub("Notetaker");
  expectAlerts("Could not load saved meetings: lockedDismiss");
  core.handlers.get_notetaker_recording_status = status;
  await click("Dismiss");
  expectAlerts();
  expect(core.sent("cancel_notetaker_recording")).toHaveLength(cancels);
});

test("Dismiss cancels nothing when a start is pending or overtakes it", async () => {
  const [starts, statuses] = [held(), held()];
  const core = installCore({ start_notetaker_recording: starts, ask_notetaker_ai: failing("no model") });
  await openHub("Notetaker");
  await fill("Question about your saved meetings", "When?");
  await click("Ask Notes");
  core.handlers.get_notetaker_recording_status = statuses;
  await click("Dismiss");
  await click("Start Recording");
  await statuses.answer(0, IDLE);

  core.handlers.get_notetaker_recording_status = () => IDLE;
  await click("Ask Notes");
  await click("Dismiss");
  await starts.answer(0, RECORDING);
  expect(core.sent("cancel_notetaker_recording")).toEqual([]);
  expect(button("Stop & Save Notes").disabled).toBe(false);
});

test.each([
  ["stop_notetaker_recording", "Stop & Save Notes"],
  ["cancel_notetaker_recording", "Cancel"],
])("a failed %s stays readable and can be tried again", async (command, name) => {
  installCore({ get_notetaker_recording_status: () => RECORDING, [command]: failing("Try again in a moment.") });
  await openHub("Notetaker", name);
  await wait(3000);
  expectAlerts("Try again in a moment.");
  expect(button(name).disabled).toBe(false);
});

test("a stop that a cancellation ended is no error", async () => {
  const core = installCore({
    get_notetaker_recording_status: () => RECORDING,
    stop_notetaker_recording: failing("The meeting was cancelled."),
  });
  await openHub("Notetaker");
  core.handlers.get_notetaker_recording_status = () => IDLE;
  await click("Stop & Save Notes");
  expectAlerts();
  expect(button("Start Recording").disabled).toBe(false);
});

test("a failed status query is retried, and a poll from before a cancellation is dropped", async () => {
  const statuses = held();
  installCore({ get_notetaker_recording_status: statuses });
  await openHub("Notetaker");
  expect(button("Start Recording").disabled).toBe(true);
  await statuses.fail(0, "down");
  await wait(2000);
  await statuses.answer(1, RECORDING);
  await wait(1000);
  await click("Cancel");
  await statuses.answer(2, RECORDING);
  expect(screen.queryByRole("timer")).toBeNull();
});

test.each(["ephemeral", "twenty_four_hours", "forever"])(
  "the note on %s retention names the page with the control",
  async (retention_policy) => {
    installCore({ get_privacy_policy: () => ({ retention_policy }) });
    await openHub("Notetaker");
    expect(screen.getByText(/^Notes are/).textContent).toMatch(/\. Change in History & Re-Process\.$/);
  },
);

test("a marker jumps to its line in another meeting; one without a citation stays text", async () => {
  meeting("Older", "The budget is approved.");
  meeting("Newer", "Nothing new.");
  installCore({
    ask_notetaker_ai: ({ query }) => ({
      ...previewBackend.askNotetakerAi(query),
      answer_markdown: "<i>Yes</i> [C1] [C9]",
    }),
  });
  await openHub("Notetaker");
  await fill("Question about your saved meetings", "budget?");
  await click("Ask Notes");
  expect(pageText()).toContain("<i>Yes</i> [C1] [C9]");
  expect(screen.queryByRole("button", { name: "[C9]" })).toBeNull();
  await click("[C1]");
  expect(screen.getByRole("listitem", { current: true }).textContent).toContain("The budget is approved.");
});

const withSummary = (summary_markdown: string, transcript = "We ship on Friday.") => ({
  ...meeting("Planning", transcript),
  summary_markdown,
});

test.each([
  ["> **Missing audio.** About 2 s are missing.\n\n> **Not an AI summary.** No model.", "Transcript Excerpt Fallback"],
  ["**Decisions**\n\n- Ship on Friday", "AI Summary"],
])("the summary %j is formatted and badged %s", async (summary, badge) => {
  installCore({ list_notetaker_sessions: () => [withSummary(summary)] });
  await openHub("Notetaker");
  const shown = screen.getByText(/Meeting Summary/).closest("section")!;
  await waitFor(() => expect(shown.querySelector("strong")).not.toBeNull());
  expect(shown.textContent).toContain(badge);
  expect(shown.textContent).not.toMatch(/\*\*|AI Summary.*Fallback|Fallback.*AI Summary/);
});

test("a meeting without speech has no AI badge", async () => {
  installCore({ list_notetaker_sessions: () => [withSummary("_No speech segments were recorded._", "")] });
  await openHub("Notetaker");
  expect(pageText()).toContain("No speech segments were recorded.");
  expect(pageText()).not.toContain("AI Summary");
});

test("a summary's own HTML is left out, and its links open outside the window", async () => {
  const summary =
    'Notes <img src="https://tracker.example/x"> <b>raw</b> ![seen](https://tracker.example/y) [the plan](https://example.com/plan)';
  const core = installCore({ list_notetaker_sessions: () => [withSummary(summary)] });
  await openHub("Notetaker");
  await screen.findByRole("link", { name: "the plan" });
  expect(document.querySelector("main img, main b")).toBeNull();
  expect(pageText()).toContain("seen");
  const address = location.href;
  await click("the plan", "link");
  expect(core.sent("plugin:opener|open_url" as never)).toEqual([{ url: "https://example.com/plan" }]);
  expect(location.href).toBe(address);
});
