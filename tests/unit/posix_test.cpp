// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Pellam
// The POSIX layer (platform/posix.cpp) where the system fails only now and
// then: interrupted calls, a failing fstat, a failing poll, a write that takes
// nothing. Each case replaces entries of the layer's table of system calls
// (platform/posix_calls.h) so that their first calls fail, and runs the whole
// layer on a real file or a real pipe; what the standard output takes is kept.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "memory_platform.h"
#include "platform/platform.h"
#include "platform/posix_calls.h"

namespace {

// The first `failures` calls of one kind fail with `error`; a write that
// "fails" with error 0 takes nothing and reports no error. The calls after
// them are the system's, except that write keeps what it is given, and the
// output is full from a write that fails with EAGAIN until a poll has waited
// for it: a poll with a zero timeout finds it still full, as the system's
// would while the reader is away.
struct Plan {
    int failures;
    int error;
};

struct Case {
    const char* label;
    bool through_pipe;  // the image comes through a pipe, read in order
    Plan open, fstat, pread, read, write, poll;
    int status;
    // The lines after the banner (%NAME% stands for the image's name), or
    // nullptr where none of the output may arrive.
    const char* output;
};

const char* const listing = "400-5FF Size:200 .text\n600-7FF Size:200 .data\n";

const Case cases[] = {
    {"open interrupted", false, {2, EINTR}, {}, {}, {}, {}, {}, 0, listing},
    {"fstat fails", false, {}, {1, EIO}, {}, {}, {}, {}, 3, "Can't open the file %NAME%.\n"},
    {"pread interrupted", false, {}, {}, {2, EINTR}, {}, {}, {}, 0, listing},
    {"pread fails", false, {}, {}, {1, EIO}, {}, {}, {}, 4, "The file is too small.\n"},
    {"read interrupted", true, {}, {}, {}, {2, EINTR}, {}, {}, 0, listing},
    {"read fails", true, {}, {}, {}, {1, EIO}, {}, {}, 4, "The file is too small.\n"},
    {"write interrupted", false, {}, {}, {}, {}, {2, EINTR}, {}, 0, listing},
    {"write takes nothing", false, {}, {}, {}, {}, {1, 0}, {}, 11, nullptr},
    {"output full, poll waits", false, {}, {}, {}, {}, {2, EAGAIN}, {}, 0, listing},
    {"output full, poll interrupted", false, {}, {}, {}, {}, {2, EAGAIN}, {2, EINTR}, 0, listing},
    {"output full, poll fails", false, {}, {}, {}, {}, {1, EAGAIN}, {1, EINVAL}, 11, nullptr},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.label; }

// The state of the replaced calls during one case.
struct Replaced {
    PosixCalls system;  // the table as the layer had it
    const Case* plan;
    int made[6];        // calls of each kind so far: open, fstat, pread, read, write, poll
    std::vector<int> opened, closed;
    bool strange_call;  // a write or poll that is not for the standard output
    bool full;          // the output takes nothing until a poll waits
    int polls_without_wait;  // polls of a full output with a zero timeout
    std::string output;
};
Replaced replaced;

enum Kind { Open, Fstat, Pread, Read, Write, Poll };

// Whether this call is one of the first that fail; if so errno is set.
bool fails(Kind kind) {
    const Plan* plans[] = {&replaced.plan->open,  &replaced.plan->fstat, &replaced.plan->pread,
                           &replaced.plan->read,  &replaced.plan->write, &replaced.plan->poll};
    if (replaced.made[kind]++ >= plans[kind]->failures) return false;
    errno = plans[kind]->error;
    return true;
}

int open_file(const char* name, int flags, ...) {
    if (fails(Open)) return -1;
    int opened = replaced.system.open(name, flags);
    replaced.opened.push_back(opened);
    return opened;
}
int fstat_file(int descriptor, struct stat* status) {
    return fails(Fstat) ? -1 : replaced.system.fstat(descriptor, status);
}
int close_file(int descriptor) {
    replaced.closed.push_back(descriptor);
    return replaced.system.close(descriptor);
}
ssize_t pread_file(int descriptor, void* buffer, size_t size, off_t position) {
    return fails(Pread) ? -1 : replaced.system.pread(descriptor, buffer, size, position);
}
ssize_t read_file(int descriptor, void* buffer, size_t size) {
    return fails(Read) ? -1 : replaced.system.read(descriptor, buffer, size);
}
ssize_t write_output(int descriptor, const void* bytes, size_t size) {
    if (descriptor != STDOUT_FILENO) replaced.strange_call = true;
    if (replaced.full) {
        errno = EAGAIN;
        return -1;
    }
    if (fails(Write)) {
        replaced.full = errno == EAGAIN;
        return errno == 0 ? 0 : -1;
    }
    replaced.output.append(static_cast<const char*>(bytes), size);
    return static_cast<ssize_t>(size);
}
// A layer that polls without waiting turns on the spot, a core busy until the
// reader catches up; after many such polls the output is let go, so that the
// run ends and the count is seen.
const int polls_without_wait_let_go = 1000;

int poll_output(struct pollfd* descriptors, nfds_t count, int timeout) {
    if (count != 1 || descriptors[0].fd != STDOUT_FILENO || descriptors[0].events != POLLOUT)
        replaced.strange_call = true;
    if (fails(Poll)) return -1;
    if (timeout == 0 && replaced.full &&
        ++replaced.polls_without_wait < polls_without_wait_let_go) {
        descriptors[0].revents = 0;
        return 0;
    }
    replaced.full = false;
    descriptors[0].revents = POLLOUT;
    return 1;
}
int no_terminal(int) { return 0; }

std::string image_bytes() {
    Image image;
    image.sections = {{".text", 0x200, 0x1000, 0x200, 0x400}, {".data", 0x80, 0x2000, 0x200, 0x600}};
    MemoryFile file = image.file();
    std::string bytes;
    for (uint64_t i = 0; i < file.length; ++i) bytes += file.at(i);
    return bytes;
}

// What a run handed back: what each kind of call was asked, and the output.
struct Outcome {
    int status;
    int made[6];
    int opened;
    bool closed_what_it_opened, closed_nothing, strange_call;
    int polls_without_wait;
};

// Runs the layer on the file name with the case's calls replaced, in a
// process of its own, as a program runs once: the layer keeps the state of
// its file from one run to the next. The output follows the outcome through
// a pipe.
Outcome run_layer(const Case& c, const std::string& name, std::string& output) {
    int results[2];
    EXPECT_EQ(pipe(results), 0);
    pid_t child = fork();
    if (child == 0) {
        close(results[0]);
        replaced.system = posix_calls;
        replaced.plan = &c;
        posix_calls = {open_file, fstat_file,   close_file,  replaced.system.lseek, pread_file,
                       read_file, write_output, poll_output, no_terminal};
        const char* argv[] = {"ostrel", name.c_str()};
        Outcome outcome = {};
        outcome.status = platform_run(settings(VirtualToFile), 2, argv);
        std::copy(replaced.made, replaced.made + 6, outcome.made);
        outcome.opened = int(replaced.opened.size());
        outcome.closed_what_it_opened = replaced.closed == replaced.opened;
        outcome.closed_nothing = replaced.closed.empty();
        outcome.strange_call = replaced.strange_call;
        outcome.polls_without_wait = replaced.polls_without_wait;
        std::string record(reinterpret_cast<const char*>(&outcome), sizeof outcome);
        record += replaced.output;
        for (size_t at = 0; at < record.size();) {
            ssize_t went = write(results[1], record.data() + at, record.size() - at);
            if (went <= 0) _exit(1);
            at += size_t(went);
        }
        _exit(0);
    }
    close(results[1]);
    std::string record;
    char buffer[4096];
    for (ssize_t got; (got = read(results[0], buffer, sizeof buffer)) > 0;) record.append(buffer, size_t(got));
    close(results[0]);
    int wait_status = 0;
    EXPECT_EQ(waitpid(child, &wait_status, 0), child);
    EXPECT_TRUE(WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0);
    Outcome outcome = {};
    if (record.size() < sizeof outcome) {
        ADD_FAILURE() << "the run handed back nothing";
        outcome.status = -1;
        return outcome;
    }
    std::memcpy(&outcome, record.data(), sizeof outcome);
    output = record.substr(sizeof outcome);
    return outcome;
}

class PosixLayer : public ::testing::TestWithParam<Case> {};

TEST_P(PosixLayer, StatusAndOutputAsTheCaseSays) {
    const Case& c = GetParam();
    std::string bytes = image_bytes();
    char folder[] = "/tmp/posix-layer-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string path = std::string(folder) + "/image.exe";
    std::ofstream(path, std::ios::binary) << bytes;
    std::string name = path;
    int pipe_ends[2] = {-1, -1};
    if (c.through_pipe) {
        ASSERT_EQ(pipe(pipe_ends), 0);
        ASSERT_EQ(write(pipe_ends[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));
        close(pipe_ends[1]);
        name = "/dev/fd/" + std::to_string(pipe_ends[0]);
    }
    std::string output;
    Outcome outcome = run_layer(c, name, output);
    if (pipe_ends[0] >= 0) close(pipe_ends[0]);
    unlink(path.c_str());
    rmdir(folder);

    EXPECT_EQ(outcome.status, c.status);
    std::string want;
    if (c.output != nullptr) {
        want = banner(VirtualToFile) + c.output;
        size_t at = want.find("%NAME%");
        if (at != std::string::npos) want.replace(at, 6, name);
    }
    EXPECT_EQ(output, want);
    // Each planned failure happened, and the file was opened once; closed
    // again only where it is not used.
    EXPECT_EQ(outcome.opened, 1);
    EXPECT_FALSE(outcome.strange_call) << "a write or poll not for the standard output";
    EXPECT_EQ(outcome.polls_without_wait, 0) << "a full output polled without waiting: a busy wait";
    if (c.fstat.failures > 0)
        EXPECT_TRUE(outcome.closed_what_it_opened);
    else
        EXPECT_TRUE(outcome.closed_nothing);
    const Plan* plans[] = {&c.open, &c.fstat, &c.pread, &c.read, &c.write, &c.poll};
    for (int kind = Open; kind <= Poll; ++kind)
        EXPECT_GE(outcome.made[kind], plans[kind]->failures) << "calls of kind " << kind;
}

INSTANTIATE_TEST_SUITE_P(Failures, PosixLayer, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& test) {
                             return case_name(test.param.label);
                         });

}  // namespace
