// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Pellam
// SCREEN.COM, a test tool: copies the 80x25 text screen (character and
// attribute bytes from B800:0000) into SCREEN.DAT, so that a test can see what
// a program printed on the console.
        .code16
        .section .text.start, "ax"
        .globl  _start
_start:
        movb    $0x3C, %ah              // create SCREEN.DAT
        xorw    %cx, %cx
        movw    $name, %dx
        int     $0x21
        jc      1f
        movw    %ax, %bx                // write 4000 bytes from B800:0000
        movw    $0xB800, %ax
        movw    %ax, %ds
        xorw    %dx, %dx
        movw    $4000, %cx
        movb    $0x40, %ah
        int     $0x21
1:      movw    $0x4C00, %ax            // the exit closes the file
        int     $0x21
name:   .asciz  "SCREEN.DAT"

        .section .note.GNU-stack, "", @progbits
