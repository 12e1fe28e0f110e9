// A stand-in clipboard manager for the desktop tests: it owns CLIPBOARD_MANAGER and, on
// a SAVE_TARGETS request, copies the CLIPBOARD as UTF8_STRING, takes the CLIPBOARD over
// and serves the copy from then on. LOG is created once it owns CLIPBOARD_MANAGER and
// gets "saved" appended for every completed save.
//   clipboard_manager_standin LOG
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <fstream>
#include <string>

// A save takes two turns of the loop: the request is stored and the CLIPBOARD asked for, and the
// SelectionNotify that follows brings the text and lets the client be answered. The exit status is
// 2 for a wrong argument count and 1 without a display or the manager selection; past that, the
// loop runs until the process is killed.
int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string log = argv[1];
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return 1;
    Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom manager = XInternAtom(display, "CLIPBOARD_MANAGER", False);
    const Atom saveTargets = XInternAtom(display, "SAVE_TARGETS", False);
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom copy = XInternAtom(display, "MANAGER_COPY", False);
    XSetSelectionOwner(display, manager, window, CurrentTime);
    // XSetSelectionOwner reports no result, so the owner is read back. The round trip also means
    // that the server has recorded the ownership before LOG appears.
    if (XGetSelectionOwner(display, manager) != window) return 1;
    std::ofstream(log, std::ios::binary | std::ios::app);

    std::string saved;
    XSelectionRequestEvent pendingSave{};
    bool saving = false;
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == SelectionRequest) {
            const XSelectionRequestEvent& request = event.xselectionrequest;
            if (request.selection == manager && request.target == saveTargets) {
                // The event lives for one turn of the loop, so the request is copied for the
                // answer sent later.
                pendingSave = request;
                saving = true;
                XConvertSelection(display, clipboard, utf8, copy, window, CurrentTime);
                continue;
            }
            // A property of None is a refusal, and it stands for every request except CLIPBOARD as
            // UTF8_STRING; TARGETS is refused as well.
            XSelectionEvent reply{SelectionNotify, 0, True, display, request.requestor, request.selection,
                                  request.target, None, request.time};
            if (request.selection == clipboard && request.target == utf8) {
                XChangeProperty(display, request.requestor, request.property, utf8, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(saved.data()), static_cast<int>(saved.size()));
                reply.property = request.property;
            }
            XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
        } else if (event.type == SelectionNotify && saving) {
            Atom type = None;
            int format = 0;
            unsigned long count = 0, remaining = 0;
            unsigned char* data = nullptr;
            // The length counts 32-bit units, so 0x1FFFFFFF asks for up to 2147483644 bytes in one
            // read; True deletes the property once it has been read to its end.
            bool copied = event.xselection.property != None &&
                          XGetWindowProperty(display, window, copy, 0, 0x1FFFFFFF, True, utf8, &type, &format, &count,
                                             &remaining, &data) == Success &&
                          type == utf8;
            if (copied) {
                saved.assign(reinterpret_cast<char*>(data), count);
                XSetSelectionOwner(display, clipboard, window, CurrentTime);
                // Written and closed before the reply goes out, so a client that has been told of
                // the success finds the entry in place.
                std::ofstream(log, std::ios::binary | std::ios::app) << "saved";
            }
            if (data != nullptr) XFree(data);
            XSelectionEvent reply{SelectionNotify, 0, True, display, pendingSave.requestor, manager, saveTargets,
                                  copied ? pendingSave.property : None, pendingSave.time};
            XSendEvent(display, pendingSave.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
            XFlush(display);
            saving = false;
        }
    }
}
