# The translator: the logic every program shares, with no OS call. Every build
# takes its sources and flags from here: the native tools and the unit tests
# (the top-level CMakeLists.txt, targets/), the Windows and DOS sub-builds
# (targets/cross.cmake) and the fuzzer (tests/fuzz/). Its headers are found by
# the compiler, never listed.
set(TRANSLATOR_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/translator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lookup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/output.cpp)

# Built the same way for every platform, with the code around it: no
# exceptions, no RTTI, and the warnings that catch a narrowed or hidden value.
set(TRANSLATOR_FLAGS -fno-exceptions -fno-rtti -Wall -Wextra -Wconversion -Wshadow)

