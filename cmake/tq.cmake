# tq_library(NAME DIR [DEPS ...]): one static library over every source in DIR and its
# sub-folders (a library's own folders group its files by what they do). A `modules` folder holds
# libraries of their own, loaded at run time, and a `linked` folder the tables of libraries that
# only some programs link (static_deps.cmake): both stay out.
function(tq_library name dir)
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  list(FILTER _src EXCLUDE REGEX "^${dir}/(modules|linked)/")
  if(NOT _src)
    # A folder whose sources have not landed yet: headers only.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARGN})
    set_property(GLOBAL APPEND PROPERTY TQ_ENGINE_INTERFACES ${name})
    return()
  endif()
  add_library(${name} STATIC ${_src})
  set_property(GLOBAL APPEND PROPERTY TQ_ENGINE_LIBRARIES ${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARGN})
  tq_precompiled_headers(${name} library)
endfunction()

# The tests' own sources need no coverage hooks for the fuzzers (the engine libraries they link keep
# theirs), and compile a good part faster without them.
function(_tq_without_fuzzing_coverage target)
  get_target_property(_options ${target} COMPILE_OPTIONS)
  if(_options)
    list(REMOVE_ITEM _options -fsanitize=fuzzer-no-link)
    set_target_properties(${target} PROPERTIES COMPILE_OPTIONS "${_options}")
  endif()
endfunction()

# TQ_TESTS_UNOPTIMIZED: the tests' own sources (not the engine they test) are compiled without
# optimisation. GoogleTest's expansions take the optimiser most of a test binary's build time,
# while the work under test runs in the engine libraries; where a test's own loops (containers
# and sinks inlined from engine headers) carry its run time, tq_optimized_test_sources keeps the
# build's optimisation for that source.
option(TQ_TESTS_UNOPTIMIZED "Compile the test binaries' own sources with -O0" OFF)

# tq_optimized_test_sources(FILE...): test sources, relative to the calling folder, that keep
# the build's optimisation under TQ_TESTS_UNOPTIMIZED.
function(tq_optimized_test_sources)
  if(NOT TQ_TESTS_UNOPTIMIZED)
    return()
  endif()
  string(TOUPPER "${CMAKE_BUILD_TYPE}" _type)
  separate_arguments(_flags UNIX_COMMAND "${CMAKE_CXX_FLAGS_${_type}}")
  list(FILTER _flags INCLUDE REGEX "^-O")
  # The tests' precompiled header is made without optimisation, so these compile without it.
  set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "${_flags}" SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# tq_test(NAME DIR [DEPS ...]): one GoogleTest binary over every *_test.cpp in DIR.
