# Exposes a header-only package of the Linux host to the Windows cross build.
# Adding /usr/include to the mingw include path would let glibc headers shadow
# the Windows ones, so each package gets a folder of its own in the build tree
# holding links to just its headers.
#
#   vellora_host_headers(<imported target> <folder under /usr/include>... [RAW <extra include folder>...])
function(vellora_host_headers target)
  cmake_parse_arguments(ARG "" "" "RAW" ${ARGN})
  if(TARGET ${target})
    return()
  endif()
  string(MAKE_C_IDENTIFIER "${target}" folder_name)
  set(folder ${CMAKE_BINARY_DIR}/host_headers/${folder_name})
  file(MAKE_DIRECTORY ${folder})
  foreach(sub IN LISTS ARG_UNPARSED_ARGUMENTS)
    if(NOT IS_DIRECTORY /usr/include/${sub})
      message(FATAL_ERROR "${target}: /usr/include/${sub} is missing (run tools/setup.sh)")
    endif()
    file(CREATE_LINK /usr/include/${sub} ${folder}/${sub} SYMBOLIC)
  endforeach()
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${folder};${ARG_RAW}")
endfunction()
