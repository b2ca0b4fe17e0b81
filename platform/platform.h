// What each platform file gives a deliverable's main: it sets up the
// platform's services, runs the translator and returns the exit status.
#ifndef PLATFORM_PLATFORM_H
#define PLATFORM_PLATFORM_H

#include "../translator/services.h"

#if defined(_WIN32)
// The arguments as the C runtime split the UTF-16 command line.
int platform_run(const ToolSettings& tool, int argc, const wchar_t* const* argv);
#else
int platform_run(const ToolSettings& tool, int argc, const char* const* argv);
#endif

#endif
