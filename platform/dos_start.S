// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Pellam
// Start-up of the DOS .COM programs. DOS loads the program at offset 100h of
// a segment it shares with the PSP, points CS, DS, ES and SS at it, and puts
// the stack at the top of the memory it gave the program (FFFEh when a whole
// 64 KiB segment is free). The program keeps that stack, clears its .bss, splits
// the command tail into arguments, runs main and exits with main's status.
//
// The C++ code is built with -m16 and -mregparm=3: calls and returns are 32-bit,
// and the first arguments travel in EAX and EDX.
#include "../translator/statuses.h"

// The start-up's own status and message, from the list of statuses.
#define START_IGNORED(...)
#define START_STATUS(name, number, message) .set start_status, number
#define START_MESSAGE(name, number, message) .ascii message, "\r\n$"

        TRANSLATOR_STATUSES(START_IGNORED, START_IGNORED, START_IGNORED, START_STATUS)

        .code16
        .section .text.start, "ax"
        .globl  _start
_start:
        cld
        // The stack must lie above .bss with room to spare, or the program
        // cannot run: say so and exit at once with the start-up's status.
        cmpw    $__stack_limit, %sp
        jae     2f
        movb    $0x09, %ah              // write the string up to "$"
        movw    $no_memory, %dx
        int     $0x21
        movw    $(0x4C00 | start_status), %ax
        jmp     1f
2:      andl    $0xFFFC, %esp           // 32-bit code addresses the stack with ESP
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb
        calll   split_command_tail      // EAX = argc
        movl    $command_arguments, %edx
        calll   main
        movb    $0x4C, %ah              // exit with the status in AL
1:      int     $0x21

no_memory:
        TRANSLATOR_STATUSES(START_IGNORED, START_IGNORED, START_IGNORED, START_MESSAGE)

        .section .note.GNU-stack, "", @progbits
