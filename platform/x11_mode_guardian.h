// The desktop's display mode under X, whatever ends the process.
//
// SDL gives the desktop its mode back when the window closes, and the
// window closes only when the process ends through its exit path (Space,
// the termination signals it handles). A crash, SIGKILL (the out-of-memory
// killer, kill -9, a job's or a group's kill, timeout -s KILL) or a second
// termination signal end it without that, and unlike Windows, X does not
// undo a client's mode change when the client goes.
//
// So a guardian process, grav-mode-guard, is forked at start-up, while the
// process still has a single thread. It leaves the program's process group
// and session at once, so that a signal to the program's job or group
// reaches the program only, holds one end of a socket pair and nothing
// else, and sleeps until the socket tells it something: costs nothing per
// frame. Each report carries all the guardian needs:
//  - Before the window can change a mode: every CRTC's mode as the desktop
//    has it, and the size and rate the window asks for. SDL picks the RandR
//    mode and the output itself, so that is all that is known then.
//  - Once the window has changed the mode: the CRTC and the exact mode set.
//  - Once the program has put the desktop's mode back itself: nothing left
//    to restore.
// When the socket closes, which happens however the program ends, the
// guardian acts only if something is left to restore: it opens a display
// connection of its own and sets the desktop's mode back on a CRTC that
// shows the mode set (once confirmed) or, before that, a mode of the size
// and rate asked for that is not the desktop's own: a mode the window may
// have set. A mode someone else set meanwhile is left alone, and no other
// CRTC is touched. Without a mode change under way (Xvfb, a desktop already
// at the mode asked for, no such mode) it never connects at all.
//
// The guardian cannot outlive the program by more than the restore (at
// most a few seconds on a server that does not answer). One that ends
// first (killed by name) is reaped by the program, which then restores its
// mode only through its own exit path.
#pragma once

#include <X11/Xlib.h>

namespace platform {

// Forks the guardian, once per process, if the process has a single thread
// (a fork copies only the calling thread, and one taken while another holds
// a lock would inherit the lock held). Call it before anything starts a
// thread: before SDL or a GL driver is initialised.
void StartModeGuardian();

// Remembers the mode of every CRTC of `display`'s default screen and, when
// the window may change one to `width` x `height` at `hertz` (0: no rate
// asked for, the desktop's own), reports them with that size and rate.
// Call it before the window can change a mode.
void ReportModeWanted(Display* display, int width, int height, int hertz);

// Compares the CRTCs with what was remembered, and reports the first whose
// mode the window has changed. No request can fail here: any error goes to
// the handler in force.
void ReportModeSet(Display* display);

// After the window has closed: reports that nothing is left to restore, if
// no CRTC shows a mode the window set or may have set. Errors are ignored.
void ReportModeRestored(Display* display);

}  // namespace platform
