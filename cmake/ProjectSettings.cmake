# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# The flags of the project's own code, as INTERFACE targets that its targets
# link PRIVATE, so that they never reach code that is not ours (GoogleTest's
# among it):
# - project_warnings: the warnings that catch a narrowed or hidden value;
# - project_settings: those, and no exceptions and no RTTI, as the logic and
#   the programs are built everywhere (freestanding for DOS and wasm32).
# A platform's own flags are its rules' (targets/<platform>.cmake).
add_library(project_warnings INTERFACE)
target_compile_options(project_warnings INTERFACE
  "$<$<COMPILE_LANGUAGE:CXX>:-Wall;-Wextra;-Wconversion;-Wshadow>")
add_library(project_settings INTERFACE)
target_compile_options(project_settings INTERFACE
  "$<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions;-fno-rtti>")
target_link_libraries(project_settings INTERFACE project_warnings)
