// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Pellam
// The build switches of the logic, all in one place. A deliverable's build
// sets at most one of them:
//
//   TRANSLATOR_COMPACT   the DOS programs, where every byte of the program and
//                        of its memory counts: numbers a digit at a time, and a
//                        small output block.
//
// Everything else is the same for every build.
#ifndef TRANSLATOR_CONFIG_H
#define TRANSLATOR_CONFIG_H

#include <stdint.h>

#if defined(TRANSLATOR_COMPACT)
// Numbers are made a digit at a time rather than from a table of digit pairs.
#define TRANSLATOR_DIGITS_ONE_AT_A_TIME 1
// Output gathers in 2 KiB: the program, its memory and its stack stay well
// under 16 KiB, so that it starts beside resident programs.
const uint16_t output_block_size = 2048;
#else
// Output gathers in 32 KiB: a long section table costs one write per
// thousand lines or so.
const uint16_t output_block_size = 32768;
#endif

#endif
