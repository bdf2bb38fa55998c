# brq_fuzz_replay(<name> <entry source> <library> [INCLUDE dirs...])
#
# A libFuzzer entry file built with the ordinary compiler and a small replay main, and one CTest
# test that feeds it every file of fuzz/corpus/<name> and fuzz/regressions/<name> (the inputs of
# past findings) beside the entry file.
function(brq_fuzz_replay name source library)
  cmake_parse_arguments(ARG "" "" "INCLUDE" ${ARGN})
  set(target fuzz_replay_${name})
  add_executable(${target} ${source} ${PROJECT_SOURCE_DIR}/cmake/fuzz_replay_main.cpp)
  target_include_directories(${target} PRIVATE ${ARG_INCLUDE})
  target_link_libraries(${target} PRIVATE ${library})
  add_test(NAME fuzz_replay.${name}
           COMMAND ${target} ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name}
                   ${CMAKE_CURRENT_SOURCE_DIR}/regressions/${name})
endfunction()
