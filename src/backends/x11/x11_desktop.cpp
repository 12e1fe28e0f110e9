#include "backends/x11/x11_desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

namespace corvane {

struct X11Connection {
    explicit X11Connection(Display* d) : display(d), root(DefaultRootWindow(d)) {}
    ~X11Connection() { XCloseDisplay(display); }
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    Display* display;
    Window root;
    bool hasXTest = false;
    Window owner = None;        // an unmapped window that owns CLIPBOARD for the run
    Time ownedSince = CurrentTime;
    bool ownsClipboard = false;
    std::string clipboardText;  // UTF-8
    bool managerAnswered = false;
    bool managerSaved = false;
};

namespace {

using Clock = std::chrono::steady_clock;

// Codes from the layout lookup: this offset plus the X keycode.
constexpr int layoutKeyBase = 0x100;

Atom atom(const X11Connection& c, const char* name) { return XInternAtom(c.display, name, False); }

int ignoreError(Display*, XErrorEvent*) { return 0; }

// Xlib's default error handler ends the process; a window that vanishes or refuses the
// focus between two requests is an ordinary event here.
template <class Calls>
void ignoringErrors(Display* display, Calls calls) {
    XSync(display, False);
    XErrorHandler previous = XSetErrorHandler(ignoreError);
    calls();
    XSync(display, False);
    XSetErrorHandler(previous);
}

// Reads a whole property and hands its type, format, item count and data to take; false
// when it is missing.
template <typename Take>
bool readProperty(Display* display, Window window, Atom property, Atom requested, Take take) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 0x1FFFFFFF, False, requested, &type, &format, &count,
                           &remaining, &data) != Success)
        return false;
    take(type, format, count, data);
    if (data != nullptr) XFree(data);
    return true;
}

// The 32-bit items of a property of the given type; none when it is missing.
std::optional<std::vector<unsigned long>> longsProperty(Display* display, Window window, Atom property, Atom type) {
    std::optional<std::vector<unsigned long>> items;
    readProperty(display, window, property, type, [&](Atom actual, int format, unsigned long count, unsigned char* data) {
        if (actual != type || format != 32) return;
        auto* longs = reinterpret_cast<unsigned long*>(data);
        items.emplace(longs, longs + count);
    });
    return items;
}

// The bytes of an 8-bit property and its type; none when it is missing.
std::optional<std::string> bytesProperty(Display* display, Window window, Atom property, Atom& type) {
    std::optional<std::string> bytes;
    readProperty(display, window, property, AnyPropertyType,
                 [&](Atom actual, int format, unsigned long count, unsigned char* data) {
                     type = actual;
                     if (actual != None && format == 8) bytes.emplace(reinterpret_cast<char*>(data), count);
                 });
    return bytes;
}

