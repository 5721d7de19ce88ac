# Native build: the Windows-free code as a static library with its unit tests.
find_package(GTest REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(Threads REQUIRED)
include(GoogleTest)

set(VANT_WARNINGS -Wall -Wextra -Wno-unused-parameter)
if(VANT_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(VANT_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86|AMD64|i686")
  add_compile_options(-msse2)
endif()

add_library(vant_core STATIC ${VANT_NEUTRAL_SOURCES})
target_include_directories(vant_core PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_compile_options(vant_core PRIVATE ${VANT_WARNINGS})
target_link_libraries(vant_core PUBLIC ZLIB::ZLIB PNG::PNG Threads::Threads)

# Test support shared by every native test binary (fakes of the platform services).
file(GLOB VANT_TEST_SUPPORT CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
file(GLOB VANT_CAPTURE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/capture/capture_file.cpp
     ${CMAKE_SOURCE_DIR}/tools/capture/scene_builder.cpp)
add_library(vant_test_support STATIC ${VANT_TEST_SUPPORT} ${VANT_CAPTURE_SOURCES})
target_include_directories(vant_test_support PUBLIC ${CMAKE_SOURCE_DIR}/tests/support ${CMAKE_SOURCE_DIR}/tools)
target_link_libraries(vant_test_support PUBLIC vant_core GTest::gtest)
target_compile_options(vant_test_support PRIVATE ${VANT_WARNINGS})
# GoogleTest and the library headers most tests include, compiled once and shared by
# every test binary.
target_precompile_headers(vant_test_support PRIVATE <gtest/gtest.h> <cmath> <cstdint> <cstring>
                          <fstream> <functional> <memory> <string> <vector>)

# One test binary per subsystem folder under tests/native.
file(GLOB VANT_TEST_DIRS LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/tests/native/*)
foreach(dir ${VANT_TEST_DIRS})
  if(IS_DIRECTORY ${dir})
    get_filename_component(name ${dir} NAME)
    file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${dir}/*.cpp)
    if(tests)
      add_executable(test_${name} ${tests})
      target_compile_options(test_${name} PRIVATE ${VANT_WARNINGS})
      target_link_libraries(test_${name} PRIVATE vant_test_support GTest::gtest_main)
      target_precompile_headers(test_${name} REUSE_FROM vant_test_support)
      gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
    endif()
  endif()
endforeach()

# The display-list fuzzer's seeds, made from the scene captures (scripts/fuzz.sh runs it).
add_executable(make-display-list-seeds ${CMAKE_SOURCE_DIR}/tests/fuzz/seeds/make_display_list_seeds.cpp)
target_compile_options(make-display-list-seeds PRIVATE ${VANT_WARNINGS})
target_link_libraries(make-display-list-seeds PRIVATE vant_test_support)

# Benchmarks (Google Benchmark), built when the library is present; not run by ctest.
find_package(benchmark QUIET)
file(GLOB VANT_BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/bench/*.cpp)
if(benchmark_FOUND AND VANT_BENCH_SOURCES AND NOT VANT_SANITIZE)
  add_executable(vant_bench ${VANT_BENCH_SOURCES})
  target_link_libraries(vant_bench PRIVATE vant_core benchmark::benchmark benchmark::benchmark_main)
endif()

# libFuzzer targets (tests/fuzz/*.cpp), one executable each, in the fuzz configuration.
if(VANT_FUZZ)
  file(GLOB VANT_FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fuzz/*.cpp)
  # What the fuzz configuration builds (scripts/build.sh): the fuzz targets and their seed maker.
  add_custom_target(fuzzers)
  add_dependencies(fuzzers make-display-list-seeds)
  foreach(src ${VANT_FUZZ_SOURCES})
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src})
    target_link_libraries(${name} PRIVATE vant_test_support)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_dependencies(fuzzers ${name})
  endforeach()
endif()
