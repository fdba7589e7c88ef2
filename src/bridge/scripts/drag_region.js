// Drag regions: a left press on markup that opts in with the drag-region attribute
// drags the window (one press) or toggles its maximized state (a double press).
//   bare or "true": a press directly on that element;
//   "deep": a press anywhere inside it;
//   "false": no drag there, whatever its ancestors say.
// A clickable element on the way up keeps its press for itself.
const attribute = "@NAMING_drag_region_attribute@";
const clickableTags = ["A", "BUTTON", "INPUT", "SELECT", "TEXTAREA", "LABEL", "SUMMARY"];
const clickableRoles = ["button", "link", "menuitem", "tab", "checkbox", "radio", "switch", "option"];

function isClickable(element) {
  if (clickableTags.includes(element.tagName)) return true;
  const editable = element.getAttribute("contenteditable");
  if (editable !== null && editable !== "false") return true;
  const tabIndex = element.getAttribute("tabindex");
  if (tabIndex !== null && tabIndex !== "-1") return true;
  return clickableRoles.includes(element.getAttribute("role"));
}

function isDragPress(event) {
  for (const node of event.composedPath()) {
    if (!node || node.nodeType !== Node.ELEMENT_NODE) continue;
    const value = node.getAttribute(attribute);
    if (value === "false") return false;
    if (value === "deep") return true;
    if ((value === "" || value === "true") && node === event.target) return true;
    if (value === null && isClickable(node)) return false;
  }
  return false;
}

document.addEventListener("mousedown", (event) => {
  if (event.button !== 0 || (event.detail !== 1 && event.detail !== 2)) return;
  if (!isDragPress(event)) return;
  event.preventDefault();
  event.stopImmediatePropagation();
  const command = event.detail === 1 ? "plugin:window|start_dragging" : "plugin:window|internal_toggle_maximize";
  // The page cannot act on the answer; a refusal of the drag is expected.
  window["@NAMING_bridge_global@"].invoke(command).catch(() => {});
});
