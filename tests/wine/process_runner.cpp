/*
 * Runs a child process with both output streams captured, and finds, makes, lists and deletes the
 * folders around such a run. RunProcess joins the arguments into one command line through
 * QuoteArgument, gives the child the write ends of two pipes, and has two DrainPipe threads read
 * the other ends while it waits for the exit or the timeout. Failures before the start come back
 * as text in the result.
 */
#include "process_runner.h"

#include <thread>

namespace {

// Ends when ReadFile fails, as it does once the last write end of the pipe is closed, or when a
// read brings no bytes.
void DrainPipe(HANDLE pipe, std::string& text) {
    char buffer[4096];
    DWORD count = 0;
    while (ReadFile(pipe, buffer, sizeof(buffer), &count, nullptr) && count > 0) {
        text.append(buffer, count);
    }
}

} // namespace

std::string ExecutableFolder() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length);
    const size_t slash = folder.find_last_of("\\/");
    // The separator stays, so "C:\t\a.exe" gives "C:\t\" and callers append a file name directly.
    return slash == std::string::npos ? std::string(".\\") : folder.substr(0, slash + 1);
}

// Backslashes are counted first because they are special only before a quote mark: in a\"b there
// is one, so 2 * 1 + 1 = 3 go before the quote. Before other characters they keep their number. An
// empty argument becomes a pair of quotes, or it would vanish from the command line.
std::string QuoteArgument(const std::string& argument) {
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') quoted.append(backslashes * 2 + 1, '\\');
        else quoted.append(backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, '\\');
    quoted += '"';
    return quoted;
}

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         DWORD timeoutMs, const std::string& workingFolder) {
    ProcessResult result;
    if (GetFileAttributesA(program.c_str()) == INVALID_FILE_ATTRIBUTES) {
        result.failure = "the program is missing: ";
        result.failure += program;
        return result;
    }
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
    if (!CreatePipe(&outRead, &outWrite, &inherit, 0) ||
        !CreatePipe(&errRead, &errWrite, &inherit, 0)) {
        result.failure = "CreatePipe failed, error " + std::to_string(GetLastError());
        return result;
    }
    // The pipes were made with both ends inheritable; the child gets the write ends only.
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    HANDLE input = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                               OPEN_EXISTING, 0, nullptr);

    std::string commandLine = QuoteArgument(program);
    for (const std::string& argument : arguments) commandLine += " " + QuoteArgument(argument);
    std::vector<char> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back('\0');

    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    PROCESS_INFORMATION process{};
    const BOOL created = CreateProcessA(
        program.c_str(), buffer.data(), nullptr, nullptr, TRUE, 0, nullptr,
        workingFolder.empty() ? nullptr : workingFolder.c_str(), &startup, &process);
    // Read before the CloseHandle calls, which may change the last error.
    const DWORD createError = GetLastError();
    // While this process holds a write end, the readers see no end of the pipe and the joins below
    // would not return.
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
    if (!created) {
        CloseHandle(outRead);
        CloseHandle(errRead);
        result.failure = "cannot start " + commandLine + ", error " + std::to_string(createError);
        return result;
    }
    result.started = true;
    // Both pipes are read while the child runs: a full pipe would block its writes until the
    // timeout.
    std::thread outReader(DrainPipe, outRead, std::ref(result.out));
    std::thread errReader(DrainPipe, errRead, std::ref(result.err));
    if (WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_TIMEOUT) {
        result.timedOut = true;
        TerminateProcess(process.hProcess, 0xDEAD);
        // TerminateProcess returns before the process has ended, so the exit code is read after a
        // second wait.
        WaitForSingleObject(process.hProcess, 10000);
    }
    GetExitCodeProcess(process.hProcess, &result.exitCode);
    // The threads append to `result`, so both must end before it is returned and before their
    // pipes are closed.
    outReader.join();
    errReader.join();
    CloseHandle(outRead);
    CloseHandle(errRead);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return result;
}

std::string MakeTemporaryFolder(const std::string& prefix) {
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    static unsigned s_counter = 0;
    for (;;) {
        const std::string folder = std::string(base) + prefix + "_" +
                                   std::to_string(GetCurrentProcessId()) + "_" +
                                   std::to_string(++s_counter) + "_" +
                                   std::to_string(GetTickCount()) + "\\";
        if (CreateDirectoryA(folder.c_str(), nullptr)) return folder;
        if (GetLastError() != ERROR_ALREADY_EXISTS) return std::string(base);
    }
}

void RemoveFolder(const std::string& folder) {
    if (folder.empty()) return;
    std::string base = folder;
    if (base.back() != '\\' && base.back() != '/') base += '\\';
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((base + "*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = data.cFileName;
            // In a do-while loop `continue` goes to the condition, so the next entry is still
            // fetched.
            if (name == "." || name == "..") continue;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveFolder(base + name);
            else DeleteFileA((base + name).c_str());
        } while (FindNextFileA(find, &data));
        FindClose(find);
    }
    // RemoveDirectoryA takes only an empty folder, so this comes after the contents and the closed
    // search.
    base.pop_back();
    RemoveDirectoryA(base.c_str());
}

std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    // Without the trailing backslash the pattern would match names beside the folder: "C:\t"
    // becomes "C:\t*".
    HANDLE find = FindFirstFileA((folder + "*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(data.cFileName);
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return names;
}
