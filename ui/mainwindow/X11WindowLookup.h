#pragma once

// The top-level X11 window of a process, found by the process id that its
// toolkit wrote into the window's "_NET_WM_PID" property: the outermost such
// window in a depth-first walk from the root. 0 when there is none, and when
// no X display can be opened or Xlib cannot be loaded.
//
// Xlib is taken from the process when the platform layer has loaded it, and
// loaded at run time otherwise (the offscreen platform never does), so this
// library does not link it. GUI thread only.
unsigned long get_win_id_from_pid(int pid);
