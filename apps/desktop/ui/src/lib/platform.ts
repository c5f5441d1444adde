// Every text that depends on the operating system.

const MAC = {
  isMac: true,
  altKey: "Option",
  metaKey: "Command",
  modifierKeys: "Cmd, Ctrl, Option, or Shift",
  /** Labels by shortcut, in the order offered. */
  shortcutPresets: {
    "Control+Option+Space": "Ctrl + Option + Space (uses VoiceOver keys)",
    "CommandOrControl+Shift+Space": "Cmd + Shift + Space",
    "CommandOrControl+Option+Space": "Cmd + Option + Space",
    "Control+Shift+Space": "Ctrl + Shift + Space (works with VoiceOver)",
    "Option+Shift+Space": "Option + Shift + Space",
    "Option+Space": "Option + Space",
    "Option+Command": "Option + Command",
    Fn: "Fn (Globe)",
    RightOption: "Right Option",
  } as Record<string, string>,
  fallbackShortcutNote: "grant Device Control & Data Access for modifier-only shortcuts",
  launchSwitch: "Start with macOS",
  launchSetting: "Start Quelvo with macOS",
  launchDescription: "Registers a LaunchAgent so Quelvo starts quietly in the menu bar when you log in.",
  tray: "menu bar",
  exampleWorkspace: "/Users/you/projects/my-app",
  computer: "Mac",
  dualTrackCapture: "Records your microphone and all other computer audio (excluding Quelvo).",
  systemAudioCapture:
    "Records all other computer audio playing on your Mac (excluding Quelvo, not limited to a single app).",
  keyStorage: "Keys stay in your Mac’s secure credential store.",
  byok: "Keychain BYOK",
  vault: "Keychain Vault",
  processorPrefix: (appleSilicon: boolean): string => (appleSilicon ? "Apple Silicon · " : "x86_64 · "),
  appId: "Bundle ID",
  inspectedApp: "App Bundle",
  appIdPlaceholder: "com.vendor.financeapp",
  builtInBlockedApps: "+9 built-in password managers",
  hudPreview: "NSPanel HUD Preview",
};

type Platform = typeof MAC;

const WINDOWS: Platform = {
  ...MAC,
  isMac: false,
  altKey: "Alt",
  metaKey: "Super",
  modifierKeys: "Cmd, Ctrl, Alt, or Shift",
  shortcutPresets: {
    "Control+Option+Space": "Ctrl + Alt + Space",
    "CommandOrControl+Shift+Space": "Ctrl + Shift + Space (Primary)",
    "CommandOrControl+Option+Space": "Ctrl + Alt + Space (Primary)",
    "Control+Shift+Space": "Ctrl + Shift + Space",
    "Option+Shift+Space": "Alt + Shift + Space",
    "Option+Space": "Alt + Space",
    "Option+Command": "Alt + Super",
    Fn: "Fn (macOS Globe)",
    RightOption: "Right Alt",
  },
  launchSwitch: "Start with Windows",
  launchSetting: "Start Quelvo with Windows",
  launchDescription: "Registers Quelvo in Windows Startup so it starts quietly in the system tray when you sign in.",
  tray: "system tray",
};

// Keyboards do not report Fn to Linux.
const { Fn: _fn, ...presetsWithoutFn } = WINDOWS.shortcutPresets;

const LINUX: Platform = {
  ...WINDOWS,
  modifierKeys: "Super, Ctrl, Alt, or Shift",
  shortcutPresets: presetsWithoutFn,
  fallbackShortcutNote: "the chosen shortcut is not available on this desktop",
  launchSwitch: "Start at login",
  launchSetting: "Start Quelvo at login",
  launchDescription:
    "Adds Quelvo to your desktop's autostart so it starts quietly in the system tray when you sign in.",
  exampleWorkspace: "/home/you/projects/my-app",
  computer: "computer",
  // A sink's monitor cannot leave out our own output.
  dualTrackCapture: "Records your microphone and all other computer audio.",
  systemAudioCapture: "Records all other computer audio playing on your computer (not limited to a single app).",
  keyStorage: "Keys stay in an encrypted vault on this computer.",
  byok: "BYOK",
  vault: "Vault",
  processorPrefix: (appleSilicon) => (appleSilicon ? "Apple Silicon · " : ""),
  appId: "App ID",
  inspectedApp: "App ID",
  appIdPlaceholder: "App ID, as the inspector shows it",
  builtInBlockedApps: "+ built-in password managers",
  hudPreview: "HUD Preview",
};

export function platform(): Platform {
  if (typeof navigator === "undefined") return MAC;
  const name = navigator.platform || navigator.userAgent;
  if (/mac/i.test(name)) return MAC;
  return /\bwin/i.test(name) ? WINDOWS : LINUX;
}
