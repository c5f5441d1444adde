import { screen, within } from "@testing-library/react";
import { expect, test } from "vitest";
import { defaultSpeechModel, providerCapabilities } from "@/lib/cloudProviders";
import { fitBadge } from "@/pages/models/fitBadge";
import { previewBackend } from "@/preview/backend";
import { failing, held, installCore } from "./support/core";
import { click, expectAlerts, field, fill, openHub } from "./support/hub";

const KEY = "API key (write-only, stored securely)";

test.each([
  ["download_model", /^Download/],
  ["delete_model", /^Delete local model Whisper Large/],
  ["set_active_model", "Use STT"],
  ["probe_local_servers", "Probe Loopback"],
])("a failed %s shows its text", async (command, name) => {
  installCore({ [command]: failing("blocked while Hollin Mode is active") });
  await openHub("Models");
  await click(name);
  expectAlerts("blocked while Hollin Mode is active");
});

test("each download is busy until its own end, which may change the engine in use", async () => {
  const downloads = held();
  const core = installCore({ download_model: downloads });
  await openHub("Models", "Download", "Download");
  await downloads.answer(0, previewBackend.listModels());
  expect(screen.getAllByText("Verifying SHA-256...")).toHaveLength(1);
  expect(core.sent("get_dashboard_snapshot")).toHaveLength(2);
});

test.each([[["fast_llm"]], [["fast_llm", "deep_llm"]]])(
  "a reset that fails for %s tries both slots and shows the first failure",
  async (broken) => {
    const core = installCore({
      set_active_provider: ({ input }) =>
        broken.includes(input.slot) ? Promise.reject(`${input.slot} failed`) : previewBackend.setActiveProvider(input),
    });
    await openHub("Models", "Reset to Built-in");
    expect(core.sent("set_active_provider").map(({ input }) => input.slot)).toEqual(["fast_llm", "deep_llm"]);
    expectAlerts("fast_llm failed");
  },
);

test("a key goes only to the provider that it was typed for, and leaves the page at once", async () => {
  const core = installCore({ save_byok_key: held() });
  await openHub("Models");
  await fill(KEY, "first-secret");
  await fill("Cloud provider", "groq");
  expect(field(KEY).value).toBe("");

  await fill(KEY, " second-secret ");
  expect(document.body.innerHTML).not.toContain("second-secret");
  await click("Save Connection");
  expect(field(KEY).value).toBe("");
  expect(core.sent("save_byok_key")[0].input).toMatchObject({
    kind: "groq",
    account: "groq_default",
    api_key: "second-secret",
  });
});

test("a saved connection can be chosen, and is not tested in Hollin Mode", async () => {
  previewBackend.updatePrivacyPolicy({ ...previewBackend.getPrivacyPolicy(), air_gapped_local_only: true });
  installCore();
  await openHub("Models");
  await fill(KEY, "secret");
  await click("Save Connection");
  await click("Use for Speech");
  const connection = within(screen.getByRole("region", { name: "OpenAI · openai_default" }));
  expect(connection.getByRole("button", { pressed: true }).textContent).toBe("✓ Use for Speech");
  expect(connection.getByText<HTMLButtonElement>("Test Text").disabled).toBe(true);
});

test.each([
  [{ tight_fit: { available_ram_mb: 3584, recommended_ram_mb: 8192 } }, "Tight Fit (4 GB avail)", true],
  [{ tight_fit: { available_ram_mb: 3583, recommended_ram_mb: 8192 } }, "Tight Fit (3 GB avail)", true],
  [{ insufficient_ram: { available_ram_mb: 1, required_ram_mb: 6144 } }, "Needs 6 GB RAM", false],
  [{ insufficient_disk: { available_disk_mb: 1, required_disk_mb: 900 } }, "Needs 900 MB disk", false],
])("the fit %j reads %s", (fit, text, installable) => {
  expect(fitBadge(fit)).toMatchObject({ text, installable });
});

test.each([
  ["open_ai", "gpt-4o-mini", true, "whisper-1"],
  ["open_ai", "gpt-4o-Transcribe", false, "gpt-4o-Transcribe"],
  ["groq", "llama", true, "whisper-large-v3-turbo"],
  ["deepgram", "nova-3", false, "nova-3"],
  ["anthropic", "claude", true, false],
] as const)("%s with %s serves text: %s, and speech with %s", (kind, model, text, speechModel) => {
  const serves = providerCapabilities(kind, model);
  expect([serves.text, serves.speech && defaultSpeechModel(kind, model)]).toEqual([text, speechModel]);
});

test.each([
  ["Sherpa-ONNX Streaming Zipformer (English)", false],
  ["Qwen 2.5 14B Instruct (Q4_K_M, Deep Reasoning)", false],
  ["Nomic Embed Text v1.5 (GGUF)", false],
  ["Whisper Small (99+ Languages)", true],
])("%s is offered for download: %s", async (name, offered) => {
  installCore();
  await openHub("Models");
  const tile = within(screen.getByRole("region", { name }));
  expect(tile.queryAllByRole("button", { name: /^Download/ })).toHaveLength(offered ? 1 : 0);
  expect(tile.queryByText(/Fit|Needs/) !== null).toBe(offered);
  expect(tile.queryByText("Whisper Mode Ready") !== null).toBe(offered);
  expect(tile.queryByText(/no engine for this model/) === null).toBe(offered);
});
