import { Mic, Play, Square, Zap } from "lucide-react";
import type { DashboardSnapshot } from "@/api";
import { Alert, Button, Facts, Field, Segmented, TitledCard } from "@/components";
import { MODE_OPTIONS } from "@/dictation/modes";
import { MutedNotice } from "@/dictation/MutedNotice";
import { appCategoryLabel } from "@/lib/format";
import { PipelineResult } from "./PipelineResult";
import { SIMULATED_APP_CONTEXTS } from "./simulatedContexts";
import { usePipelineRunner } from "./usePipelineRunner";

interface Props {
  snapshot: DashboardSnapshot;
  onRefresh: () => Promise<void>;
}

export function PipelineRunnerCard({ snapshot, onRefresh }: Props) {
  const runner = usePipelineRunner(snapshot, onRefresh);
  const { context, running, dictation } = runner;
  const { recording, processing } = dictation;
  return (
    <TitledCard
      icon={Zap}
      title="Quick Live Pipeline Runner"
      subtitle="Test filler cleanup, self-corrections, tone rules, @file AST resolution, and ContextGuard hard-blocks."
      right={<Segmented label="Pipeline mode" value={runner.mode} options={MODE_OPTIONS} onChange={runner.setMode} />}
    >
      <div role="group" aria-label="Simulated Focused App" className="flex flex-wrap gap-1.5">
        <span className="w-full text-xs font-medium text-muted">Simulated Focused App:</span>
        {SIMULATED_APP_CONTEXTS.map((option) => (
          <Button
            key={option.id}
            size="small"
            pressed={option === context}
            onClick={() => runner.chooseContext(option)}
          >
            {option.label}
          </Button>
        ))}
      </div>
      <textarea
        className="field"
        rows={3}
        aria-label="Spoken transcript to run through the pipeline"
        placeholder="Enter spoken transcript to run through tq-pipeline..."
        value={runner.transcript}
        onChange={(event) => runner.setTranscript(event.target.value)}
      />
      {runner.mode === "command" && (
        <Field
          label={
            <>
              Highlighted Selection (<code>AXSelectedText</code>)
            </>
          }
        >
          <input
            className="field font-mono"
            value={runner.selection}
            onChange={(event) => runner.setSelection(event.target.value)}
          />
        </Field>
      )}
      <div className="flex flex-wrap items-center justify-between gap-3">
        <Facts items={[context.app.app_bundle_id, appCategoryLabel(context.app.app_category), context.app.ax_role]} />
        <div className="flex flex-wrap gap-2">
          <Button
            variant={recording ? "danger" : "secondary"}
            icon={recording ? Square : Mic}
            busy={processing}
            disabled={running}
            onClick={dictation.toggle}
          >
            {recording ? "Stop & Transcribe" : processing ? "Transcribing..." : "Record Voice"}
          </Button>
          <Button variant="primary" icon={Play} busy={running} disabled={recording || processing} onClick={runner.run}>
            {running ? "Running Pipeline..." : "Run Pipeline"}
          </Button>
        </div>
      </div>
      <MutedNotice dictation={dictation}>Your microphone is currently muted.</MutedNotice>
      <Alert>{dictation.error}</Alert>
      <div role="status" aria-label="Pipeline result" className="tile flex flex-col gap-2.5">
        <PipelineResult result={runner.result} />
      </div>
    </TitledCard>
  );
}
