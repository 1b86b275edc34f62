# tq_library(NAME DIR [DEPS ...]): one static library over every source in DIR and its
# sub-folders (a library's own folders group its files by what they do). A `modules` folder holds
# libraries of their own, loaded at run time, and stays out.
function(tq_library name dir)
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  list(FILTER _src EXCLUDE REGEX "^${dir}/modules/")
  if(NOT _src)
    # A folder whose sources have not landed yet: headers only.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARGN})
    return()
  endif()
  add_library(${name} STATIC ${_src})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARGN})
endfunction()

# tq_test(NAME DIR [DEPS ...]): one GoogleTest binary over every *_test.cpp in DIR.
function(tq_test name dir)
  file(GLOB _src CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT _src)
    return()
  endif()
  add_executable(${name} ${_src})
  target_link_libraries(${name} PRIVATE ${ARGN} tq_deployment GTest::gtest GTest::gtest_main Threads::Threads)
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
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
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
