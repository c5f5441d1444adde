export { Alert, Loading, StickyAlert } from "./Alert";
export { Badge, type Tone } from "./Badge";
export { Button, IconButton, onFirstClick, Spinner } from "./Button";
export { Card, EmptyState, SectionHeader, StatCard, TitledCard } from "./Card";
export { Checkbox, Field, Form, Select } from "./Field";
export { Markdown } from "./Markdown";
export { Segmented } from "./Segmented";
export { CodeBox, Disclosure, Facts } from "./Text";
export { Switch, ToggleRow } from "./Toggle";
