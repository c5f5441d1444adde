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

/** The text that a list or an empty field shows, when it is wider than the room inside the control. */
function clippedText(control) {
  const text = control.matches("select") ? control.selectedOptions[0]?.text : !control.value && control.placeholder;
  if (!text) return null;
  const style = getComputedStyle(control);
  const context = (clippedText.canvas ??= document.createElement("canvas")).getContext("2d");
  context.font = `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
  const room = control.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
  return context.measureText(text).width > room + 1 ? text : null;
}

/** How wide the page is inside its scroll bar once it is too long for the window. */
function widthOnceLong() {
  const filler = document.body.appendChild(document.createElement("div"));
  filler.style.height = `${2 * innerHeight}px`;
  const width = document.documentElement.clientWidth;
  filler.remove();
  return width;
}

const named = (selector, name) => shown(selector).find((element) => nameOf(element) === name);

window.page = {
  control: (name) => shown(CONTROLS).find((control) => nameOf(control) === name && isUsable(control)),
  text: (region) => (region ? named("[aria-label]", region) : document.body)?.innerText ?? "",

  find: (name) => page.control(name) !== undefined,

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
    const clipped = shown("select, input[placeholder]").map(clippedText).filter(Boolean);
    // Without a kept gutter, a page that needs no scroll bar is wider than one that does, and the header moves.
    // Measured on the root itself: the web view may give it a floating bar while other boxes get the page's own.
    const gutterless = document.documentElement.scrollHeight <= innerHeight && clientWidth !== widthOnceLong();
    return [
      ...nameless.map((control) => `no name: ${control.outerHTML}`),
      ...(scrollWidth > clientWidth ? [`wider than the window: ${scrollWidth}`] : []),
      ...clipped.map((text) => `clipped: ${text}`),
      ...(gutterless ? ["no room kept for the scroll bar"] : []),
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
