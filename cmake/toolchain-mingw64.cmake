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

# Libraries Debian has no mingw build of are made from Debian's source once
# per machine, in the cache folder, by a tools/build_mingw_*.sh script.
# VELLORA_MINGW_<NAME>_DIR (cache variable or environment) names the build;
# otherwise the newest finished one (its stamp is written last) is used.
function(vellora_cached_mingw_library variable folder_glob description)
  if(NOT ${variable} AND DEFINED ENV{${variable}})
    set(${variable} "$ENV{${variable}}")
  endif()
  if(NOT ${variable})
    if(DEFINED ENV{VELLORA_CACHE_DIR})
      set(_cache "$ENV{VELLORA_CACHE_DIR}")
    else()
      set(_cache /var/cache/vellora)
    endif()
    file(GLOB _stamps "${_cache}/${folder_glob}/.built")
    if(_stamps)
      list(SORT _stamps COMPARE NATURAL ORDER DESCENDING)
      list(GET _stamps 0 _stamp)
      get_filename_component(${variable} "${_stamp}" DIRECTORY)
    endif()
  endif()
  if(${variable})
    set(${variable} "${${variable}}" CACHE PATH "${description}" FORCE)
    list(APPEND CMAKE_FIND_ROOT_PATH "${${variable}}")
    set(CMAKE_FIND_ROOT_PATH "${CMAKE_FIND_ROOT_PATH}" PARENT_SCOPE)
  endif()
endfunction()

# OpenSSL for the HTTPS server (tools/build_mingw_openssl.sh).
vellora_cached_mingw_library(VELLORA_MINGW_OPENSSL_DIR "openssl-mingw-*" "OpenSSL built for mingw-w64")
if(VELLORA_MINGW_OPENSSL_DIR)
  set(OPENSSL_USE_STATIC_LIBS TRUE)
endif()
# SQLite for the print-job store (tools/build_mingw_sqlite.sh).
vellora_cached_mingw_library(VELLORA_MINGW_SQLITE_DIR "sqlite-mingw-*" "SQLite built for mingw-w64")
# Nayuki's QR code generator for QR codes drawn as pictures (tools/build_mingw_qrcodegen.sh).
vellora_cached_mingw_library(VELLORA_MINGW_QRCODEGEN_DIR "qrcodegen-mingw-*" "QR code generator built for mingw-w64")

# Header-only and source-only packages of the Linux host, each exposed with
# its own include folder only (see cross/).
set(nlohmann_json_DIR ${CMAKE_CURRENT_LIST_DIR}/cross/nlohmann_json)
set(stb_DIR ${CMAKE_CURRENT_LIST_DIR}/cross/stb)
set(GTest_DIR ${CMAKE_CURRENT_LIST_DIR}/cross/GTest)
# zlib is a compiled library of the mingw sysroot, linked statically (see cross/ZLIB).
set(ZLIB_DIR ${CMAKE_CURRENT_LIST_DIR}/cross/ZLIB)

# ctest runs every test program through Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tools/wine_exec.sh)
