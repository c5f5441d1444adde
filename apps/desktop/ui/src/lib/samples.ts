/** A sign-in page on a host that the context guard treats as sensitive. */
export const SIGN_IN_URL = "https://accounts.google.com/signin";
