// The desktop's display mode under X, whatever ends the process.
//
// SDL gives the desktop its mode back when the window closes, and the
// window closes only when the process ends through its exit path (Space,
// the termination signals it handles). A crash, SIGKILL (the out-of-memory
// killer, kill -9) or a second termination signal end it without that, and
// unlike Windows, X does not undo a client's mode change when the client
// goes.
//
// So a guardian process is forked at start-up, while the process still has
// a single thread. It holds one end of a socket pair and nothing else, and
// sleeps until the socket tells it something: costs nothing per frame.
//  - Once the window has changed the mode, the program reports the CRTC,
//    the desktop's mode on it and the mode it set.
//  - When the program has put the desktop's mode back itself, it reports
//    that too.
// When the socket closes, which happens however the program ends, the
// guardian acts only if the last report was a mode set: it opens a display
// connection of its own, sets the desktop's mode on that CRTC if the CRTC
// still shows the mode the program set (a mode someone else set meanwhile
// is left alone, and no other CRTC is touched), closes the connection and
// exits. Without a mode change (Xvfb, a desktop already at the mode asked
// for, a change the display refused) it never connects at all.
//
// The guardian ignores the signals a terminal or a session sends to the
// whole group (the program handles those itself), cannot outlive the
// program by more than the restore (at most a few seconds on a server that
// does not answer), and is reaped by whoever inherits it then.
#pragma once

#include <X11/Xlib.h>

namespace platform {

// Forks the guardian, once per process, if the process has a single thread
// (a fork copies only the calling thread, and one taken while another holds
// a lock would inherit the lock held). Call it before anything starts a
// thread: before SDL or a GL driver is initialised.
void StartModeGuardian();

// Remembers the mode of every CRTC of `display`'s default screen. Call it
// before the window can change one.
void RememberDesktopModes(Display* display);

// Compares the CRTCs with what was remembered, and reports the first whose
// mode the window has changed. No request can fail here: any error goes to
// the handler in force.
void ReportModeSet(Display* display);

// After the window has closed: reports that the desktop's mode is back, if
// the CRTC no longer shows the mode set. Errors are ignored.
void ReportModeRestored(Display* display);

}  // namespace platform
