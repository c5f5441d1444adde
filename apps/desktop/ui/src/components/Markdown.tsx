import { lazy, Suspense } from "react";

// The parser is as large as the rest of the Hub, and only a meeting's summary needs it: it is loaded then.
const MarkdownText = lazy(() => import("./MarkdownText"));

/** Markdown as formatted text; its source as plain text until the parser has loaded. */
export function Markdown({ children }: { children: string }) {
  return (
    <Suspense fallback={<p className="leading-relaxed whitespace-pre-wrap">{children}</p>}>
      <MarkdownText>{children}</MarkdownText>
    </Suspense>
  );
}
