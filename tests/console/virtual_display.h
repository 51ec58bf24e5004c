#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "console/cga_palette.h"
#include "process.h"

namespace window_test {

// A private X server (Xvfb) on a display number it picks itself, for one
// test, optionally with a window manager. Stopped again when destroyed.
class VirtualDisplay {
public:
    explicit VirtualDisplay(bool withWindowManager = false);
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    const std::string& name() const { return name_; } // ":N"
    // Kills the X server at once, as a crash or a dropped remote session
    // would take it away from its clients.
    void killServer();

    // Runs an X client on this display and returns what it printed.
    test_support::ProcessResult run(std::vector<std::string> arguments) const;

    // The window captioned exactly "Untitled", once it is shown; 0 if none
    // shows within the time.
    unsigned long waitForReportWindow() const;
    struct Size {
        int width;
        int height;
    };
    Size windowSize(unsigned long window) const;
    void focus(unsigned long window) const;
    // Real key presses through the XTEST extension, e.g. "ctrl+Pause".
    void pressKeys(const std::string& keys) const;
    // The window's pixels, row by row.
    std::vector<console::Rgb> screenshot(unsigned long window, Size size) const;

private:
    void startWindowManager();

    int serverPid_ = -1;
    int windowManagerPid_ = -1;
    std::string name_;
};

} // namespace window_test
