# step-share-bench: the force-factor pass and the whole frame at each share
# of the divider and the reciprocal route; needs no display or GL.
find_package(benchmark QUIET)
if(NOT benchmark_FOUND)
  message(STATUS "Google Benchmark not found: step-share-bench is not built")
else()
  add_executable(step-share-bench ${CMAKE_CURRENT_LIST_DIR}/step_share_bench.cpp)
  target_link_libraries(step-share-bench PRIVATE gravity_simulation benchmark::benchmark)
endif()
