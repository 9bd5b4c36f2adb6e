# cmake -DDEST=<folder> -DFILES=<a;b;...> -P dist_payload.cmake
# Lays out the installer's payload folder afresh: each listed file that
# exists is copied in. A missing one is left out with a warning here (a build
# without Qt has no dashboard); the installer's Wine test fails on it.
file(REMOVE_RECURSE "${DEST}")
file(MAKE_DIRECTORY "${DEST}")
foreach(f IN LISTS FILES)
  if(EXISTS "${f}")
    file(COPY "${f}" DESTINATION "${DEST}")
    get_filename_component(n "${f}" NAME)
    message(STATUS "payload: ${n}")
  else()
    message(WARNING "payload: ${f} is missing and left out")
  endif()
endforeach()
