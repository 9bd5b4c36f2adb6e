# Cross build for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64-posix):
# the whole Vellora.exe, the Windows seams and the tests, run under Wine.
#
#   cmake --preset windows-cross && cmake --build --preset windows-cross && ctest --preset windows-cross
#
# The posix flavour of the compiler is the one whose libstdc++ has std::thread and std::mutex.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VELLORA_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VELLORA_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELLORA_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VELLORA_MINGW_TRIPLE}-windres)

# Headers and libraries come from the mingw sysroot only: a Linux header or
# library (libcups, libbluetooth, glibc) must never leak into a Windows program.
set(CMAKE_FIND_ROOT_PATH /usr/${VELLORA_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config sees only the cross packages below, never the host's .pc files.
set(ENV{PKG_CONFIG_LIBDIR} ${CMAKE_CURRENT_LIST_DIR}/cross/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# Self-contained executables: no libstdc++, libgcc or winpthread DLL to ship
# beside them, or for Wine to find.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# OpenSSL for the HTTPS server: Debian has no mingw build, so
# tools/build_mingw_openssl.sh makes static libraries from Debian's source
# once per machine, in the cache folder. VELLORA_MINGW_OPENSSL_DIR (cache
# variable or environment) names it; otherwise the newest build in the cache.
if(NOT VELLORA_MINGW_OPENSSL_DIR AND DEFINED ENV{VELLORA_MINGW_OPENSSL_DIR})
  set(VELLORA_MINGW_OPENSSL_DIR "$ENV{VELLORA_MINGW_OPENSSL_DIR}")
endif()
if(NOT VELLORA_MINGW_OPENSSL_DIR)
  if(DEFINED ENV{VELLORA_CACHE_DIR})
    set(_vellora_cache "$ENV{VELLORA_CACHE_DIR}")
  else()
    set(_vellora_cache /var/cache/vellora)
  endif()
  file(GLOB _vellora_openssl_stamps "${_vellora_cache}/openssl-mingw-*/.built")
  if(_vellora_openssl_stamps)
    list(SORT _vellora_openssl_stamps COMPARE NATURAL ORDER DESCENDING)
    list(GET _vellora_openssl_stamps 0 _vellora_openssl_stamp)
    get_filename_component(VELLORA_MINGW_OPENSSL_DIR "${_vellora_openssl_stamp}" DIRECTORY)
  endif()
endif()
if(VELLORA_MINGW_OPENSSL_DIR)
  set(VELLORA_MINGW_OPENSSL_DIR "${VELLORA_MINGW_OPENSSL_DIR}" CACHE PATH "OpenSSL built for mingw-w64" FORCE)
  list(APPEND CMAKE_FIND_ROOT_PATH "${VELLORA_MINGW_OPENSSL_DIR}")
  set(OPENSSL_USE_STATIC_LIBS TRUE)
endif()

# Header-only and source-only packages of the Linux host, each exposed with
# its own include folder only (see cross/).
set(nlohmann_json_DIR ${CMAKE_CURRENT_LIST_DIR}/cross/nlohmann_json)
set(stb_DIR ${CMAKE_CURRENT_LIST_DIR}/cross/stb)
set(GTest_DIR ${CMAKE_CURRENT_LIST_DIR}/cross/GTest)

# ctest runs every test program through Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tools/wine_exec.sh)
