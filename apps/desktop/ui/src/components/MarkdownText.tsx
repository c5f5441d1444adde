import type { ComponentProps } from "react";
import ReactMarkdown, { type Components } from "react-markdown";
import { openLink } from "@/api";
import { ignoreFailure } from "@/lib/tasks";

// Text from a model or a meeting is not trusted: no HTML of its own, and no picture that would fetch an address.
const COMPONENTS: Components = {
  a: ({ node: _node, href, children, ...rest }: ComponentProps<"a"> & { node?: unknown }) => (
    <a
      {...rest}
      href={href}
      onClick={(event) => {
        event.preventDefault();
        if (href) openLink(href).catch(ignoreFailure);
      }}
    >
      {children}
    </a>
  ),
  img: ({ alt }) => alt ?? null,
};

/** Markdown as formatted text. Links open outside the window. */
export default function MarkdownText({ children }: { children: string }) {
  return (
    <div className="markdown">
      <ReactMarkdown skipHtml components={COMPONENTS}>
        {children}
      </ReactMarkdown>
    </div>
  );
}
