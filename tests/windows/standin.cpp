// Stand-in target program for the Windows end-to-end tests: it appends one line,
// "NAME|COMMAND LINE|WORKING FOLDER" in UTF-8, to started.txt in the folder above its
// own, and ends. The command line is the whole text it was started with.
#include <windows.h>

#include <string>

namespace {

std::string utf8(const std::wstring& text) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), length, nullptr, nullptr);
    return bytes;
}

std::wstring ownPath() {
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path;
}

std::wstring currentFolder() {
    std::wstring folder(32768, L'\0');
    folder.resize(GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data()));
    return folder;
}

}  // namespace

int wmain() {
    const std::wstring own = ownPath();
    const std::wstring folder = own.substr(0, own.find_last_of(L'\\'));
    const std::wstring name = own.substr(own.find_last_of(L'\\') + 1);
    const std::wstring record = folder.substr(0, folder.find_last_of(L'\\')) + L"\\started.txt";
    const std::string line = utf8(name) + "|" + utf8(GetCommandLineW()) + "|" + utf8(currentFolder()) + "\n";
    HANDLE file = CreateFileW(record.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
    return 0;
}
