// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Pellam
// Whole-process wall times, interleaved: each round runs every command once,
// in turn, starting one command further on than the round before, so that a machine whose speed drifts during the measurement (a
// shared virtual machine does) slows every command alike and the ratios
// between them hold. The standard output of each run goes to a pipe that the
// runner reads and discards, as when a script reads it, or to /dev/null.
//
//   runner ROUNDS WARMUP pipe|null CMD ARGS... [-- CMD ARGS...]...
//
// Prints one line per command: its median, then every time, in seconds.
#define _GNU_SOURCE
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

static int compare(const void* a, const void* b) {
    double x = *(const double*)a, y = *(const double*)b;
    return x < y ? -1 : x > y;
}

// One run of argv with its standard output to a pipe drained here, or to
// /dev/null; returns the wall time, or a negative value if it failed.
static double run(char** argv, int to_pipe) {
    static char sink[1 << 16];
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int fds[2] = {-1, -1};
    if (to_pipe) {
        if (pipe2(fds, O_CLOEXEC) != 0) return -1;
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    double start = now();
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], &actions, NULL, argv, environ) != 0) return -1;
    if (to_pipe) {
        close(fds[1]);
        while (read(fds[0], sink, sizeof sink) > 0) {
        }
        close(fds[0]);
    }
    int status;
    waitpid(pid, &status, 0);
    double elapsed = now() - start;
    posix_spawn_file_actions_destroy(&actions);
    return WIFEXITED(status) ? elapsed : -1;
}

int main(int argc, char** argv) {
    if (argc < 5) {
        fprintf(stderr, "usage: runner ROUNDS WARMUP pipe|null CMD ARGS... [-- CMD ARGS...]...\n");
        return 2;
    }
    int rounds = atoi(argv[1]), warmup = atoi(argv[2]);
    int to_pipe = strcmp(argv[3], "pipe") == 0;
    char** commands[64];
    int count = 0;
    commands[count++] = argv + 4;
    for (int i = 4; i < argc; ++i)
        if (strcmp(argv[i], "--") == 0) {
            argv[i] = NULL;
            if (count == 64) return 2;
            commands[count++] = argv + i + 1;
        }
    double* times = calloc((size_t)count * rounds, sizeof(double));
    for (int round = -warmup; round < rounds; ++round)
        for (int k = 0; k < count; ++k) {
            // Each round starts one command further on, so that no command
            // always runs first or always follows the same one.
            int c = ((k + round) % count + count) % count;
            double t = run(commands[c], to_pipe);
            if (t < 0) {
                fprintf(stderr, "runner: %s failed\n", commands[c][0]);
                return 1;
            }
            if (round >= 0) times[c * rounds + round] = t;
        }
    for (int c = 0; c < count; ++c) {
        double* mine = times + c * rounds;
        qsort(mine, rounds, sizeof(double), compare);
        printf("%.9f", rounds % 2 ? mine[rounds / 2] : (mine[rounds / 2 - 1] + mine[rounds / 2]) / 2);
        for (int r = 0; r < rounds; ++r) printf(" %.9f", mine[r]);
        printf("\n");
    }
    return 0;
}
