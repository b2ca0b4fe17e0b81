// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Pellam
// A test tool for the Windows programs, with Windows pipes. It ends with
// PROGRAM's exit status (100 and up for a failure of its own).
//
//   pipe_server IMAGE PROGRAM [ARGUMENTS...]
//   pipe_server --messages SIZE IMAGE PROGRAM [ARGUMENTS...]
//
// serves an image through a named pipe: it creates
// \\.\pipe\ostrel-test-<process id>, starts PROGRAM with the pipe's name as
// its first argument and ARGUMENTS after it, and writes IMAGE into the pipe in
// pieces of 1000 bytes; with --messages, a pipe of the message type, into
// which each piece of SIZE bytes goes as a message of its own.
//
//   pipe_server --nowait-output PROGRAM [ARGUMENTS...]
//
// starts PROGRAM with its standard output a pipe of 4096 bytes left
// non-blocking (PIPE_NOWAIT), which takes nothing while it is full; reads
// nothing for a second, so that the pipe fills, then passes all that comes
// through it to its own standard output.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool start(const std::string& command, HANDLE output, PROCESS_INFORMATION& process) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = output;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    std::string line = command;
    return CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                          &startup, &process) != 0;
}

int status_of(const PROCESS_INFORMATION& process) {
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 105;
    GetExitCodeProcess(process.hProcess, &status);
    return static_cast<int>(status);
}

std::string command_line(int first, int argc, char** argv, const char* extra) {
    std::string command = std::string("\"") + argv[first] + "\"";
    if (extra != nullptr) command += std::string(" ") + extra;
    for (int i = first + 1; i < argc; ++i) command += std::string(" ") + argv[i];
    return command;
}

int nowait_output(int argc, char** argv) {
    char name[64];
    std::snprintf(name, sizeof name, "\\\\.\\pipe\\ostrel-nowait-%lu", GetCurrentProcessId());
    HANDLE server = CreateNamedPipeA(name, PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                                     4096, 4096, 0, nullptr);
    if (server == INVALID_HANDLE_VALUE) return 101;
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    HANDLE client = CreateFileA(name, GENERIC_WRITE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                0, &inherited, OPEN_EXISTING, 0, nullptr);
    if (client == INVALID_HANDLE_VALUE) return 102;
    DWORD mode = PIPE_READMODE_BYTE | PIPE_NOWAIT;
    if (!SetNamedPipeHandleState(client, &mode, nullptr, nullptr)) return 106;
    PROCESS_INFORMATION process;
    if (!start(command_line(2, argc, argv, nullptr), client, process)) return 103;
    CloseHandle(client);
    Sleep(1000);
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    char buffer[4096];
    DWORD got, written;
    while (ReadFile(server, buffer, sizeof buffer, &got, nullptr) && got > 0)
        WriteFile(output, buffer, got, &written, nullptr);
    return status_of(process);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 100;
    if (std::string(argv[1]) == "--nowait-output") return nowait_output(argc, argv);
    int first = 1;
    size_t piece = 1000;
    DWORD type = PIPE_TYPE_BYTE;
    if (std::string(argv[1]) == "--messages") {
        if (argc < 5) return 100;
        piece = std::strtoul(argv[2], nullptr, 10);
        if (piece == 0) return 100;
        type = PIPE_TYPE_MESSAGE;
        first = 3;
    }
    char name[64];
    std::snprintf(name, sizeof name, "\\\\.\\pipe\\ostrel-test-%lu", GetCurrentProcessId());
    HANDLE pipe = CreateNamedPipeA(name, PIPE_ACCESS_OUTBOUND, type | PIPE_WAIT, 1, 4096, 4096, 0,
                                   nullptr);
    if (pipe == INVALID_HANDLE_VALUE) return 101;
    std::FILE* image = std::fopen(argv[first], "rb");
    if (image == nullptr) return 102;

    PROCESS_INFORMATION process;
    if (!start(command_line(first + 1, argc, argv, name), GetStdHandle(STD_OUTPUT_HANDLE), process))
        return 103;
    if (!ConnectNamedPipe(pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) return 104;
    std::vector<char> buffer(piece);
    size_t got;
    DWORD written;
    // A reader that stops early closes its end: the writing ends there.
    while ((got = std::fread(buffer.data(), 1, piece, image)) > 0 &&
           WriteFile(pipe, buffer.data(), static_cast<DWORD>(got), &written, nullptr)) {
    }
    FlushFileBuffers(pipe);  // until the reader has taken all, or has gone
    CloseHandle(pipe);
    return status_of(process);
}
