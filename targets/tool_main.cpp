// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Pellam
// The main of every deliverable. Its build defines which tool it is:
// TOOL_DIRECTION (VirtualToFile or FileToVirtual), TOOL_NAME, TOOL_VERSION and
// PLATFORM_WORD.
#include "../platform/platform.h"

#if !defined(TOOL_DIRECTION) || !defined(TOOL_NAME) || !defined(TOOL_VERSION) || \
    !defined(PLATFORM_WORD)
#error "a deliverable defines TOOL_DIRECTION, TOOL_NAME, TOOL_VERSION and PLATFORM_WORD"
#endif

static const ToolSettings tool = {TOOL_DIRECTION, TOOL_NAME,  TOOL_VERSION,
                                  PLATFORM_WORD,  __DATE__,   __TIME__};

#if defined(_WIN32)
// Windows: the C runtime splits the command line in UTF-16, so that a name in
// any script arrives whole.
int wmain(int argc, wchar_t** argv) { return platform_run(tool, argc, argv); }
#elif defined(__wasm__)
// The browser: the page calls the module's one export for each run, and the
// platform asks the page for the arguments.
extern "C" __attribute__((export_name("run"))) int run() { return platform_run(tool); }
#else
int main(int argc, char** argv) { return platform_run(tool, argc, argv); }
#endif
