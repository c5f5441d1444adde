import { Code, FolderSearch } from "lucide-react";
import { useState } from "react";
import { api, type WorkspaceIndexSummary } from "@/api";
import { Alert, Badge, Button, Form, Segmented, TitledCard } from "@/components";
import { platform } from "@/lib/platform";
import { useBusy, useFailure } from "@/lib/tasks";

// Buttons and not a list: a list shows its choice on one line, which cuts these short in a narrow window.
const CASING_RULES = [
  { value: "preserve_identifiers", label: "Preserve exact AST casing (camelCase / snake_case / PascalCase)" },
  { value: "snake_case_hint", label: "Prefer snake_case for Rust / Python identifiers" },
  { value: "camel_case_hint", label: "Prefer camelCase for TypeScript / Swift identifiers" },
] as const;

interface Props {
  initialWorkspace: WorkspaceIndexSummary | null;
  onIndexed: () => Promise<void>;
}

export function DeveloperCard({ initialWorkspace, onIndexed }: Props) {
  const [root, setRoot] = useState(initialWorkspace?.workspace_root ?? platform().exampleWorkspace);
  const [summary, setSummary] = useState(initialWorkspace);
  const [casingRule, setCasingRule] = useState<(typeof CASING_RULES)[number]["value"]>("preserve_identifiers");
  const [indexing, whileIndexing] = useBusy();
  const { error, attempt } = useFailure();
  const index = () => attempt(() => whileIndexing(() => api.indexWorkspaceRepo(root).then(setSummary).then(onIndexed)));
  return (
    <TitledCard icon={Code} title="Developer Mode (tree-sitter AST & @file Resolution)">
      <Form className="grid gap-2 @sm:grid-cols-[1fr_auto]" onSubmit={index}>
        <input
          className="field"
          aria-label="Workspace root folder"
          spellCheck={false}
          value={root}
          onChange={(event) => setRoot(event.target.value)}
        />
        <Button type="submit" variant="primary" icon={FolderSearch} busy={indexing}>
          {indexing ? "Indexing..." : "Index Repo"}
        </Button>
      </Form>
      <Alert>{error}</Alert>
      {summary && (
        <div className="tile flex flex-col gap-2.5">
          <div className="flex flex-wrap items-center justify-between gap-2">
            <span className="font-medium">
              {summary.indexed_files} files · {summary.indexed_symbols} AST symbols
            </span>
            <Badge tone="emerald">tree-sitter ready</Badge>
          </div>
          <div className="flex flex-wrap gap-1.5 empty:hidden">
            {summary.sample_files.map((file) => (
              <Badge key={file} className="font-mono">
                {file}
              </Badge>
            ))}
          </div>
        </div>
      )}
      <div className="flex flex-col gap-1.5">
        <span className="text-xs font-medium text-muted">Identifier Casing Normalization Rule</span>
        <Segmented
          label="Identifier Casing Normalization Rule"
          value={casingRule}
          options={CASING_RULES}
          onChange={setCasingRule}
          stacked
        />
      </div>
    </TitledCard>
  );
}
