// Stops a running marqueon.exe the ways Windows itself does, for the Wine
// tests:
//
//   stop_request end-session logoff|shutdown|cancelled
//       sends the report window WM_QUERYENDSESSION, then WM_ENDSESSION, as
//       the system does to every top-level window when the user logs off
//       (lParam ENDSESSION_LOGOFF) or shuts down (lParam 0), or when another
//       program refused and the session goes on (wParam FALSE).
//   stop_request ctrl-c MARKER PROGRAM [ARGUMENTS...]
//   stop_request ctrl-break MARKER PROGRAM [ARGUMENTS...]
//       starts PROGRAM on a console shared with this helper (for Ctrl+Break
//       in a process group of its own, the way to aim that event at it),
//       waits until the file MARKER holds "write" (or, for a MARKER of
//       "window:CAPTION", until a window with that caption is there), sends
//       the control event and ends with the program's exit status.
//
// Diagnostics go to standard error. The helper's own failures end with 100
// or more, which marqueon never uses; 102 means the event could not be sent.

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int helperFailed = 100;
constexpr int programEndedEarly = 101;
constexpr int eventNotSent = 102;

HWND findReportWindow()
{
    for (int attempt = 0; attempt < 600; ++attempt) {
        if (HWND window = FindWindowW(nullptr, L"Untitled")) {
            return window;
        }
        Sleep(100);
    }
    return nullptr;
}

int endSession(const char* how)
{
    const bool cancelled = std::strcmp(how, "cancelled") == 0;
    const LPARAM reason = std::strcmp(how, "shutdown") == 0 ? 0 : ENDSESSION_LOGOFF;
    HWND window = findReportWindow();
    if (window == nullptr) {
        std::fprintf(stderr, "stop_request: no window captioned Untitled\n");
        return helperFailed;
    }
    DWORD_PTR answer = 0;
    if (SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, reason, SMTO_NORMAL, 30000, &answer) == 0) {
        std::fprintf(stderr, "stop_request: WM_QUERYENDSESSION went unanswered (error %lu)\n", GetLastError());
        return eventNotSent;
    }
    if (answer == FALSE) {
        std::fprintf(stderr, "stop_request: the window refused the end of the session\n");
        return eventNotSent;
    }
    // The system ends the process once this is answered; marqueon ends
    // itself first, so the call comes back with the window gone.
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(window, WM_ENDSESSION, cancelled ? FALSE : TRUE, reason, SMTO_NORMAL, 60000, &ignored);
    return 0;
}

// The command line from the given argument on, as this process received it.
std::wstring commandLineFrom(int skippedArguments)
{
    const wchar_t* line = GetCommandLineW();
    auto skipBlanks = [&line] {
        while (*line == L' ' || *line == L'\t') {
            ++line;
        }
    };
    for (int skipped = 0; skipped < skippedArguments; ++skipped) {
        skipBlanks();
        bool quoted = false;
        while (*line != L'\0' && (quoted || (*line != L' ' && *line != L'\t'))) {
            if (*line == L'"') {
                quoted = !quoted;
            }
            ++line;
        }
    }
    skipBlanks();
    return line;
}

bool markerSays(const char* path, const char* word)
{
    const char windowPrefix[] = "window:";
    if (std::strncmp(path, windowPrefix, sizeof windowPrefix - 1) == 0) {
        return FindWindowA(nullptr, path + sizeof windowPrefix - 1) != nullptr;
    }
    std::FILE* marker = std::fopen(path, "rb");
    if (marker == nullptr) {
        return false;
    }
    char text[256] = {};
    const std::size_t length = std::fread(text, 1, sizeof text - 1, marker);
    std::fclose(marker);
    text[length] = '\0';
    return std::strstr(text, word) != nullptr;
}

BOOL WINAPI outliveControlEvents(DWORD /*event*/) { return TRUE; }

int controlEvent(DWORD event, const char* marker)
{
    // The console Wine gives a program started from Linux takes no control
    // events (GenerateConsoleCtrlEvent fails there): this helper makes a
    // console of its own for the program to share, keeping its standard
    // streams for the program's.
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    FreeConsole();
    if (AllocConsole() == 0) {
        std::fprintf(stderr, "stop_request: cannot make a console (error %lu)\n", GetLastError());
        return helperFailed;
    }
    SetStdHandle(STD_INPUT_HANDLE, input);
    SetStdHandle(STD_OUTPUT_HANDLE, output);
    SetStdHandle(STD_ERROR_HANDLE, error);
    // This helper outlives the event it sends. (Ignoring Ctrl+C with a null
    // handler would be inherited: the program would ignore it too.)
    SetConsoleCtrlHandler(outliveControlEvents, TRUE);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = error;
    PROCESS_INFORMATION process{};
    std::wstring commandLine = commandLineFrom(3);
    const DWORD flags = event == CTRL_BREAK_EVENT ? CREATE_NEW_PROCESS_GROUP : 0;
    if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr, &startup, &process)
        == 0) {
        std::fprintf(stderr, "stop_request: cannot start the program (error %lu)\n", GetLastError());
        return helperFailed;
    }
    while (!markerSays(marker, "write")) {
        if (WaitForSingleObject(process.hProcess, 50) == WAIT_OBJECT_0) {
            std::fprintf(stderr, "stop_request: the program ended before the marker showed\n");
            return programEndedEarly;
        }
    }
    // Ctrl+C goes to every process of this console's group, the program's
    // too; Ctrl+Break to the program's own group, whose id is its process id.
    const DWORD group = event == CTRL_BREAK_EVENT ? process.dwProcessId : 0;
    if (GenerateConsoleCtrlEvent(event, group) == 0) {
        std::fprintf(stderr, "stop_request: GenerateConsoleCtrlEvent failed (error %lu)\n", GetLastError());
        TerminateProcess(process.hProcess, eventNotSent);
        WaitForSingleObject(process.hProcess, INFINITE);
        return eventNotSent;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = helperFailed;
    GetExitCodeProcess(process.hProcess, &status);
    return static_cast<int>(status);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "end-session") == 0) {
        return endSession(argv[2]);
    }
    if (argc >= 4 && std::strcmp(argv[1], "ctrl-c") == 0) {
        return controlEvent(CTRL_C_EVENT, argv[2]);
    }
    if (argc >= 4 && std::strcmp(argv[1], "ctrl-break") == 0) {
        return controlEvent(CTRL_BREAK_EVENT, argv[2]);
    }
    std::fprintf(stderr,
        "usage: stop_request end-session logoff|shutdown|cancelled | ctrl-c|ctrl-break MARKER PROGRAM "
        "[ARGUMENTS...]\n");
    return helperFailed;
}
