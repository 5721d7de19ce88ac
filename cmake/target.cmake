# Target build: VantVideoDX9.dll for 32-bit Windows, the host stand-in and the Wine tests.
set(VANT_DEPS ${CMAKE_SOURCE_DIR}/build/deps)
set(VANT_PNG_PREFIX ${VANT_DEPS}/mingw-libpng)
set(VANT_GTEST_PREFIX ${VANT_DEPS}/mingw-gtest)

enable_language(RC)
add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:-msse2;-mfpmath=sse;-Wall;-Wextra;-Wno-unused-parameter;-Wno-cast-function-type>")
add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0501)
set(VANT_STATIC_RUNTIME -static-libgcc -static-libstdc++ -Wl,-Bstatic,--whole-archive -lwinpthread -Wl,--no-whole-archive,-Bdynamic)

find_library(VANT_PNG_LIB NAMES libpng16.a libpng.a PATHS ${VANT_PNG_PREFIX}/lib NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_library(VANT_ZLIB_LIB NAMES libz.a REQUIRED)

# Programs built here run under Wine (ctest, test discovery), each test in the shard
# ctest gives it when run with the shard resources (scripts/test.sh).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/wine-test.sh)

set(VANT_SYSTEM_LIBS d3d9 d3dx9 opengl32 gdi32 user32 comctl32 advapi32 shell32 winmm comdlg32 ole32 uuid)

# Everything of the plug-in, so tests can link it directly; the DLL takes it whole.
add_library(vant_target_core STATIC ${VANT_NEUTRAL_SOURCES} ${VANT_WINDOWS_SOURCES})
target_include_directories(vant_target_core PUBLIC ${CMAKE_SOURCE_DIR}/src ${VANT_PNG_PREFIX}/include)
target_link_libraries(vant_target_core PUBLIC ${VANT_PNG_LIB} ${VANT_ZLIB_LIB} ${VANT_SYSTEM_LIBS})

# The dialog templates of the configuration sheet go into the DLL as resources.
add_library(VantVideoDX9 SHARED ${CMAKE_SOURCE_DIR}/src/plugin/win/VantVideoDX9.def
            ${CMAKE_SOURCE_DIR}/src/config/win/config_sheet.rc)
target_include_directories(VantVideoDX9 PRIVATE ${CMAKE_SOURCE_DIR}/src)
set_target_properties(VantVideoDX9 PROPERTIES LINKER_LANGUAGE CXX)
set_target_properties(VantVideoDX9 PROPERTIES PREFIX "" OUTPUT_NAME VantVideoDX9
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
target_link_libraries(VantVideoDX9 PRIVATE -Wl,--whole-archive vant_target_core -Wl,--no-whole-archive
                      ${VANT_PNG_LIB} ${VANT_ZLIB_LIB} ${VANT_SYSTEM_LIBS} ${VANT_STATIC_RUNTIME})
target_link_options(VantVideoDX9 PRIVATE -Wl,--enable-stdcall-fixup -Wl,--kill-at)

# The host stand-in.
if(EXISTS ${CMAKE_SOURCE_DIR}/tools/replay-host/replay_host.cpp)
add_executable(replay-host ${CMAKE_SOURCE_DIR}/tools/replay-host/replay_host.cpp
               ${CMAKE_SOURCE_DIR}/tools/replay-host/host_machine.cpp
               ${CMAKE_SOURCE_DIR}/tools/replay-host/frame_buffer_calls.cpp
               ${CMAKE_SOURCE_DIR}/tools/capture/capture_file.cpp)
target_include_directories(replay-host PRIVATE ${CMAKE_SOURCE_DIR}/tools ${CMAKE_SOURCE_DIR}/src)
set_target_properties(replay-host PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
target_link_libraries(replay-host PRIVATE ${VANT_ZLIB_LIB} user32 gdi32 comctl32 advapi32 ${VANT_STATIC_RUNTIME})
# Its own screenshots of screen-update frames, written with the image kit.
target_sources(replay-host PRIVATE ${CMAKE_SOURCE_DIR}/tools/replay-host/window_picture.cpp
               ${CMAKE_SOURCE_DIR}/src/render/bmg_image.cpp ${CMAKE_SOURCE_DIR}/src/shell/debug_trace.cpp)
target_include_directories(replay-host PRIVATE ${VANT_PNG_PREFIX}/include)
target_link_libraries(replay-host PRIVATE ${VANT_PNG_LIB} ${VANT_ZLIB_LIB})
target_link_options(replay-host PRIVATE -mconsole)
endif()

# Sample-capture writer (builds the sample scenes the main job plays).
if(EXISTS ${CMAKE_SOURCE_DIR}/tools/capture/make_samples.cpp)
add_executable(make-samples ${CMAKE_SOURCE_DIR}/tools/capture/make_samples.cpp
               ${CMAKE_SOURCE_DIR}/tools/capture/capture_file.cpp ${CMAKE_SOURCE_DIR}/tools/capture/scene_builder.cpp)
target_include_directories(make-samples PRIVATE ${CMAKE_SOURCE_DIR}/tools ${CMAKE_SOURCE_DIR}/src)
set_target_properties(make-samples PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
target_link_libraries(make-samples PRIVATE ${VANT_ZLIB_LIB} ${VANT_STATIC_RUNTIME})
endif()

# Wine tests: GoogleTest built for the target; one executable, run under Wine by ctest.
file(GLOB_RECURSE VANT_WINE_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/wine/*.cpp)
file(GLOB VANT_WINE_CAPTURE_SOURCES ${CMAKE_SOURCE_DIR}/tools/capture/capture_file.cpp
     ${CMAKE_SOURCE_DIR}/tools/capture/scene_builder.cpp
     ${CMAKE_SOURCE_DIR}/tools/replay-host/host_machine.cpp
     ${CMAKE_SOURCE_DIR}/tools/replay-host/window_picture.cpp)
if(VANT_WINE_TESTS)
  add_executable(wine_tests ${VANT_WINE_TESTS} ${VANT_WINE_CAPTURE_SOURCES})
  target_include_directories(wine_tests PRIVATE ${VANT_GTEST_PREFIX}/include ${CMAKE_SOURCE_DIR}/tools
                             ${CMAKE_SOURCE_DIR}/tests/wine ${CMAKE_SOURCE_DIR}/tests/support)
  target_link_libraries(wine_tests PRIVATE vant_target_core ${VANT_GTEST_PREFIX}/lib/libgtest.a
                        ${VANT_PNG_LIB} ${VANT_ZLIB_LIB} ${VANT_SYSTEM_LIBS} ${VANT_STATIC_RUNTIME})
  target_link_options(wine_tests PRIVATE -mconsole)
  target_precompile_headers(wine_tests PRIVATE <gtest/gtest.h> <windows.h> <cstdio> <cstring>
                            <fstream> <memory> <string> <vector>)
  set_target_properties(wine_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  add_dependencies(wine_tests VantVideoDX9)
  foreach(tool replay-host make-samples)
    if(TARGET ${tool})
      add_dependencies(wine_tests ${tool})
    endif()
  endforeach()
  # Each test case runs in its own Wine process with a hard timeout, holding one Wine
  # shard (prefix and display) while it runs; the list of cases is read from the
  # executable (under Wine) when ctest starts, so new cases need no list.
  include(GoogleTest)
  gtest_discover_tests(wine_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 180
                       WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin
                       PROPERTIES TIMEOUT 120 RESOURCE_GROUPS "shard:1")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_SOURCE_DIR}/cmake/wine_test_costs.cmake)
endif()
