# Unity build: each target's C++ sources are compiled in batches of up to
# VELLORA_UNITY_BATCH_SIZE files, one batch file including them all, so the
# headers every file includes (the JSON library, GoogleTest, Qt) are parsed
# once per batch instead of once per file.
#
# CMake's own unity build (CMAKE_UNITY_BUILD) writes absolute paths into its
# batch files, so their text changes with the folder the project was cloned to
# and ccache cannot reuse an object compiled in another clone. These batch files
# name each source relative to the batch file's own folder instead: the same
# text, hence the same cache entry, in every clone whose build folder sits in
# the same place inside the tree.
#
# Left out of batches, as CMake's own unity build does: sources marked
# SKIP_UNITY_BUILD_INCLUSION, generated sources, and sources with options,
# definitions or include folders of their own.

set(VELLORA_UNITY_BATCH_SIZE 16 CACHE STRING "Sources per unity batch")

function(_vellora_unity_collect_targets dir out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _vellora_unity_collect_targets("${sub}" sub_targets)
    list(APPEND targets ${sub_targets})
  endforeach()
  set(${out} "${targets}" PARENT_SCOPE)
endfunction()

function(_vellora_unity_batch_target target)
  get_target_property(type ${target} TYPE)
  if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
    return()
  endif()
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(binary_dir ${target} BINARY_DIR)
  get_target_property(sources ${target} SOURCES)

  set(batchable "")
  set(batchable_entries "")
  foreach(entry IN LISTS sources)
    if(entry MATCHES "\\$<" OR NOT entry MATCHES "\\.(cpp|cc|cxx)$")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH entry BASE_DIRECTORY "${source_dir}" NORMALIZE OUTPUT_VARIABLE path)
    set(own_settings FALSE)
    foreach(property SKIP_UNITY_BUILD_INCLUSION GENERATED COMPILE_OPTIONS COMPILE_DEFINITIONS
                     COMPILE_FLAGS INCLUDE_DIRECTORIES HEADER_FILE_ONLY)
      get_source_file_property(value "${path}" TARGET_DIRECTORY ${target} ${property})
      if(value)
        set(own_settings TRUE)
      endif()
    endforeach()
    if(NOT own_settings)
      list(APPEND batchable "${path}")
      list(APPEND batchable_entries "${entry}")
    endif()
  endforeach()
  list(LENGTH batchable count)
  if(count LESS 2)
    return()
  endif()

  set(batch_dir "${binary_dir}/${target}_unity")
  set(index 0)
  set(batch_files "")
  while(count GREATER 0)
    set(content "/* Unity batch of ${target}, written by the build: do not edit. */\n")
    set(taken 0)
    while(taken LESS VELLORA_UNITY_BATCH_SIZE AND count GREATER 0)
      list(POP_FRONT batchable path)
      file(RELATIVE_PATH relative "${batch_dir}" "${path}")
      string(APPEND content "#include \"${relative}\"\n")
      math(EXPR taken "${taken} + 1")
      math(EXPR count "${count} - 1")
    endwhile()
    set(batch "${batch_dir}/batch_${index}.cpp")
    # Written only when its text changes, so a new configure rebuilds nothing.
    file(CONFIGURE OUTPUT "${batch}" CONTENT "${content}" @ONLY)
    list(APPEND batch_files "${batch}")
    math(EXPR index "${index} + 1")
  endwhile()

  list(REMOVE_ITEM sources ${batchable_entries})
  list(APPEND sources ${batch_files})
  set_property(TARGET ${target} PROPERTY SOURCES "${sources}")
endfunction()

# Call once, at the end of the top-level CMakeLists.txt, after every target exists.
function(vellora_unity_build)
  _vellora_unity_collect_targets("${CMAKE_SOURCE_DIR}" targets)
  foreach(target IN LISTS targets)
    _vellora_unity_batch_target(${target})
  endforeach()
endfunction()
