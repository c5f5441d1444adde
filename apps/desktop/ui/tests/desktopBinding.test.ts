import { describe, expect, it } from "vitest";
import { swayBindingLines } from "@/pages/personalization/settings/desktopBinding";

describe("swayBindingLines", () => {
  it.each([
    ["Control+Option+Space", "Ctrl+Mod1+space"],
    ["CommandOrControl+Shift+D", "Ctrl+Shift+d"],
    ["Command+Alt+/", "Mod4+Mod1+slash"],
    ["Control+F9", "Ctrl+F9"],
    ["Super+Enter", "Mod4+Return"],
  ])("binds %s as %s, pressed and released", (shortcut, keys) => {
    expect(swayBindingLines(shortcut, "/opt/quelvo/bin/Quelvo")).toEqual([
      `bindsym --no-repeat ${keys} exec "/opt/quelvo/bin/Quelvo --dictation press"`,
      `bindsym --release ${keys} exec "/opt/quelvo/bin/Quelvo --dictation release"`,
    ]);
  });

  it("quotes a launcher path that the shell would split", () => {
    const [press] = swayBindingLines("Control+Space", "/home/a b/it's/start-quelvo") ?? [];
    expect(press).toBe(`bindsym --no-repeat Ctrl+space exec "'/home/a b/it'\\''s/start-quelvo' --dictation press"`);
  });

  it.each(["Option+Command", "Fn", "Control+Hyper+Space"])("gives no lines for %s", (shortcut) => {
    expect(swayBindingLines(shortcut, "/usr/bin/Quelvo")).toBeNull();
  });
});
