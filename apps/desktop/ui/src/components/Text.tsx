import { Fragment, type ReactNode } from "react";

/** Verbatim text in a box that the keyboard can scroll. */
export function CodeBox({ label, children }: { label: string; children: string }) {
  return (
    <pre
      role="region"
      aria-label={label}
      tabIndex={0}
      className="max-h-72 overflow-auto rounded-lg border border-line bg-slate-500/5 p-3 font-mono text-xs leading-relaxed wrap-anywhere whitespace-pre-wrap"
    >
      {children}
    </pre>
  );
}

export function Disclosure({ summary, children }: { summary: string; children: ReactNode }) {
  return (
    <details>
      <summary className="w-fit rounded text-xs font-medium text-muted">{summary}</summary>
      <div className="mt-3">{children}</div>
    </details>
  );
}

/** Short facts on one line, with dots between them. Empty ones are left out. */
export function Facts({ items }: { items: (string | null)[] }) {
  return (
    <p className="hint">
      {items.filter(Boolean).map((item, index) => (
        <Fragment key={index}>
          {index > 0 && " · "}
          <span className="inline-block wrap-anywhere">{item}</span>
        </Fragment>
      ))}
    </p>
  );
}
