# aarch64 Linux cross build on Debian 12: g++-aarch64-linux-gnu and the :arm64 -dev packages in
# the multiarch layout (no separate sysroot); target programs run under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Libraries and CMake packages come from <prefix>/lib/aarch64-linux-gnu only, never from the
# amd64 twin directory, even when the amd64 -dev packages are installed beside them.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkgconf's per-target wrapper searches only the aarch64 and architecture-independent .pc files;
# the host's pkg-config would hand out amd64 libraries.
find_program(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config REQUIRED)

# ctest and gtest_discover_tests run aarch64 programs through this. A cache entry, so that
# -DCMAKE_CROSSCOMPILING_EMULATOR=... on the command line replaces it.
find_program(QEMU_AARCH64 NAMES qemu-aarch64-static qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${QEMU_AARCH64};-L;/" CACHE STRING "runs aarch64 programs")
