// A test tool for the Windows programs: serves an image through a Windows
// named pipe to a program that opens the pipe by its name.
//
//   pipe_server IMAGE PROGRAM [ARGUMENTS...]
//
// creates \\.\pipe\ostrel-test-<process id>, starts PROGRAM with the pipe's
// name as its first argument and ARGUMENTS after it, writes IMAGE into the
// pipe in pieces of 1000 bytes, and ends with PROGRAM's exit status (100 and
// up for a failure of its own).
#include <windows.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) return 100;
    char name[64];
    std::snprintf(name, sizeof name, "\\\\.\\pipe\\ostrel-test-%lu", GetCurrentProcessId());
    HANDLE pipe = CreateNamedPipeA(name, PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                                   4096, 4096, 0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE) return 101;
    std::FILE* image = std::fopen(argv[1], "rb");
    if (image == nullptr) return 102;

    std::string command = std::string("\"") + argv[2] + "\" " + name;
    for (int i = 3; i < argc; ++i) command += std::string(" ") + argv[i];
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process;
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process))
        return 103;
    if (!ConnectNamedPipe(pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) return 104;
    char buffer[1000];
    size_t got;
    DWORD written;
    // A reader that stops early closes its end: the writing ends there.
    while ((got = std::fread(buffer, 1, sizeof buffer, image)) > 0 &&
           WriteFile(pipe, buffer, static_cast<DWORD>(got), &written, nullptr)) {
    }
    FlushFileBuffers(pipe);  // until the reader has taken all, or has gone
    CloseHandle(pipe);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 105;
    GetExitCodeProcess(process.hProcess, &status);
    return static_cast<int>(status);
}
