import { expect, test } from "vitest";
import { previewBackend } from "@/preview/backend";
import { failing, held, installCore } from "./support/core";
import { click, expectAlerts, field, fill, isOn, openHub, pageText } from "./support/hub";

const HOLLIN = /^Hollin Mode/;
const SCRUB = /^Scrub Email/;
const APP_ID = "App ID to hard-block";

test("two quick policy changes are applied in order, each to the latest policy", async () => {
  previewBackend.updatePrivacyPolicy({ ...previewBackend.getPrivacyPolicy(), scrub_emails_in_context: false });
  const updates = held();
  const core = installCore({ update_privacy_policy: updates });
  await openHub("Context");
  await click(HOLLIN, "switch");
  await click(SCRUB, "switch");
  expect(core.sent("update_privacy_policy")).toHaveLength(1);

  for (const call of [0, 1]) {
    await updates.answer(call, previewBackend.updatePrivacyPolicy(core.sent("update_privacy_policy")[call].policy));
  }
  expect([isOn(HOLLIN), isOn(SCRUB)]).toEqual([true, true]);
});

test("a slow snapshot from before a change does not bring the old policy back", async () => {
  const core = installCore();
  await openHub("Context");
  const [snapshots, stale] = [held(), previewBackend.getDashboardSnapshot()];
  core.handlers.get_dashboard_snapshot = snapshots;
  await core.emit("tq://dictation-result", previewBackend.stopLiveDictation());
  await click(HOLLIN, "switch");
  await snapshots.answer(0, stale);
  await click(SCRUB, "switch");
  expect(previewBackend.getPrivacyPolicy().air_gapped_local_only).toBe(true);
});

test("after a failed update the failure shows, and the switches show what the core holds", async () => {
  installCore({
    update_privacy_policy({ policy }) {
      previewBackend.updatePrivacyPolicy(policy);
      throw "audit log is full";
    },
  });
  await openHub("Context");
  await click(HOLLIN, "switch");
  expectAlerts("audit log is full");
  expect(isOn(HOLLIN)).toBe(true);
});

test("a failed load and a failed guard test show their texts", async () => {
  installCore({ list_audit_events: failing("load failed"), run_dictation_pipeline: failing("test failed") });
  await openHub("Context");
  expectAlerts("load failed");
  await click("Test AXSecure");
  expectAlerts("test failed");
});

test("the guard tests show redactions and blocks", async () => {
  installCore();
  await openHub("Context", "Test PII Scrub");
  expect(pageText()).toMatch(/2 PII redacted.*\[REDACTED_API_KEY\].*\[REDACTED_EMAIL\]/);
  await click("Test URL Bar");
  expect(pageText()).toContain("Hard Blocked: browser_url_bar");
});

test("a verification that fails replaces the green report", async () => {
  const core = installCore();
  await openHub("Context", "Verify Chain");
  expect(pageText()).toContain("verified cleanly. (Checked 4 events at");
  core.handlers.verify_audit_integrity = failing("storage error: I/O");
  await click("Verify Chain");
  expectAlerts("storage error: I/O");
  expect(pageText()).not.toContain("verified cleanly");
});

test("an application is blocked once, without its spaces, and can be removed", async () => {
  installCore();
  await openHub("Context");
  for (const left of ["", " org.example.Bank "]) {
    await fill(APP_ID, " org.example.Bank ");
    await click("Block");
    expect(field(APP_ID).value).toBe(left);
  }
  await click("Remove com.intuit.turbotax from hard-blocked apps");
  expect(previewBackend.getPrivacyPolicy().custom_blocked_bundles).toEqual(["org.example.Bank"]);
});
