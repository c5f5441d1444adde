import { renderHook } from "@testing-library/react";
import { expect, test, vi } from "vitest";
import { api, useCoreEvent } from "@/api";
import { COMMANDS } from "@/api/commands";
import { failing, installCore } from "./support/core";

test("every command has the wrapper named after it, which sends exactly the table's keys", async () => {
  installCore();
  const invoke = vi.spyOn(window.__QUELVO__!, "invoke").mockResolvedValue(null);
  const sent: Record<string, string[]> = {};
  for (const [name, wrapper] of Object.entries(api)) {
    await (wrapper as (...parameters: unknown[]) => Promise<unknown>)("first", "second", "third");
    const [command, args] = invoke.mock.lastCall!;
    expect(command.replaceAll("_", "")).toBe(name.toLowerCase());
    sent[command] = Object.keys(args);
  }
  expect(sent).toEqual(COMMANDS);
});

test.each([
  [() => api.listHistory(), "list_history", { query: null, limit: 100 }],
  [() => api.listAuditEvents(), "list_audit_events", { limit: 100 }],
  [() => api.startLiveDictation(), "start_live_dictation", { mode: null }],
  [() => api.stopLiveDictation(), "stop_live_dictation", { auto_paste: true, workspace_root: null }],
  [() => api.previewNativeHud(true), "preview_native_hud", { visible: true, mode: null }],
  [() => api.setActiveModel("tiny", "stt"), "set_active_model", { role: "stt", model_id: "tiny" }],
] as const)("absent arguments are sent as their default or null (%#)", async (call, command, args) => {
  const core = installCore();
  await call();
  expect(core.sent(command)).toEqual([args]);
});

test("the preview answers in a browser, and never inside the application", async () => {
  expect(await api.listHistory(null, 2)).toHaveLength(2);
  installCore({ list_history: failing("storage error: locked") });
  await expect(api.listHistory()).rejects.toBe("storage error: locked");
});

test("a subscription that completes after unmounting is released and never heard", async () => {
  installCore();
  const subscription = Promise.withResolvers<() => void>();
  const listen = vi.spyOn(window.__QUELVO__!, "listen").mockReturnValue(subscription.promise);
  const [handler, unlisten] = [vi.fn(), vi.fn()];
  renderHook(() => useCoreEvent("tq://start-in-tray-updated", handler)).unmount();

  listen.mock.lastCall![1](true);
  subscription.resolve(unlisten);
  await subscription.promise;
  expect(unlisten).toHaveBeenCalledOnce();
  expect(handler).not.toHaveBeenCalled();
});
