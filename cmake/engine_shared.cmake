# TQ_ENGINE_SHARED: the engine's static libraries are linked whole into one shared library,
# tq_engine, and every program of the build (tests, fuzzers, benchmarks, the sample host) links
# that library in their place.
#
# Linked statically, each of the hundred test and fuzzing programs carries its own copy of nearly
# the whole engine: an instrumented build then writes some 10 GB of programs and spends much of a
# two-core run linking them. With the shared library it writes the engine once. The libraries
# themselves are unchanged, so the programs run the same code; the option only changes how they
# are put together.
#
# tq_engine_shared() is called once every target exists.

# Items of a link list that name engine libraries, with $<LINK_ONLY:...> and the directory
# markers CMake puts around links made from another folder taken off.
function(_tq_bare_link_item out item)
  string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" bare "${item}")
  set(${out} "${bare}" PARENT_SCOPE)
endfunction()

# Replaces the engine libraries in property `property` of `target` by tq_engine.
function(_tq_relink target property engine_set)
  get_target_property(items ${target} ${property})
  if(NOT items)
    return()
  endif()
  set(result "")
  set(linked OFF)
  foreach(item IN LISTS items)
    _tq_bare_link_item(bare "${item}")
    if(bare IN_LIST engine_set)
      if(NOT linked)
        list(APPEND result tq_engine)
        set(linked ON)
      endif()
    else()
      list(APPEND result "${item}")
    endif()
  endforeach()
  set_property(TARGET ${target} PROPERTY ${property} "${result}")
endfunction()

function(_tq_all_targets out dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _tq_all_targets(more ${sub})
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(tq_engine_shared)
  get_property(libs GLOBAL PROPERTY TQ_ENGINE_LIBRARIES)
  get_property(interfaces GLOBAL PROPERTY TQ_ENGINE_INTERFACES)
  set(engine_set ${libs} ${interfaces})

  # What the engine libraries link besides one another: the system libraries.
  set(external "")
  set(includes ${PROJECT_SOURCE_DIR})
  set(definitions "")
  foreach(lib IN LISTS engine_set)
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(items ${lib} ${property})
      foreach(item IN LISTS items)
        _tq_bare_link_item(bare "${item}")
        if(NOT bare MATCHES "^::@" AND NOT bare IN_LIST engine_set AND NOT bare IN_LIST external)
          list(APPEND external "${bare}")
        endif()
      endforeach()
    endforeach()
    get_target_property(dirs ${lib} INTERFACE_INCLUDE_DIRECTORIES)
    if(dirs)
      list(APPEND includes ${dirs})
    endif()
    get_target_property(defs ${lib} INTERFACE_COMPILE_DEFINITIONS)
    if(defs)
      list(APPEND definitions ${defs})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES includes)
  list(REMOVE_DUPLICATES definitions)

  set(src ${CMAKE_BINARY_DIR}/generated/engine_shared.cpp)
  file(CONFIGURE OUTPUT ${src} CONTENT "// The engine's libraries, linked whole into one shared library.\n")
  add_library(tq_engine SHARED ${src})
  set(whole "")
  foreach(lib IN LISTS libs)
    list(APPEND whole "$<TARGET_FILE:${lib}>")
  endforeach()
  target_link_libraries(tq_engine PRIVATE -Wl,--whole-archive ${whole} -Wl,--no-whole-archive)
  add_dependencies(tq_engine ${libs})
  target_link_libraries(tq_engine PUBLIC ${external})
  target_include_directories(tq_engine PUBLIC ${includes})
  if(definitions)
    target_compile_definitions(tq_engine PUBLIC ${definitions})
  endif()

  _tq_all_targets(targets ${PROJECT_SOURCE_DIR})
  foreach(target IN LISTS targets)
    if(target IN_LIST engine_set OR target STREQUAL "tq_engine")
      continue()
    endif()
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      _tq_relink(${target} LINK_LIBRARIES "${engine_set}")
    endif()
    _tq_relink(${target} INTERFACE_LINK_LIBRARIES "${engine_set}")
  endforeach()
endfunction()
