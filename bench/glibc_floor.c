// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Pellam
/* For comparison: a program statically linked against glibc that only returns
   0, so what it costs is starting a process plus glibc's own start-up. */
int main(void) { return 0; }
