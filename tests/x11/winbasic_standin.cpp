// A stand-in for the WinBasic interpreter in the desktop tests: a window titled TITLE
// that appends every key press it receives to LOG, as the character it types or as
// <Ctrl+C>, <Return>, <F1> and the like. On Ctrl+V it asks for the CLIPBOARD, writes the
// text it gets to LOG.pasted and logs <Pasted> (or <Paste failed>). LOG is created once
// the window is mapped.
//   winbasic_standin TITLE LOG
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cctype>
#include <fstream>
#include <string>

namespace {

void logToken(const std::string& log, const std::string& token) {
    std::ofstream(log, std::ios::binary | std::ios::app) << token;
}

// Modifier keys alone are not logged; they show in the key they modify.
std::string tokenOf(XKeyEvent& key) {
    char text[16];
    KeySym symbol = NoSymbol;
    int length = XLookupString(&key, text, sizeof text, &symbol, nullptr);
    if (IsModifierKey(symbol)) return {};
    if ((key.state & ControlMask) != 0 && symbol >= XK_a && symbol <= XK_z)
        return std::string("<Ctrl+") + static_cast<char>(std::toupper(static_cast<int>(symbol))) + ">";
    if (length == 1 && std::isprint(static_cast<unsigned char>(text[0]))) return std::string(1, text[0]);
    const char* name = XKeysymToString(symbol);
    return std::string("<") + (name != nullptr ? name : "?") + ">";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const std::string title = argv[1], log = argv[2];
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return 1;
    Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 100, 100, 400, 300, 1,
                                        BlackPixel(display, 0), WhitePixel(display, 0));
    XStoreName(display, window, title.c_str());
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
    XSelectInput(display, window, KeyPressMask | StructureNotifyMask);
    XMapWindow(display, window);
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom pasted = XInternAtom(display, "STANDIN_PASTE", False);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify) {
            std::ofstream(log, std::ios::binary | std::ios::app);
        } else if (event.type == KeyPress) {
            std::string token = tokenOf(event.xkey);
            logToken(log, token);
            if (token == "<Ctrl+V>") XConvertSelection(display, clipboard, utf8, pasted, window, event.xkey.time);
        } else if (event.type == SelectionNotify) {
            Atom type = None;
            int format = 0;
            unsigned long count = 0, remaining = 0;
            unsigned char* data = nullptr;
            bool received = event.xselection.property != None &&
                            XGetWindowProperty(display, window, pasted, 0, 0x1FFFFFFF, True, AnyPropertyType, &type,
                                               &format, &count, &remaining, &data) == Success &&
                            type == utf8 && format == 8;
            if (received)
                std::ofstream(log + ".pasted", std::ios::binary) << std::string(reinterpret_cast<char*>(data), count);
            if (data != nullptr) XFree(data);
            logToken(log, received ? "<Pasted>" : "<Paste failed>");
        }
    }
}
