#include "backends/loaded/loaded_backends.h"

#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "core/fatal.h"

namespace corvane {
namespace {

// XOpenDisplay(nullptr) finds no display when DISPLAY is unset or empty.
bool displayNamed() {
    const char* name = std::getenv("DISPLAY");
    return name != nullptr && *name != '\0';
}

// Beside the running corvane (the build folder), else where the install puts it
// relative to corvane's bin/; the first of them when neither exists, so that the report
// names the file beside corvane.
std::string libraryPath(const std::filesystem::path& folder) {
    std::filesystem::path beside = folder / CORVANE_DESKTOP_FILE;
    std::filesystem::path installed = folder / CORVANE_DESKTOP_INSTALLED / CORVANE_DESKTOP_FILE;
    bool onlyInstalled = access(beside.c_str(), F_OK) != 0 && access(installed.c_str(), F_OK) == 0;
    return (onlyInstalled ? installed : beside).string();
}

std::string loaderReason() {
    const char* reason = dlerror();
    return reason != nullptr ? reason : "";
}

// The library stays mapped to the end of the process: the backends' code runs until the
// library record goes, and FLTK's own exit handlers after that.
void loadLibrary(DesktopLibrary& library) {
    // A bare file name would have the loader search its own paths for a library of that name.
    if (library.folder.empty()) {
        library.failure = std::string("The desktop library ") + CORVANE_DESKTOP_FILE +
                          " cannot be loaded\r\nThe folder of the running corvane is not known";
        return;
    }
    std::string path = libraryPath(library.folder);
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto make = handle != nullptr ? reinterpret_cast<MakeDesktopBackends>(dlsym(handle, desktopEntryName)) : nullptr;
    if (make == nullptr) {
        library.failure = "The desktop library " + path + " cannot be loaded" + withReason(loaderReason());
        return;
    }
    make(&library.backends);
}

// The backends, loading the library on the first call; none when it cannot be loaded.
DesktopBackends* backendsIfLoadable(DesktopLibrary& library) {
    if (!library.backends.ui && library.failure.empty()) loadLibrary(library);
    return library.backends.ui ? &library.backends : nullptr;
}

// The same for a call that may stop the run: a library that cannot be loaded is fatal.
DesktopBackends& requiredBackends(DesktopLibrary& library) {
    if (DesktopBackends* backends = backendsIfLoadable(library)) return *backends;
    reportFatal(library.failure);
}

UserInterface* windows(DesktopLibrary& library) {
    return displayNamed() ? requiredBackends(library).ui.get() : nullptr;
}

Desktop* desktop(DesktopLibrary& library) {
    return displayNamed() ? requiredBackends(library).desktop.get() : nullptr;
}

}  // namespace

bool LoadedUserInterface::showReportWindow(const ReportWindow& window) {
    // The fatal report is already the end of the run: it goes to the console rather than
    // stop the run a second time.
    if (window.kind == WindowKind::FatalError) {
        DesktopBackends* backends = displayNamed() ? backendsIfLoadable(library_) : nullptr;
        return backends != nullptr && backends->ui->showReportWindow(window);
    }
    UserInterface* ui = windows(library_);
    return ui != nullptr && ui->showReportWindow(window);
}

bool LoadedUserInterface::showInformation(const std::string& title, const std::string& text) {
    UserInterface* ui = windows(library_);
    return ui != nullptr && ui->showInformation(title, text);
}

std::optional<DisplaySize> LoadedUserInterface::primaryDisplaySize() {
    UserInterface* ui = windows(library_);
    return ui != nullptr ? ui->primaryDisplaySize() : std::nullopt;
}

std::vector<DesktopWindow> LoadedDesktop::topLevelWindows() {
    Desktop* backend = desktop(library_);
    return backend != nullptr ? backend->topLevelWindows() : std::vector<DesktopWindow>{};
}

void LoadedDesktop::bringToForeground(std::uint64_t window) {
    if (Desktop* backend = desktop(library_)) backend->bringToForeground(window);
}

void LoadedDesktop::keyEvent(int keyCode, bool down) {
    if (Desktop* backend = desktop(library_)) backend->keyEvent(keyCode, down);
}

std::optional<KeyStroke> LoadedDesktop::keyForCharacter(char32_t character) {
    Desktop* backend = desktop(library_);
    return backend != nullptr ? backend->keyForCharacter(character) : std::nullopt;
}

void LoadedDesktop::setClipboardText(const std::string& text) {
    if (Desktop* backend = desktop(library_)) backend->setClipboardText(text);
}

void LoadedDesktop::pause(int milliseconds) {
    if (library_.backends.desktop)
        library_.backends.desktop->pause(milliseconds);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace corvane
