import { Alert, Button } from "@/components";
import type { LiveDictation } from "./useLiveDictation";

export function MutedNotice({ dictation, children }: { dictation: LiveDictation; children: string }) {
  const { muted, unmuting, unmute } = dictation;
  if (!muted) return null;
  return (
    <Alert
      kind="warning"
      action={
        <Button size="small" busy={unmuting} onClick={unmute}>
          {unmuting ? "Unmuting..." : "Unmute Mic"}
        </Button>
      }
    >
      {children}
    </Alert>
  );
}
