import { useCallback, useEffect, useState } from "react";
import { api, type AuditEvent, type LiveContextInspection, type RunDictationInput } from "@/api";
import { type Attempt, useBusy } from "@/lib/tasks";

interface Evidence {
  inspection: LiveContextInspection | null;
  auditEvents: AuditEvent[];
  sealedKeys: number;
}

/** What the guard last saw and what the audit log holds. */
export function usePrivacyEvidence(attempt: Attempt) {
  const [evidence, setEvidence] = useState<Evidence>({ inspection: null, auditEvents: [], sealedKeys: 0 });
  const [testing, whileTesting] = useBusy();

  const load = useCallback(async () => {
    const [inspection, auditEvents, providers] = await Promise.all([
      api.getLastContextInspection(),
      api.listAuditEvents(),
      api.listProviders(),
    ]);
    setEvidence({ inspection, auditEvents, sealedKeys: providers.byok_keys.filter((key) => key.configured).length });
  }, []);

  useEffect(() => void attempt(load), [attempt, load]);

  const runGuardTest = (input: RunDictationInput) =>
    attempt(() => whileTesting(() => api.runDictationPipeline(input).then(load)));
  return { ...evidence, testing, runGuardTest };
}