std::string utf8FromLatin1(const std::string& text) {
    std::string utf8;
    for (unsigned char c : text) {
        if (c < 0x80) {
            utf8.push_back(static_cast<char>(c));
        } else {
            utf8.push_back(static_cast<char>(0xC0 | (c >> 6)));
            utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return utf8;
}

// STRING is Latin-1: a character beyond it becomes "?".
std::string latin1FromUtf8(const std::string& text) {
    std::string latin1;
    for (std::size_t i = 0; i < text.size();) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (length == 2 && i + 1 < text.size() && lead < 0xC4)
            latin1.push_back(static_cast<char>(((lead & 0x1F) << 6) | (text[i + 1] & 0x3F)));
        else
            latin1.push_back(length == 1 ? static_cast<char>(lead) : '?');
        i += std::min(length, text.size() - i);
    }
    return latin1;
}

// _NET_WM_NAME (UTF-8), else WM_NAME, whose STRING form is Latin-1.
std::string windowTitle(const X11Connection& c, Window window) {
    Atom type = None;
    if (std::optional<std::string> name = bytesProperty(c.display, window, atom(c, "_NET_WM_NAME"), type);
        name && type == atom(c, "UTF8_STRING"))
        return *name;
    std::optional<std::string> name = bytesProperty(c.display, window, XA_WM_NAME, type);
    if (!name) return {};
    return type == XA_STRING ? utf8FromLatin1(*name) : *name;
}

// The window manager's client list when it keeps one, else the root's children from
// bottom to top.
std::vector<Window> topLevelOrder(const X11Connection& c) {
    if (auto clients = longsProperty(c.display, c.root, atom(c, "_NET_CLIENT_LIST"), XA_WINDOW))
        return {clients->begin(), clients->end()};
    Window root = None, parent = None, *children = nullptr;
    unsigned int count = 0;
    std::vector<Window> windows;
    if (XQueryTree(c.display, c.root, &root, &parent, &children, &count) != 0) windows.assign(children, children + count);
    if (children != nullptr) XFree(children);
    return windows;
}

bool supportsActiveWindow(const X11Connection& c) {
    auto supported = longsProperty(c.display, c.root, atom(c, "_NET_SUPPORTED"), XA_ATOM);
    return supported && std::ranges::count(*supported, atom(c, "_NET_ACTIVE_WINDOW")) > 0;
}

KeySym keysymOfVirtualKey(int key) {
    if (key >= 'A' && key <= 'Z') return XK_a + (key - 'A');  // without Shift: the small letter
    if (key >= '0' && key <= '9') return XK_0 + (key - '0');
    switch (key) {
        case 0x20: return XK_space;
        case 0x0D: return XK_Return;
        case 0x10: return XK_Shift_L;
        case 0x11:
        case 0xA2: return XK_Control_L;
        case 0x12: return XK_Alt_L;
        case 0x70: return XK_F1;
        case 0x71: return XK_F2;
        default: return NoSymbol;
    }
}

// Printable Latin-1 keysyms are the code points; every other character has the
// Unicode keysym.
KeySym keysymOfCharacter(char32_t character) {
    if ((character >= 0x20 && character <= 0x7E) || (character >= 0xA0 && character <= 0xFF)) return character;
    return 0x01000000 | character;
}

// The server's time now, from the PropertyNotify of an empty append; a selection owned
// with CurrentTime cannot be told apart from a later owner.
Time serverTime(X11Connection& c) {
    XChangeProperty(c.display, c.owner, atom(c, "CORVANE_TIME"), XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent event;
    XWindowEvent(c.display, c.owner, PropertyChangeMask, &event);
    return event.xproperty.time;
}

void ownClipboard(X11Connection& c, const std::string& text) {
    if (c.owner == None) {
        c.owner = XCreateSimpleWindow(c.display, c.root, 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(c.display, c.owner, PropertyChangeMask);
    }
    c.clipboardText = text;
    c.ownedSince = serverTime(c);
    Atom clipboard = atom(c, "CLIPBOARD");
    XSetSelectionOwner(c.display, clipboard, c.owner, c.ownedSince);
    c.ownsClipboard = XGetSelectionOwner(c.display, clipboard) == c.owner;
}

// Puts the clipboard text in the requestor's property in the form target names; false
// for a target this owner does not serve or a text too long for one request.
bool convertClipboard(X11Connection& c, Window requestor, Atom target, Atom property) {
    Display* d = c.display;
    if (target == atom(c, "TARGETS")) {
        Atom targets[] = {atom(c, "TARGETS"), atom(c, "MULTIPLE"), atom(c, "UTF8_STRING"), XA_STRING};
        XChangeProperty(d, requestor, property, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(targets),
                        4);
        return true;
    }
    std::string bytes;
    if (target == atom(c, "UTF8_STRING"))
        bytes = c.clipboardText;
    else if (target == XA_STRING)
        bytes = latin1FromUtf8(c.clipboardText);
    else
        return false;
    long maxRequest = XExtendedMaxRequestSize(d) > 0 ? XExtendedMaxRequestSize(d) : XMaxRequestSize(d);
    if (static_cast<long>(bytes.size()) > maxRequest * 4 - 64) return false;
    XChangeProperty(d, requestor, property, target, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    return true;
}

// MULTIPLE names (target, property) pairs in the requestor's property; a pair that
// cannot be converted gets None as its property.
bool convertMultiple(X11Connection& c, Window requestor, Atom property) {
    Atom pairType = atom(c, "ATOM_PAIR");
    auto pairs = longsProperty(c.display, requestor, property, pairType);
    if (!pairs) return false;
    for (std::size_t i = 0; i + 1 < pairs->size(); i += 2)
        if (!convertClipboard(c, requestor, (*pairs)[i], (*pairs)[i + 1])) (*pairs)[i + 1] = None;
    XChangeProperty(c.display, requestor, property, pairType, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(pairs->data()), static_cast<int>(pairs->size()));
    return true;
}

void answerSelectionRequest(X11Connection& c, const XSelectionRequestEvent& request) {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = request.display;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.property = None;
    reply.time = request.time;
    // A client of the obsolete kind names no property: the target is its name.
    Atom property = request.property == None ? request.target : request.property;
    bool current = request.time == CurrentTime || request.time >= c.ownedSince;
    ignoringErrors(c.display, [&] {
        if (c.ownsClipboard && current && request.selection == atom(c, "CLIPBOARD")) {
            bool converted = request.target == atom(c, "MULTIPLE")
                                 ? convertMultiple(c, request.requestor, property)
                                 : convertClipboard(c, request.requestor, request.target, property);
            if (converted) reply.property = property;
        }
        XSendEvent(c.display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    });
}

void serveEvent(X11Connection& c, const XEvent& event) {
    switch (event.type) {
        case SelectionRequest:
            answerSelectionRequest(c, event.xselectionrequest);
            break;
        case SelectionClear:
            if (event.xselectionclear.selection == atom(c, "CLIPBOARD")) c.ownsClipboard = false;
            break;
        case SelectionNotify:
            if (event.xselection.selection == atom(c, "CLIPBOARD_MANAGER")) {
                c.managerAnswered = true;
                c.managerSaved = event.xselection.property != None;
            }
            break;
        default:
            break;
    }
}

// Serves the connection's events until done() holds or the deadline passes.
template <class Done>
void serveUntil(X11Connection& c, Clock::time_point deadline, Done done) {
    XFlush(c.display);
    while (!done()) {
        while (XPending(c.display) > 0 && !done()) {
            XEvent event;
            XNextEvent(c.display, &event);
            serveEvent(c, event);
        }
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (done() || left <= 0) return;
        pollfd connection{ConnectionNumber(c.display), POLLIN, 0};
        poll(&connection, 1, static_cast<int>(left));
    }
}

// The clipboard manager copies the targets it is offered and then owns CLIPBOARD itself.
bool handToClipboardManager(X11Connection& c) {
    Atom manager = atom(c, "CLIPBOARD_MANAGER");
    if (XGetSelectionOwner(c.display, manager) == None) return false;
    Atom offered[] = {atom(c, "UTF8_STRING"), XA_STRING};
    Atom property = atom(c, "CORVANE_SAVE_TARGETS");
    XChangeProperty(c.display, c.owner, property, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(offered),
                    2);
    XConvertSelection(c.display, manager, atom(c, "SAVE_TARGETS"), property, c.owner, c.ownedSince);
    serveUntil(c, Clock::now() + std::chrono::seconds(3), [&] { return c.managerAnswered; });
    return c.managerSaved;
}

// The detached child: a connection of its own that owns CLIPBOARD with the text until
// another client takes the selection, or the server goes away.
[[noreturn]] void keepClipboard(const std::string& displayName, const std::string& text) {
    close_range(3, ~0U, 0);  // the run's connections and files are not the keeper's
    int null = open("/dev/null", O_RDWR);
    for (int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) dup2(null, stream);
    Display* display = XOpenDisplay(displayName.c_str());
    if (display == nullptr) _exit(0);
    X11Connection keeper(display);
    ownClipboard(keeper, text);
    while (keeper.ownsClipboard) {
        XEvent event;
        XNextEvent(display, &event);
        serveEvent(keeper, event);
    }
    _exit(0);
}

// The run goes on serving the selection until the keeper has taken it over, so that
// no paste goes unanswered in between.
void startClipboardKeeper(X11Connection& c) {
    std::string displayName = DisplayString(c.display);
    XFlush(c.display);
    pid_t child = fork();
    if (child < 0) return;
    if (child == 0) {
        setsid();
        if (fork() != 0) _exit(0);
        keepClipboard(displayName, c.clipboardText);
    }
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    serveUntil(c, Clock::now() + std::chrono::seconds(3), [&] { return !c.ownsClipboard; });
}

}  // namespace

X11Desktop::X11Desktop() = default;

X11Desktop::~X11Desktop() {
    if (!connection_ || !connection_->ownsClipboard) return;
    if (!handToClipboardManager(*connection_) && connection_->ownsClipboard) startClipboardKeeper(*connection_);
}

X11Connection* X11Desktop::connection() {
    if (!connection_ && !connectionFailed_) {
        if (Display* display = XOpenDisplay(nullptr)) {
            connection_ = std::make_unique<X11Connection>(display);
            int event = 0, error = 0, major = 0, minor = 0;
            connection_->hasXTest = XTestQueryExtension(display, &event, &error, &major, &minor) != 0;
        } else {
            connectionFailed_ = true;
        }
    }
    return connection_.get();
}

std::vector<DesktopWindow> X11Desktop::topLevelWindows() {
    X11Connection* c = connection();
    if (c == nullptr) return {};
    std::vector<DesktopWindow> windows;
    ignoringErrors(c->display, [&] {
        for (Window window : topLevelOrder(*c)) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(c->display, window, &attributes) == 0) continue;
            windows.push_back({window, windowTitle(*c, window), attributes.map_state == IsViewable});
        }
    });
    return windows;
}

void X11Desktop::bringToForeground(std::uint64_t id) {
    X11Connection* c = connection();
    if (c == nullptr) return;
    Window window = id;
    if (supportsActiveWindow(*c)) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = atom(*c, "_NET_ACTIVE_WINDOW");
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2;  // on the user's behalf, so that focus stealing rules let it pass
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(c->display, c->root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    }
    ignoringErrors(c->display, [&] {
        XRaiseWindow(c->display, window);
        XSetInputFocus(c->display, window, RevertToParent, CurrentTime);
    });
}

void X11Desktop::keyEvent(int keyCode, bool down) {
    X11Connection* c = connection();
    if (c == nullptr || !c->hasXTest) return;
    KeyCode code = keyCode >= layoutKeyBase ? static_cast<KeyCode>(keyCode - layoutKeyBase)
                                            : XKeysymToKeycode(c->display, keysymOfVirtualKey(keyCode));
    if (code == 0) return;
    XTestFakeKeyEvent(c->display, code, down ? True : False, CurrentTime);
    XFlush(c->display);
}

// The first key that gives the character without a modifier, else the first that gives
// it with Shift (level 1 of the core keyboard mapping).
std::optional<KeyStroke> X11Desktop::keyForCharacter(char32_t character) {
    X11Connection* c = connection();
    if (c == nullptr) return std::nullopt;
    KeySym wanted = keysymOfCharacter(character);
    int first = 0, last = 0, perKey = 0;
    XDisplayKeycodes(c->display, &first, &last);
    KeySym* mapping = XGetKeyboardMapping(c->display, static_cast<KeyCode>(first), last - first + 1, &perKey);
    if (mapping == nullptr) return std::nullopt;
    std::optional<KeyStroke> stroke;
    for (int level = 0; level < std::min(perKey, 2) && !stroke; ++level)
        for (int key = first; key <= last && !stroke; ++key)
            if (mapping[(key - first) * perKey + level] == wanted) stroke = KeyStroke{layoutKeyBase + key, level};
    XFree(mapping);
    return stroke;
}

void X11Desktop::setClipboardText(const std::string& text) {
    if (X11Connection* c = connection()) ownClipboard(*c, text);
}

void X11Desktop::pause(int milliseconds) {
    auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    if (!connection_) {
        std::this_thread::sleep_until(deadline);
        return;
    }
    serveUntil(*connection_, deadline, [] { return false; });
}

}  // namespace corvane
