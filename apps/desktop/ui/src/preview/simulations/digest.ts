const hex = (lane: number) => (lane >>> 0).toString(16).padStart(8, "0");

/** 64 hex digits that look like SHA-256 and are not: the preview needs a digest that is synchronous. */
export function previewDigest(text: string): string {
  let [a, b, c, d] = [0x6a09e667, 0x3c6ef372, 0x510e527f, 0x1f83d9ab];
  for (let position = 0; position < text.length; position++) {
    const unit = text.charCodeAt(position);
    a = Math.imul(a ^ unit, 0x01000193);
    b = Math.imul(b ^ unit ^ position, 0x2c1b3c6d);
    c = Math.imul(c ^ (unit * 31), 0x297a2d39);
    d = Math.imul(d ^ unit ^ (position << 8), 0x45d9f3b1);
  }
  return [a, b, c, d, a ^ c, b ^ d, a ^ b, c ^ d].map(hex).join("");
}

/** The same seed always gives the same id, shaped like a version 4 UUID. */
export function previewId(seed: string): string {
  const h = previewDigest(seed);
  return `${h.slice(0, 8)}-${h.slice(8, 12)}-4${h.slice(13, 16)}-a${h.slice(17, 20)}-${h.slice(20, 32)}`;
}
