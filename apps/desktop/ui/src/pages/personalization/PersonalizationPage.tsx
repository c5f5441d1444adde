import { Settings2 } from "lucide-react";
import { type ReactNode, useState } from "react";
import type { AudioCaptureConfig, HotkeyConfig, WorkspaceIndexSummary } from "@/api";
import { Alert, SectionHeader, Segmented, StickyAlert, TitledCard } from "@/components";
import { joinClasses } from "@/lib/text";
import { DictionaryCard } from "./DictionaryCard";
import { AudioSettings } from "./settings/AudioSettings";
import { DeveloperCard } from "./settings/DeveloperCard";
import { HotkeySettings } from "./settings/HotkeySettings";
import { type StartupProps, StartupSettings } from "./settings/StartupSettings";
import { SnippetsCard } from "./SnippetsCard";
import { StyleImporterCard, StyleProfilesCard } from "./StyleCards";
import { TeamBundleCard } from "./TeamBundleCard";
import { ToneCard } from "./ToneCard";
import { usePersonalization } from "./usePersonalization";

const TABS = [
  { value: "tones", label: "Tone Profiles" },
  { value: "dictionary", label: "Dictionary & Team" },
  { value: "snippets", label: "Snippets" },
  { value: "styles", label: "Writing Style" },
  { value: "dev_audio", label: "Dev Mode & DSP" },
] as const;

interface Props extends StartupProps {
  initialWorkspace: WorkspaceIndexSummary | null;
  initialAudio: AudioCaptureConfig;
  initialHotkey: HotkeyConfig;
  onRefreshDashboard: () => Promise<void>;
}

export function PersonalizationPage({
  initialWorkspace,
  initialAudio,
  initialHotkey,
  onRefreshDashboard,
  ...startup
}: Props) {
  const [tab, setTab] = useState<(typeof TABS)[number]["value"]>("tones");
  const page = usePersonalization();
  return (
    <>
      <SectionHeader
        title="Personalization & Dev Mode"
        subtitle="Tone Profiles, 800+ Auto-Dictionary, Spoken Snippets, Writing Style Memory, tree-sitter AST, and Whisper DSP."
      />
      <Segmented label="Personalization sections" value={tab} options={TABS} onChange={setTab} />
      <StickyAlert>
        <Alert>{page.error}</Alert>
      </StickyAlert>
      <Tab shown={tab === "tones"} className="@3xl:grid-cols-2">
        {page.tones.map((profile) => (
          <ToneCard key={profile.id} stored={profile} onSave={page.saveTone} />
        ))}
      </Tab>
      <Tab shown={tab === "dictionary"}>
        <DictionaryCard page={page} />
        <TeamBundleCard page={page} />
      </Tab>
      <Tab shown={tab === "snippets"}>
        <SnippetsCard page={page} />
      </Tab>
      <Tab shown={tab === "styles"} className="@3xl:grid-cols-2">
        <StyleImporterCard onImport={page.importStyle} />
        <StyleProfilesCard styles={page.styles} />
      </Tab>
      <Tab shown={tab === "dev_audio"} className="items-start @3xl:grid-cols-[2fr_3fr]">
        <DeveloperCard initialWorkspace={initialWorkspace} onIndexed={onRefreshDashboard} />
        <TitledCard icon={Settings2} title="Startup, Whisper Mode DSP, Audio Ducking & Hotkeys">
          <StartupSettings {...startup} />
          <AudioSettings initialAudio={initialAudio} onSaved={onRefreshDashboard} />
          <HotkeySettings
            shown={tab === "dev_audio"}
            initialHotkey={initialHotkey}
            status={page.hotkeyStatus}
            onStatus={page.setHotkeyStatus}
            onSaved={onRefreshDashboard}
          />
        </TitledCard>
      </Tab>
    </>
  );
}

/** A hidden tab stays mounted, so that what was typed in it is still there on return. */
function Tab({ shown, className, children }: { shown: boolean; className?: string; children: ReactNode }) {
  return (
    <div hidden={!shown} className={joinClasses("grid gap-4", className)}>
      {children}
    </div>
  );
}
