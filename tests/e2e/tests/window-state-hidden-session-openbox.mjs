// A login session that never shows the main window, under a window manager
// that frames windows: the same cases as window-state-hidden-session.
// timeout: 300
// hermetic: --wm openbox
import './window-state-hidden-session.mjs';
