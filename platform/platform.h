// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Pellam
// What each platform file gives a deliverable's main: it sets up the
// platform's services, runs the translator and returns the exit status.
//
// A platform file (posix.cpp, win32.cpp, dos.cpp, browser.cpp, and a new
// platform's) is laid out in these divisions, in this order, each under a line
// "// ---- <division> ----"; a platform that needs nothing of one leaves it
// out:
//   The context   what the services keep (one object, handed to them as their
//                 context) and the helpers that all of them use;
//   Arguments     the command line, where the platform does not hand main the
//                 arguments as the logic takes them (NUL-ended UTF-8 strings);
//   The file      opening the image, reading and seeking in it: the file
//                 services of ../translator/services.h;
//   The output    the drains that write the output;
//   The run       platform_run(): the services put together, and the run of
//                 the translator.
#ifndef PLATFORM_PLATFORM_H
#define PLATFORM_PLATFORM_H

#include "../translator/services.h"

#if defined(_WIN32)
// The arguments as the C runtime split the UTF-16 command line.
int platform_run(const ToolSettings& tool, int argc, const wchar_t* const* argv);
#elif defined(__wasm__)
// The arguments as the page gives them (browser.cpp).
int platform_run(const ToolSettings& tool);
#else
int platform_run(const ToolSettings& tool, int argc, const char* const* argv);
#endif

#endif
