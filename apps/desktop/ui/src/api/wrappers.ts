import { invokeCommand } from "./invoke";
import type * as T from "./types";

/** One wrapper for each command. None catches, retries or caches anything. */
export const api = {
  // Dictation
  getDashboardSnapshot: (): Promise<T.DashboardSnapshot> =>
    invokeCommand("get_dashboard_snapshot", {}, (p) => p.getDashboardSnapshot()),
  runDictationPipeline: (input: T.RunDictationInput): Promise<T.RunDictationResult> =>
    invokeCommand("run_dictation_pipeline", { input }, (p) => p.runDictationPipeline(input)),
  reprocessDictation: (input: T.ReprocessDictationInput): Promise<T.DictationRecord> =>
    invokeCommand("reprocess_dictation", { input }, (p) => p.reprocessDictation(input)),
  listHistory: (query: string | null = null, limit = 100): Promise<T.DictationRecord[]> =>
    invokeCommand("list_history", { query, limit }, (p) => p.listHistory(query).slice(0, limit)),
  deleteHistoryItem: (id: string): Promise<boolean> =>
    invokeCommand("delete_history_item", { id }, (p) => p.deleteHistoryItem(id)),
  purgeExpiredHistory: (): Promise<number> =>
    invokeCommand("purge_expired_history", {}, (p) => p.purgeExpiredHistory()),
  requestMacPermissions: (): Promise<T.OsPermissionsSnapshot> =>
    invokeCommand("request_mac_permissions", {}, (p) => p.requestMacPermissions()),
  getMicStatus: (): Promise<T.MicStatusSnapshot> => invokeCommand("get_mic_status", {}, (p) => p.getMicStatus()),
  unmuteMic: (): Promise<T.MicStatusSnapshot> => invokeCommand("unmute_mic", {}, (p) => p.getMicStatus()),
  startLiveDictation: (mode: T.DictationMode | null = null): Promise<T.LiveDictationStatus> =>
    invokeCommand("start_live_dictation", { mode }, (p) => p.startLiveDictation(mode)),
  stopLiveDictation: (autoPaste = true, workspaceRoot: string | null = null): Promise<T.StopLiveDictationResult> =>
    invokeCommand("stop_live_dictation", { auto_paste: autoPaste, workspace_root: workspaceRoot }, (p) =>
      p.stopLiveDictation(),
    ),
  cancelLiveDictation: (): Promise<void> => invokeCommand("cancel_live_dictation", {}, () => {}),
  previewNativeHud: (visible: boolean, mode: T.DictationMode | null = null): Promise<void> =>
    invokeCommand("preview_native_hud", { visible, mode }, () => {}),

  // Models and providers
  listModels: (): Promise<T.ModelsSnapshot> => invokeCommand("list_models", {}, (p) => p.listModels()),
  downloadModel: (modelId: string): Promise<T.ModelsSnapshot> =>
    invokeCommand("download_model", { model_id: modelId }, (p) => p.downloadModel(modelId)),
  deleteModel: (modelId: string): Promise<T.ModelsSnapshot> =>
    invokeCommand("delete_model", { model_id: modelId }, (p) => p.deleteModel(modelId)),
  setActiveModel: (modelId: string, role: T.ModelSlot): Promise<T.ModelsSnapshot> =>
    invokeCommand("set_active_model", { role, model_id: modelId }, (p) => p.setActiveModel(modelId, role)),
  listProviders: (): Promise<T.ProviderMatrixSnapshot> => invokeCommand("list_providers", {}, (p) => p.listProviders()),
  saveByokKey: (input: T.SaveByokKeyInput): Promise<T.ByokKeyStatus[]> =>
    invokeCommand("save_byok_key", { input }, (p) => p.saveByokKey(input)),
  deleteByokKey: (kind: T.CloudProviderKind, account: string): Promise<T.ByokKeyStatus[]> =>
    invokeCommand("delete_byok_key", { kind, account }, (p) => p.deleteByokKey(kind, account)),
  testCloudProvider: (providerId: string): Promise<string> =>
    invokeCommand("test_cloud_provider", { provider_id: providerId }, (p) => p.testCloudProvider()),
  detectClis: (): Promise<T.DetectedCliInfo[]> => invokeCommand("detect_clis", {}, (p) => p.detectClis()),
  probeLocalServers: (): Promise<T.LocalServerProbe[]> =>
    invokeCommand("probe_local_servers", {}, (p) => p.probeLocalServers()),
  setActiveProvider: (input: T.SetActiveProviderInput): Promise<T.ProviderMatrixSnapshot> =>
    invokeCommand("set_active_provider", { input }, (p) => p.setActiveProvider(input)),

  // Personalization
  listDictionary: (query: string | null = null): Promise<T.DictionaryEntry[]> =>
    invokeCommand("list_dictionary", { query }, (p) => p.listDictionary(query)),
  upsertDictionaryEntry: (entry: T.DictionaryEntry): Promise<T.DictionaryEntry[]> =>
    invokeCommand("upsert_dictionary_entry", { entry }, (p) => p.upsertDictionaryEntry(entry)),
  deleteDictionaryEntry: (id: string): Promise<T.DictionaryEntry[]> =>
    invokeCommand("delete_dictionary_entry", { id }, (p) => p.deleteDictionaryEntry(id)),
  listSnippets: (): Promise<T.Snippet[]> => invokeCommand("list_snippets", {}, (p) => p.listSnippets()),
  upsertSnippet: (snippet: T.Snippet): Promise<T.Snippet[]> =>
    invokeCommand("upsert_snippet", { snippet }, (p) => p.upsertSnippet(snippet)),
  deleteSnippet: (id: string): Promise<T.Snippet[]> =>
    invokeCommand("delete_snippet", { id }, (p) => p.deleteSnippet(id)),
  listToneProfiles: (): Promise<T.ToneProfileDto[]> =>
    invokeCommand("list_tone_profiles", {}, (p) => p.listToneProfiles()),
  upsertToneProfile: (profile: T.ToneProfileDto): Promise<T.ToneProfileDto[]> =>
    invokeCommand("upsert_tone_profile", { profile }, (p) => p.upsertToneProfile(profile)),
  importWritingStyle: (input: T.ImportWritingStyleInput): Promise<T.WritingStyleProfile> =>
    invokeCommand("import_writing_style", { input }, (p) => p.importWritingStyle(input)),
  listWritingStyles: (): Promise<T.WritingStyleProfile[]> =>
    invokeCommand("list_writing_styles", {}, (p) => p.listWritingStyles()),
  exportTeamBundle: (bundleName: string): Promise<T.TeamBundle> =>
    invokeCommand("export_team_bundle", { bundle_name: bundleName }, (p) => p.exportTeamBundle(bundleName)),
  importTeamBundle: (bundle: T.TeamBundle): Promise<T.ImportBundleResult> =>
    invokeCommand("import_team_bundle", { bundle }, (p) => p.importTeamBundle(bundle)),

  // Privacy
  getPrivacyPolicy: (): Promise<T.PrivacyPolicyConfig> =>
    invokeCommand("get_privacy_policy", {}, (p) => p.getPrivacyPolicy()),
  updatePrivacyPolicy: (policy: T.PrivacyPolicyConfig): Promise<T.PrivacyPolicyConfig> =>
    invokeCommand("update_privacy_policy", { policy }, (p) => p.updatePrivacyPolicy(policy)),
  getLastContextInspection: (): Promise<T.LiveContextInspection | null> =>
    invokeCommand("get_last_context_inspection", {}, (p) => p.getLastContextInspection()),
  listAuditEvents: (limit = 100): Promise<T.AuditEvent[]> =>
    invokeCommand("list_audit_events", { limit }, (p) => p.listAuditEvents().slice(-limit)),
  verifyAuditIntegrity: (): Promise<T.AuditIntegrityReport> =>
    invokeCommand("verify_audit_integrity", {}, (p) => p.verifyAuditIntegrity()),

  // Notetaker
  listNotetakerSessions: (): Promise<T.NotetakerSession[]> =>
    invokeCommand("list_notetaker_sessions", {}, (p) => p.listNotetakerSessions()),
  createNotetakerSession: (input: T.CreateNotetakerSessionInput): Promise<T.NotetakerSession> =>
    invokeCommand("create_notetaker_session", { input }, (p) => p.createNotetakerSession(input)),
  startNotetakerRecording: (input: T.StartNotetakerRecordingInput): Promise<T.NotetakerRecordingStatus> =>
    invokeCommand("start_notetaker_recording", { input }, (p) => p.startNotetakerRecording()),
  getNotetakerRecordingStatus: (): Promise<T.NotetakerRecordingStatus> =>
    invokeCommand("get_notetaker_recording_status", {}, (p) => p.getNotetakerRecordingStatus()),
  stopNotetakerRecording: (): Promise<T.NotetakerSession> =>
    invokeCommand("stop_notetaker_recording", {}, (p) => p.stopNotetakerRecording()),
  cancelNotetakerRecording: (): Promise<void> => invokeCommand("cancel_notetaker_recording", {}, () => {}),
  askNotetakerAi: (query: T.RagQuery): Promise<T.RagAnswer> =>
    invokeCommand("ask_notetaker_ai", { query }, (p) => p.askNotetakerAi(query)),

  // MCP
  listMcpServers: (): Promise<T.McpServerStatus[]> => invokeCommand("list_mcp_servers", {}, (p) => p.listMcpServers()),
  addMcpServer: (input: T.AddMcpServerInput): Promise<T.McpServerStatus[]> =>
    invokeCommand("add_mcp_server", { input }, (p) => p.addMcpServer(input)),
  removeMcpServer: (serverId: string): Promise<T.McpServerStatus[]> =>
    invokeCommand("remove_mcp_server", { server_id: serverId }, (p) => p.removeMcpServer(serverId)),
  reconnectMcpServer: (serverId: string): Promise<T.McpServerStatus[]> =>
    invokeCommand("reconnect_mcp_server", { server_id: serverId }, (p) => p.reconnectMcpServer()),
  invokeMcpTool: (serverId: string, toolName: string, args: T.JsonObject): Promise<T.InvokeMcpToolResult> =>
    invokeCommand("invoke_mcp_tool", { server_id: serverId, tool_name: toolName, arguments: args }, (p) =>
      p.invokeMcpTool(),
    ),
  listPendingMcpApprovals: (): Promise<T.PendingToolApproval[]> =>
    invokeCommand("list_pending_mcp_approvals", {}, (p) => p.listPendingMcpApprovals()),
  resolveMcpApproval: (requestId: string, approved: boolean): Promise<T.ResolveMcpApprovalResult> =>
    invokeCommand("resolve_mcp_approval", { request_id: requestId, approved }, (p) =>
      p.resolveMcpApproval(requestId, approved),
    ),
  getLocalMcpConfig: (): Promise<string> => invokeCommand("get_local_mcp_config", {}, (p) => p.getLocalMcpConfig()),

  // Settings
  indexWorkspaceRepo: (workspaceRoot: string): Promise<T.WorkspaceIndexSummary> =>
    invokeCommand("index_workspace_repo", { workspace_root: workspaceRoot }, (p) =>
      p.indexWorkspaceRepo(workspaceRoot),
    ),
  getAnalyticsSnapshot: (): Promise<T.AnalyticsSnapshot> =>
    invokeCommand("get_analytics_snapshot", {}, (p) => p.getAnalyticsSnapshot()),
  updateHotkeyConfig: (config: T.HotkeyConfig): Promise<T.HotkeyConfig> =>
    invokeCommand("update_hotkey_config", { config }, (p) => p.updateHotkeyConfig(config)),
  getHotkeyRuntimeStatus: (): Promise<T.HotkeyRuntimeStatus> =>
    invokeCommand("get_hotkey_runtime_status", {}, (p) => p.getHotkeyRuntimeStatus()),
  getVoiceOverEnabled: (): Promise<boolean> => invokeCommand("get_voiceover_enabled", {}, () => false),
  updateAudioCaptureConfig: (config: T.AudioCaptureConfig): Promise<T.AudioCaptureConfig> =>
    invokeCommand("update_audio_capture_config", { config }, (p) => p.updateAudioCaptureConfig(config)),
  getLaunchAtLogin: (): Promise<boolean> => invokeCommand("get_launch_at_login", {}, (p) => p.getLaunchAtLogin()),
  setLaunchAtLogin: (enabled: boolean): Promise<boolean> =>
    invokeCommand("set_launch_at_login", { enabled }, (p) => p.setLaunchAtLogin(enabled)),
  getStartInTray: (): Promise<boolean> => invokeCommand("get_start_in_tray", {}, (p) => p.getStartInTray()),
  setStartInTray: (enabled: boolean): Promise<boolean> =>
    invokeCommand("set_start_in_tray", { enabled }, (p) => p.setStartInTray(enabled)),
};
