import { KeyRound } from "lucide-react";
import type { CloudProviderKind } from "@/api";
import { Button, Field, Form, Select } from "@/components";
import { CLOUD_PROVIDER_PRESETS, GEMINI_API_BASE } from "@/lib/cloudProviders";
import type { CloudConnections } from "./useCloudConnections";

const PROVIDER_OPTIONS = Object.entries(CLOUD_PROVIDER_PRESETS).map(
  ([kind, { label }]) => [kind as CloudProviderKind, label] as const,
);

export function ConnectionForm({ cloud }: { cloud: CloudConnections }) {
  const { settings, change } = cloud;
  return (
    <Form className="flex flex-col gap-3" onSubmit={cloud.save}>
      <div className="grid gap-3 @sm:grid-cols-2">
        <Field label="Provider">
          <Select
            aria-label="Cloud provider"
            value={settings.kind}
            options={PROVIDER_OPTIONS}
            onChange={cloud.chooseKind}
          />
        </Field>
        <Field label="Connection name">
          <input
            className="field"
            required
            maxLength={80}
            pattern="[A-Za-z0-9_.\-]+"
            spellCheck={false}
            value={settings.account}
            onChange={(event) => change({ account: event.target.value })}
          />
        </Field>
        <Field label="Model ID">
          <input
            className="field"
            required
            maxLength={200}
            spellCheck={false}
            value={settings.model_name}
            onChange={(event) => change({ model_name: event.target.value })}
          />
        </Field>
        <Field label="API base URL">
          <input
            className="field"
            type="url"
            required
            value={settings.endpoint}
            onChange={(event) => change({ endpoint: event.target.value })}
          />
        </Field>
      </div>
      <Field label="API key · leave blank to keep an existing key">
        <input
          ref={cloud.keyField}
          className="field"
          type="password"
          aria-label="API key (write-only, stored securely)"
          autoComplete="off"
          spellCheck={false}
        />
      </Field>
      <div className="flex items-center gap-4">
        <Button type="submit" variant="primary" icon={KeyRound} busy={cloud.busy}>
          {cloud.busy ? "Working…" : "Save Connection"}
        </Button>
        <p className="hint">
          Test Text sends a small test request; normal API charges apply. For speech, select Use for Speech and record a
          short dictation.
        </p>
      </div>
      {settings.kind === "custom_https" && (
        <p className="hint">
          Supports OpenAI-compatible APIs and Google Gemini at <code>{GEMINI_API_BASE}</code>. Enter the model ID from
          your provider.
        </p>
      )}
    </Form>
  );
}
