import { useEffect, useRef, useState } from "react";
import { type DictationStateEvent, type StopLiveDictationResult, useCoreEvent } from "@/api";
import { Alert, Button } from "@/components";

interface DictationNotice {
  kind: "error" | "not_inserted" | "cut_short";
  message: string;
  at: string;
}

const NOTICE_TITLES = {
  error: "Last dictation did not finish",
  not_inserted: "Last dictation was not inserted at the cursor",
  cut_short: "Last dictation was cut short",
};

function noticeFromDictationState(event: DictationStateEvent): DictationNotice {
  return { kind: "error", message: event.message?.trim() || "Dictation failed.", at: new Date().toISOString() };
}

function noticeFromDictationResult(result: StopLiveDictationResult): DictationNotice | null {
  const cutShort = result.cut_short?.trim();
  const message = [cutShort, result.paste_error?.trim()].filter(Boolean).join(" ");
  if (!message) return null;
  return { kind: cutShort ? "cut_short" : "not_inserted", message, at: new Date().toISOString() };
}

/** What went wrong with the last dictation, which usually ran while another application had the focus. */
export function DictationNoticeBanner({ onDismiss }: { onDismiss: () => void }) {
  const [notice, setNotice] = useState<DictationNotice | null>(null);
  const [noticeKey, setNoticeKey] = useState(0);
  const announced = useRef(true);

  function raise(next: DictationNotice | null) {
    if (next) announced.current = document.hasFocus();
    setNotice(next);
  }

  useCoreEvent("tq://dictation-state", (event) => {
    if (event.status === "error") raise(noticeFromDictationState(event));
  });
  useCoreEvent("tq://dictation-result", (result) => raise(noticeFromDictationResult(result)));

  // Screen readers skip alerts in background windows; a new element is announced again.
  useEffect(() => {
    const onFocus = () => {
      if (!announced.current) setNoticeKey((key) => key + 1);
      announced.current = true;
    };
    window.addEventListener("focus", onFocus);
    return () => window.removeEventListener("focus", onFocus);
  }, []);

  if (!notice) return null;
  const time = new Date(notice.at).toLocaleTimeString(undefined, { hour: "numeric", minute: "2-digit" });
  const dismiss = () => {
    setNotice(null);
    onDismiss();
  };
  return (
    <Alert
      key={noticeKey}
      role="alert"
      kind={notice.kind === "error" ? "error" : "warning"}
      action={
        <Button size="small" onClick={dismiss}>
          Dismiss
        </Button>
      }
    >
      <p className="font-semibold">
        {NOTICE_TITLES[notice.kind]} · {time}
      </p>
      <p>{notice.message}</p>
    </Alert>
  );
}
