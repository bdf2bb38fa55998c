# Build-time options shared by every component: unity batches and precompiled headers. Neither
# changes what is compiled (same flags, same -ffp-contract=off); they only cut how often the
# standard library and the project's headers are parsed, instantiated and optimised.
#
# Unity batches: the sources of one target are put into buckets by a hash of their path, and each
# bucket compiles as one translation unit. A source's bucket depends only on its own path and on
# the power-of-two bucket count, so adding a source never moves the others (a doubling only
# splits buckets). A file-local name (anonymous namespace, `static`, file-scope `using`, macro)
# now meets those of its bucket's neighbours: equal names fail to compile ("redefinition",
# "conflicting declaration", "ambiguous"), and equal names of different signatures silently
# become overloads, so a call may pick the neighbour's helper. `make unity-check` (in CI) names
# every such pair; rename the helper, or list the source under UNITY_SKIP of its component so it
# compiles on its own. BRQ_UNITY=OFF compiles file by file.
option(BRQ_UNITY "Compile each target's sources in unity batches" ON)
set(BRQ_UNITY_BATCH 12 CACHE STRING "Largest mean number of sources per unity batch")
# The standard library (and GoogleTest in the test programs) is parsed once per target.
option(BRQ_PCH "Precompile the standard library headers per target" ON)
# The test programs are compiled with less optimisation than the libraries they test: the code
# under test keeps the build type's level, and the results are IEEE results at any level.
set(BRQ_TEST_OPTIMIZE "-O1" CACHE STRING "Optimisation flag of the test programs in Release builds")

set(BRQ_PCH_HEADERS <algorithm> <array> <cmath> <cstddef> <cstdint> <functional> <limits> <map>
    <memory> <optional> <set> <span> <stdexcept> <string> <string_view> <tuple> <unordered_map>
    <utility> <variant> <vector>)

# brq_unity(<target> [SKIP sources...]): SKIP holds absolute paths compiled on their own.
function(brq_unity target)
  cmake_parse_arguments(ARG "" "" "SKIP" ${ARGN})
  if(NOT BRQ_UNITY)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  list(LENGTH sources count)
  math(EXPR wanted "(${count} + ${BRQ_UNITY_BATCH} - 1) / ${BRQ_UNITY_BATCH}")
  set(buckets 1)
  while(buckets LESS wanted)
    math(EXPR buckets "${buckets} * 2")
  endwhile()
  foreach(source IN LISTS sources)
    if(source IN_LIST ARG_SKIP)
      continue()
    endif()
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${source})
    string(MD5 digest "${relative}")
    string(SUBSTRING "${digest}" 0 6 prefix)
    math(EXPR bucket "0x${prefix} % ${buckets}")
    set_property(SOURCE ${source} TARGET_DIRECTORY ${target} PROPERTY UNITY_GROUP "${target}_${bucket}")
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP
                                             UNITY_BUILD_RELOCATABLE ON)
endfunction()

# brq_pch(<target> [headers...]): the headers given (first, as they may set feature macros), then
# the standard library's.
function(brq_pch target)
  if(BRQ_PCH)
    target_precompile_headers(${target} PRIVATE ${ARGN} ${BRQ_PCH_HEADERS})
  endif()
endfunction()

# brq_component(<target> [DEPS targets...] [PRIVATE_DEPS targets...] [TEST_DEPS targets...]
#               [UNITY_SKIP sources...])
#
# One static library per component folder: headers under include/<namespace>/, sources anywhere
# under src/, GoogleTest sources under tests/ (one test executable per component, run by CTest).
# UNITY_SKIP lists sources, relative to the component folder, that compile outside the unity
# batches because a file-local name of theirs clashes with a neighbour's.
function(brq_component target)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;TEST_DEPS;UNITY_SKIP" ${ARGN})
  list(TRANSFORM ARG_UNITY_SKIP PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  if(NOT sources)  # headers only, so far
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                        PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  brq_unity(${target} SKIP ${ARG_UNITY_SKIP})
  brq_pch(${target})
  if(BRQ_TESTS)
    file(GLOB_RECURSE test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    if(test_sources)
      add_executable(${target}_tests ${test_sources})
      # Shared test helpers (brq_testing/...) beside each component's own.
      target_include_directories(${target}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests/cpp)
      target_link_libraries(${target}_tests PRIVATE ${target} ${ARG_TEST_DEPS} GTest::gtest_main)
      target_compile_options(${target}_tests PRIVATE $<$<CONFIG:Release>:${BRQ_TEST_OPTIMIZE}>)
      brq_unity(${target}_tests SKIP ${ARG_UNITY_SKIP})
      brq_pch(${target}_tests <gtest/gtest.h>)
      gtest_discover_tests(${target}_tests DISCOVERY_MODE PRE_TEST)
    endif()
  endif()
endfunction()
