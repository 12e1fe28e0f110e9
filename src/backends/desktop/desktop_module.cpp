#include "backends/desktop/desktop_module.h"

#include "backends/fltk/fltk_ui.h"
#include "backends/x11/x11_desktop.h"

// The only symbol the library exports; everything else in it is hidden.
extern "C" __attribute__((visibility("default"))) void corvane_make_desktop_backends(corvane::DesktopBackends* made) {
    made->ui = std::make_unique<corvane::FltkUserInterface>();
    made->desktop = std::make_unique<corvane::X11Desktop>();
}
