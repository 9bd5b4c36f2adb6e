# cmake -DDEST=<folder> -DFILES=<a;b;...> -P dist_payload.cmake
# Lays out the installer's payload folder afresh: each listed file that
# exists is copied in (a missing one is skipped, as the installer skips it).
file(REMOVE_RECURSE "${DEST}")
file(MAKE_DIRECTORY "${DEST}")
foreach(f IN LISTS FILES)
  if(EXISTS "${f}")
    file(COPY "${f}" DESTINATION "${DEST}")
    get_filename_component(n "${f}" NAME)
    message(STATUS "payload: ${n}")
  endif()
endforeach()
