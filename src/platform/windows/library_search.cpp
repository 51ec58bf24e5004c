/*
 * Lists the folders a bare library name is looked for in, and explains a failed load.
 * librarySearchFolders gives the program's folder, then the system folder, then the Windows
 * folder, skipping any it cannot get. libraryLoadProblem loads the copy beside the executable
 * itself to obtain the system's own reason. libraryFilePath reports where a loaded handle came
 * from.
 */
#include "platform/library_search.h"

#include <windows.h>

#include <filesystem>
#include <system_error>

#include "platform/executable_folder.h"

namespace platform {

std::vector<std::string> librarySearchFolders()
{
    // LoadLibrary's search for a bare name: the program's folder first, then
    // the system folder and the Windows folder (then the current folder and
    // PATH, which the advice names).
    std::vector<std::string> folders;
    const std::filesystem::path folder = executableFolder();
    if (!folder.empty()) {
        folders.push_back(folder.string());
    }
    char system[MAX_PATH] = {};
    if (const UINT length = GetSystemDirectoryA(system, MAX_PATH); length > 0 && length < MAX_PATH) {
        folders.emplace_back(system);
    }
    char windows[MAX_PATH] = {};
    if (const UINT length = GetWindowsDirectoryA(windows, MAX_PATH); length > 0 && length < MAX_PATH) {
        folders.emplace_back(windows);
    }
    return folders;
}

// Empty unless a regular file of that name sits beside the executable and loading it by its full
// path fails; the result then reads as the path, a colon, and the system's message.
std::string libraryLoadProblem(const std::string& fileName)
{
    const std::filesystem::path folder = executableFolder();
    if (folder.empty()) {
        return {};
    }
    const std::filesystem::path candidate = folder / fileName;
    std::error_code error;
    if (!std::filesystem::is_regular_file(candidate, error)) {
        return {};
    }
    if (HMODULE library = LoadLibraryW(candidate.wstring().c_str())) {
        FreeLibrary(library);
        return {};
    }
    // Read straight after the failed load, before another call can replace the error code.
    const DWORD code = GetLastError();
    char text[512] = {};
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text, sizeof text, nullptr);
    std::string message = candidate.string() + ": ";
    message += length > 0 ? std::string(text, length) : "error " + std::to_string(code);
    // System messages end in a line break; trailing carriage returns, line feeds and blanks are
    // stripped so the text fits on one line.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
        message.pop_back();
    }
    return message;
}

std::string libraryFilePath(LibraryHandle library)
{
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(static_cast<HMODULE>(library), path, MAX_PATH);
    // A length equal to MAX_PATH means the path was cut short, so it counts as unknown, like a
    // failure.
    return length > 0 && length < MAX_PATH ? std::string(path, length) : std::string();
}

std::string librarySearchAdvice() { return "nor in the current folder or PATH; put it beside marqueon.exe"; }

} // namespace platform
