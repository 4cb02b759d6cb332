# gravity-bench: headless timing of the gravity step; needs no display or GL.

# JSON through nlohmann-json (header only). A cross build cannot take the
# host's package as it is, since its include directory is the host's
# /usr/include: it gets a folder of its own holding only the library's
# headers, linked to where the package put them.
if(CMAKE_CROSSCOMPILING)
  set(GRAVITY_NLOHMANN_JSON_INCLUDE /usr/include/nlohmann CACHE PATH
      "nlohmann-json's header folder (the one holding json.hpp) for cross builds")
  if(NOT EXISTS ${GRAVITY_NLOHMANN_JSON_INCLUDE}/json.hpp)
    message(FATAL_ERROR "no json.hpp in ${GRAVITY_NLOHMANN_JSON_INCLUDE}: install nlohmann-json3-dev")
  endif()
  set(gravity_json_include ${CMAKE_BINARY_DIR}/nlohmann-json-include)
  file(MAKE_DIRECTORY ${gravity_json_include})
  file(CREATE_LINK ${GRAVITY_NLOHMANN_JSON_INCLUDE} ${gravity_json_include}/nlohmann SYMBOLIC)
  add_library(gravity_nlohmann_json INTERFACE)
  target_include_directories(gravity_nlohmann_json SYSTEM INTERFACE ${gravity_json_include})
else()
  find_package(nlohmann_json 3 REQUIRED)
  add_library(gravity_nlohmann_json INTERFACE)
  target_link_libraries(gravity_nlohmann_json INTERFACE nlohmann_json::nlohmann_json)
endif()

# The statistics and the rank test, the rounds' loop and its stopping rule,
# the count, the load figures, the machine's context (both from the first
# lines of system files), the report, its JSON and text, the bounded read of
# a result file, and the comparison of two reports: tested alone
# (tests/bench).
add_library(gravity_bench_core
  ${CMAKE_CURRENT_LIST_DIR}/bench_stats.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rank_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bounded_read.cpp
  ${CMAKE_CURRENT_LIST_DIR}/first_line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/machine_context.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bench_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/count_from_cost.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cpu_load.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bench_json.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bench_compare.cpp
  ${CMAKE_CURRENT_LIST_DIR}/progress_line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/timed_series.cpp)
target_include_directories(gravity_bench_core PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(gravity_bench_core PUBLIC gravity_nlohmann_json)

# The program: its options, the frames on the step, the count, and main.
add_executable(gravity-bench
  ${CMAKE_CURRENT_LIST_DIR}/gravity_bench.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bench_options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/step_frames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/count_measurement.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fmaf_chains.cpp)
target_link_libraries(gravity-bench PRIVATE gravity_bench_core gravity_simulation gravity_cpu)

# The flags the step was compiled with, for the report.
string(TOUPPER "${CMAKE_BUILD_TYPE}" gravity_bench_config)
get_directory_property(gravity_bench_options COMPILE_OPTIONS)
list(JOIN gravity_bench_options " " gravity_bench_options)
string(STRIP "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${gravity_bench_config}} ${gravity_bench_options}"
       gravity_bench_flags)
target_compile_definitions(gravity-bench PRIVATE "GRAVITY_BENCH_FLAGS=\"${gravity_bench_flags}\"")
target_compile_definitions(gravity-bench PRIVATE "GRAVITY_VERSION=\"${PROJECT_VERSION}\"")
install(TARGETS gravity-bench RUNTIME DESTINATION ${GRAVITY_INSTALL_BINDIR})