function(tq_test name dir)
  file(GLOB _src CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT _src)
    return()
  endif()
  add_executable(${name} ${_src})
  target_link_libraries(${name} PRIVATE ${ARGN} tq_deployment GTest::gtest GTest::gtest_main Threads::Threads)
  _tq_without_fuzzing_coverage(${name})
  if(TQ_TESTS_UNOPTIMIZED)
    target_compile_options(${name} PRIVATE -O0)
  endif()
  tq_precompiled_headers(${name} test)
  target_compile_definitions(${name} PRIVATE
    TQ_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    TQ_SHARED_DIR="${PROJECT_SOURCE_DIR}/../shared")
  # GCC 12 at -O2 reports overlapping copies and overflows inside std::string concatenation
  # that cannot happen (its inlined length checks confuse the flow analysis); tests build
  # strings that way throughout, so those two checks stay off for them.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${name} PRIVATE -Wno-restrict -Wno-stringop-overflow)
  endif()
  # Every test runs with the resource packages of this build in place.
  if(TARGET tq_resources)
    add_dependencies(${name} tq_resources)
  endif()
  if(TQ_CTEST_PER_SUITE)
    # One entry per test suite, or per shard of eight tests of a larger one
    # (cmake/gtest_suites.cmake), written when the binary is linked.
    set(_ctest_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
    string(REPLACE ";" "," _costs "${TQ_TEST_SUITE_COSTS}")
    add_custom_command(TARGET ${name} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -D TEST_EXECUTABLE=$<TARGET_FILE:${name}> -D TEST_TARGET=${name}
              -D TEST_WORKING_DIR=${CMAKE_CURRENT_BINARY_DIR} -D TEST_TIMEOUT=300 -D TEST_SHARD_SIZE=8
              -D TEST_SUITE_COSTS=${_costs} -D CTEST_FILE=${_ctest_file}
              -P ${PROJECT_SOURCE_DIR}/cmake/gtest_suites.cmake
      BYPRODUCTS ${_ctest_file} VERBATIM)
    set(_include ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites_include.cmake)
    file(WRITE ${_include} "if(EXISTS \"${_ctest_file}\")\n  include(\"${_ctest_file}\")\n"
         "else()\n  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_include})
  else()
    include(GoogleTest)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  endif()
endfunction()

# tq_link(TARGET DEPS...): links a library made by tq_library, whether it has sources or not.
function(tq_link name)
  get_target_property(_type ${name} TYPE)
  if(_type STREQUAL "INTERFACE_LIBRARY")
    target_link_libraries(${name} INTERFACE ${ARGN})
  else()
    target_link_libraries(${name} PUBLIC ${ARGN})
  endif()
endfunction()

# Precompiled headers (TQ_PRECOMPILED_HEADERS): the standard library's headers that most sources
# include, and GoogleTest for the tests, are parsed once per build instead of once per source. A
# precompiled header is only taken by compiles of the same code model, so there are three: one for
# the libraries (position-independent code), one for the programs (position-independent
# executables) and one for the test binaries. Each is made in a small target of its own, cached by
# its full paths: a header names the files it was made from, so a header cached under paths made
# relative to another checkout would point into that checkout.
set(TQ_PCH_STD_HEADERS <algorithm> <atomic> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring>
    <forward_list> <functional> <limits> <map> <memory> <mutex> <new> <set> <string> <string_view>
    <utility> <vector>)
set(TQ_PCH_TEST_HEADERS <gtest/gtest.h> ${TQ_PCH_STD_HEADERS} <chrono> <filesystem> <fstream> <iterator>
    <random> <regex> <sstream> <thread>)

function(_tq_pch_target name kind)
  set(_src ${CMAKE_BINARY_DIR}/generated/pch_${kind}.cpp)
  file(CONFIGURE OUTPUT ${_src} CONTENT "// Makes the precompiled header of the ${kind} targets.\n")
  add_library(${name} OBJECT ${_src})
  if(CCACHE_PROGRAM)
    set_target_properties(${name} PROPERTIES CXX_COMPILER_LAUNCHER
      "env;-u;CCACHE_NOHASHDIR;CCACHE_BASEDIR=;CCACHE_HASHDIR=1;CCACHE_SLOPPINESS=pch_defines,time_macros;${CCACHE_PROGRAM}")
  endif()
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # The header then depends on the contents of its inputs only, which keeps the compiles that
    # use it cacheable.
    target_compile_options(${name} PRIVATE -Xclang -fno-pch-timestamp)
  endif()
  if(kind STREQUAL "library")
    target_precompile_headers(${name} PRIVATE ${TQ_PCH_STD_HEADERS})
  else()
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_compile_options(${name} PRIVATE ${CMAKE_CXX_COMPILE_OPTIONS_PIE})
    if(kind STREQUAL "test")
      _tq_without_fuzzing_coverage(${name})
      # Only compiles made with the same optimisation take the header.
      if(TQ_TESTS_UNOPTIMIZED)
        target_compile_options(${name} PRIVATE -O0)
      endif()
      target_link_libraries(${name} PRIVATE GTest::gtest)
      target_precompile_headers(${name} PRIVATE ${TQ_PCH_TEST_HEADERS})
    else()
      target_precompile_headers(${name} PRIVATE ${TQ_PCH_STD_HEADERS})
    endif()
  endif()
endfunction()

# tq_precompiled_headers(TARGET library|program|test): TARGET's C++ sources start from the
# precompiled header of its kind (nothing without TQ_PRECOMPILED_HEADERS).
function(tq_precompiled_headers target kind)
  if(NOT TQ_PRECOMPILED_HEADERS)
    return()
  endif()
  set(_owner tq_pch_${kind})
  if(NOT TARGET ${_owner})
    _tq_pch_target(${_owner} ${kind})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${_owner})
endfunction()

# The soname of a shared library file (what dlopen is given for a library loaded on first use),
# or its file name when the file carries none.
function(tq_library_soname out library)
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${library} OUTPUT_VARIABLE dump ERROR_QUIET)
  if(dump MATCHES "SONAME +([^ \n]+)")
    set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
  else()
    get_filename_component(name ${library} NAME)
    set(${out} ${name} PARENT_SCOPE)
  endif()
endfunction()
