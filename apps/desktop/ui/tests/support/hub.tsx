import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { expect } from "vitest";
import { AppRoot } from "@/shell/AppRoot";

/** Lets every answer that is ready arrive, and the page react to it. */
export const settle = () => act(async () => {});

export async function click(name: string | RegExp, role = "button", scope = document.body) {
  fireEvent.click(within(scope).getAllByRole(role, { name })[0]!);
  await settle();
}

export const field = (label: string) => screen.getAllByLabelText<HTMLInputElement>(label)[0]!;

export async function fill(label: string, value: string) {
  fireEvent.change(field(label), { target: { value } });
  await settle();
}

/** Mounts the whole Hub and follows buttons by the start of their names: a page, then a tab. */
export async function openHub(...path: string[]) {
  render(<AppRoot />);
  await settle();
  for (const name of path) await click(new RegExp(`^${name}`));
}

export const pageText = () => document.body.textContent;

export const isOn = (name: string | RegExp) =>
  screen.getAllByRole("switch", { name })[0]!.getAttribute("aria-checked") === "true";

export function expectAlerts(...texts: unknown[]) {
  expect(screen.queryAllByRole("alert").map((alert) => alert.textContent)).toEqual(texts);
}
