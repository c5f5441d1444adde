import type { PrivacyPolicyConfig } from "@/api";
import { Alert, Badge, SectionHeader, StickyAlert } from "@/components";
import { ApprovalQueueCard } from "./ApprovalQueueCard";
import { ClientConfigCard } from "./ClientConfigCard";
import { RegisterServerCard } from "./RegisterServerCard";
import { ServersCard } from "./ServersCard";
import { ToolResultCard } from "./ToolResultCard";
import { useMcpHub } from "./useMcpHub";

interface Props {
  privacyPolicy: PrivacyPolicyConfig;
  onApprovalsChanged: () => Promise<void>;
}

export function McpHubPage({ privacyPolicy, onApprovalsChanged }: Props) {
  const hollinMode = privacyPolicy.air_gapped_local_only;
  const hub = useMcpHub(hollinMode, onApprovalsChanged);
  return (
    <>
      <SectionHeader
        title="MCP Hub"
        subtitle="Connect trusted tools to Quelvo, or let a trusted MCP client read your saved notes."
        right={
          hollinMode ? (
            <Badge tone="rose">Remote MCP Blocked · Hollin Mode</Badge>
          ) : (
            <Badge tone="emerald">Approval required unless allowlisted</Badge>
          )
        }
      />
      <StickyAlert>
        <Alert>{hub.error}</Alert>
        <Alert kind="info">{hub.notice}</Alert>
        {hub.busy && <Alert kind="busy">Working… A connection or tool request can take up to its timeout.</Alert>}
      </StickyAlert>
      <ApprovalQueueCard hub={hub} />
      {hub.lastResult && <ToolResultCard {...hub.lastResult} />}
      <ServersCard hub={hub} />
      <RegisterServerCard hub={hub} />
      <ClientConfigCard hub={hub} hollinMode={hollinMode} />
    </>
  );
}
