// Where the engine runs start-up scripts in every frame, a script meant for the top
// document alone runs inside this guard. It runs before any script of the document,
// and `window` and `window.top` cannot be redefined, so a frame cannot pass for the top.
if (window === window.top) {
// __SCRIPT__
}
