// What each platform file gives a deliverable's main: it sets up the
// platform's services, runs the translator and returns the exit status.
#ifndef PLATFORM_PLATFORM_H
#define PLATFORM_PLATFORM_H

#include "../translator/translator.h"

int platform_run(const ToolSettings& tool, int argc, const char* const* argv);

#endif
