// Runs a program with its output captured, for tests running under Wine.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct ProcessResult {
    bool started = false;
    bool timedOut = false;
    DWORD exitCode = 0;
    std::string out;
    std::string err;
    std::string failure; // why the process could not be started
};

// Folder of the running executable, with a trailing backslash.
std::string ExecutableFolder();

// Quotes one command-line argument the way the C runtime splits them.
std::string QuoteArgument(const std::string& argument);

// Runs `program` with `arguments`; kills it after `timeoutMs`. A missing program is not
// started and `failure` says so.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         DWORD timeoutMs = 60000, const std::string& workingFolder = "");

// A fresh folder under the temporary folder, with a trailing backslash.
std::string MakeTemporaryFolder(const std::string& prefix);

// Deletes a folder and everything in it.
void RemoveFolder(const std::string& folder);

// Names of the files (not folders) of a folder given with its trailing backslash.
std::vector<std::string> FilesIn(const std::string& folder);

// A temporary folder removed when the object goes.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const std::string& prefix) : m_path(MakeTemporaryFolder(prefix)) {}
    ~TemporaryFolder() { RemoveFolder(m_path); }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + name; }

private:
    std::string m_path;
};
