// The desktop library: the window and desktop backends of the X display (FLTK, Xlib and
// XTest) in a shared library of their own, which corvane opens only when a run first
// needs a window or the desktop. Its one C entry point makes the two backends.
#pragma once

#include <memory>

#include "platform/platform.h"

namespace corvane {

struct DesktopBackends {
    std::unique_ptr<UserInterface> ui;
    // Declared last so that it goes first: at its end it hands the clipboard on.
    std::unique_ptr<Desktop> desktop;
};

// The name under which the library exports corvane_make_desktop_backends.
inline constexpr const char* desktopEntryName = "corvane_make_desktop_backends";

}  // namespace corvane

extern "C" void corvane_make_desktop_backends(corvane::DesktopBackends* made);

namespace corvane {
using MakeDesktopBackends = decltype(&corvane_make_desktop_backends);
}
