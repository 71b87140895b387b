# Cross build for 32-bit ARM (armhf) with Debian's arm-linux-gnueabihf compiler and the armhf libraries installed
# beside the native ones through multiarch (scripts/setup-armhf.sh). The test binaries run under qemu-user-static,
# which is named here rather than relied on through binfmt.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)

set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)

# Libraries and their CMake/pkg-config files come from the armhf multiarch folders only; programs (javac, python3,
# the reference tools the tests call) are the build machine's own. Headers may come from the shared /usr/include,
# which multiarch keeps architecture-independent.
set(CMAKE_FIND_ROOT_PATH /usr/${CMAKE_LIBRARY_ARCHITECTURE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(CMAKE_IGNORE_PREFIX_PATH /usr/lib/x86_64-linux-gnu)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/pkgconfig:/usr/share/pkgconfig)

# The loader and the C library are the multiarch ones of the root (libc6:armhf, which the armhf libraries pull in):
# the cross compiler's copies under /usr/arm-linux-gnueabihf are another build of glibc, and its loader with the
# multiarch libc.so.6 crashes in pthread_create.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm-static -L /)
