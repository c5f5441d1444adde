import { useLayoutEffect, useState } from "react";

const THEME_STORAGE_KEY = "tarnwick.theme";

export function storedThemeIsDark(): boolean {
  return (localStorage.getItem(THEME_STORAGE_KEY) ?? "dark") === "dark";
}

export function applyTheme(dark: boolean) {
  document.documentElement.classList.toggle("dark", dark);
}

export function useTheme() {
  const [dark, setDark] = useState(storedThemeIsDark);
  useLayoutEffect(() => {
    applyTheme(dark);
    localStorage.setItem(THEME_STORAGE_KEY, dark ? "dark" : "light");
  }, [dark]);
  return { dark, toggle: () => setDark(!dark) };
}
