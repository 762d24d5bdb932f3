# Unity builds (VELDRANE_UNITY, which the scripts turn on): each target's
# sources compile as one translation unit, so the headers they share are
# parsed, and the templates they use instantiated, once per target instead of
# once per file. Against batches of eight files this takes another third off
# the compile time, and a clash between two files of a target shows at once,
# not only when a new file moves them into the same batch.
#
# What this asks of a source file: the names it keeps to itself (its unnamed
# namespace, its file-scope namespace aliases) must not repeat another file's
# within the same target, with a different meaning. A file with a file-wide
# using-directive ("using namespace x;" at the start of a line) compiles on its
# own, since the directive would reach the files after it in the unit;
# veldrane_unity_exclusions() finds such files itself.
option(VELDRANE_UNITY "Compile each target's sources as one unit (faster full builds)" OFF)
if(VELDRANE_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  if(NOT DEFINED CACHE{CMAKE_UNITY_BUILD_BATCH_SIZE})
    set(CMAKE_UNITY_BUILD_BATCH_SIZE 0)
  endif()
endif()

# The targets defined in DIR and the folders below it.
function(veldrane_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    veldrane_targets_below(${sub} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Marks every source of the project's targets that holds a file-wide
# using-directive to be compiled alone.
function(veldrane_unity_exclusions)
  if(NOT VELDRANE_UNITY)
    return()
  endif()
  veldrane_targets_below(${CMAKE_SOURCE_DIR} targets)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(source_dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    foreach(source ${sources})
      if(NOT source MATCHES "\\.(cpp|cc)$")
        continue()
      endif()
      if(NOT IS_ABSOLUTE ${source})
        set(source ${source_dir}/${source})
      endif()
      if(NOT source MATCHES "^${CMAKE_SOURCE_DIR}/")
        continue()
      endif()
      file(STRINGS ${source} directives REGEX "^using namespace ")
      if(directives)
        set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endforeach()
endfunction()
