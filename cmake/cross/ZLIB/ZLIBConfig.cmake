# zlib for the Windows cross build: Debian's libz-mingw-w64-dev, linked
# statically (the programs are self-contained, no zlib1.dll beside them), its
# two headers exposed through a folder of their own.
if(NOT TARGET ZLIB::ZLIB)
  set(_vellora_zlib_root /usr/${VELLORA_MINGW_TRIPLE})
  if(NOT EXISTS ${_vellora_zlib_root}/include/zlib.h OR NOT EXISTS ${_vellora_zlib_root}/lib/libz.a)
    message(FATAL_ERROR "ZLIB: ${_vellora_zlib_root} has no zlib (run tools/setup.sh)")
  endif()
  set(_vellora_zlib_headers ${CMAKE_BINARY_DIR}/host_headers/zlib)
  file(MAKE_DIRECTORY ${_vellora_zlib_headers})
  foreach(header zlib.h zconf.h)
    file(CREATE_LINK ${_vellora_zlib_root}/include/${header} ${_vellora_zlib_headers}/${header} SYMBOLIC)
  endforeach()
  add_library(ZLIB::ZLIB STATIC IMPORTED GLOBAL)
  set_target_properties(ZLIB::ZLIB PROPERTIES
    IMPORTED_LOCATION ${_vellora_zlib_root}/lib/libz.a
    INTERFACE_INCLUDE_DIRECTORIES ${_vellora_zlib_headers})
endif()
set(ZLIB_FOUND TRUE)
