#pragma once

#include <string>

namespace platform {

// Shows a modal error box with an OK button and waits until it is confirmed,
// when a display is there to show it on. Returns false when no box could be
// shown (no display, no toolkit), so the caller knows the text went nowhere
// but where it wrote it itself.
bool showErrorBox(const std::string& caption, const std::string& text);

// True in a process the toolkit forked to draw a box, from its start: its
// stop signals are the showing process's to act on. Safe to call from a
// signal handler.
bool inErrorBoxChild();

// Takes down a box that showErrorBox is waiting on. The toolkit draws the box
// in a child process, which would otherwise outlive a process ended under it.
// Safe to call from a signal handler.
void closeErrorBoxFromSignalHandler();

} // namespace platform
