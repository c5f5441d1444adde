// Looks at the page as its user does: only at what is shown, and at controls by their accessible names.
const CONTROLS = "a[href], button, input, select, textarea, summary, [tabindex='0']";

const shown = (selector, within = document) =>
  [...within.querySelectorAll(selector)].filter((element) => element.checkVisibility());

function nameOf(element) {
  const caption = element.labels?.[0]?.cloneNode(true);
  caption?.querySelectorAll(CONTROLS).forEach((control) => control.remove());
  const content = element.matches("a, button, summary") ? element.innerText : "";
  return (element.ariaLabel ?? caption?.textContent ?? content).replace(/\s+/g, " ").trim();
}

const isUsable = (control) => !control.disabled && control.ariaDisabled !== "true";
const named = (selector, name) => shown(selector).find((element) => nameOf(element) === name);

window.page = {
  control: (name) => shown(CONTROLS).find((control) => nameOf(control) === name && isUsable(control)),
  text: (region) => (region ? named("[aria-label]", region) : document.body)?.innerText ?? "",

  focus(name) {
    const control = page.control(name);
    control?.focus();
    return control === document.activeElement;
  },

  selectText(name) {
    page.control(name)?.select();
    return page.focus(name);
  },

  /** An open list is the toolkit's, and out of the driver's reach. */
  choose(name, text) {
    const list = page.control(name);
    const option = [...(list?.options ?? [])].find((option) => option.text.includes(text));
    if (!option) return false;
    option.selected = true;
    return list.dispatchEvent(new Event("change", { bubbles: true }));
  },

  faults() {
    const { scrollWidth, clientWidth } = document.documentElement;
    const nameless = shown(CONTROLS).filter((control) => !nameOf(control));
    return [
      ...nameless.map((control) => `no name: ${control.outerHTML}`),
      ...(scrollWidth > clientWidth ? [`wider than the window: ${scrollWidth}`] : []),
    ];
  },

  /** Starts a walk with the Tab key, and answers how many presses it should take. */
  startWalk() {
    const controls = shown(CONTROLS, shown("[role=dialog]")[0]).filter((control) => !control.disabled);
    const missing = new Set(controls);
    addEventListener("focusin", (event) => missing.delete(event.target));
    page.unreached = () => [...missing].map(nameOf);
    controls[0].focus();
    missing.delete(controls[0]);
    return controls.length - 1;
  },
};
