# Linux on ARM64 with Debian's g++-aarch64-linux-gnu: ostrel and marrick,
# linked statically with Debian's arm64 musl (musl-dev:arm64), by the rules of
# targets/posix.cmake, in aarch64/.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(TOOL_PLATFORM posix)
