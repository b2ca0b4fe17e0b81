// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Pellam
/* The floor of the benchmark: a static x86-64 program with no C library at
   all that only makes the exit system call, so what it costs is the cost of
   starting a process. Built with -nostdlib -static. */
void _start(void) {
    __asm__ volatile("mov $60, %%eax\n\txor %%edi, %%edi\n\tsyscall" ::: "memory");
    __builtin_unreachable();
}
