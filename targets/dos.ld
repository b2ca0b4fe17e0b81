/* SPDX-License-Identifier: MIT */
/* SPDX-FileCopyrightText: 2026 Pellam */
/* A DOS .COM program: one flat image loaded at offset 100h of its segment,
   right after the PSP, and entered at its first byte. .bss follows the image
   and is cleared by the start-up; the stack lies above it. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

/* The PSP lies below the image: its command tail is at 80h. */
psp_command_tail = 0x80;

SECTIONS
{
  . = 0x100;
  .text : { KEEP(*(.text.start)) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.*) }
  /* Nothing runs static constructors: there must be none. */
  .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
  ASSERT(SIZEOF(.init_array) == 0, "static constructors are not supported")
  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.* COMMON)
    __bss_end = .;
  }
  /* At least this much stack above .bss. */
  __stack_limit = __bss_end + 0x400;
  ASSERT(__stack_limit <= 0xFFFE, "the program does not fit in its segment")
  /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) }
}
