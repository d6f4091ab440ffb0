# Helpers shared by every module's CMakeLists.txt.

set(KP_WARNINGS -Wall -Wextra -Werror)
# g++ 12 reports impossible overlaps inside std::string concatenation in
# optimised builds (a known false positive of that compiler release).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND KP_WARNINGS -Wno-restrict)
endif()

# Warnings as errors on our own code only.
function(kp_warnings target)
  target_compile_options(${target} PRIVATE ${KP_WARNINGS})
endfunction()

# Link flag for our shared libraries: every symbol resolved at link time.
# clang does not link the sanitizer runtimes into shared objects, so a
# clang sanitizer or fuzz build leaves those symbols to the program.
set(KP_NO_UNDEFINED -Wl,--no-undefined)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND (KP_SANITIZE OR KP_FUZZ))
  set(KP_NO_UNDEFINED "")
endif()

# Whether a module path (such as "raycode" or "editor/model") is selected by
# KP_MODULES: "all", the path itself, a folder above it, or a folder below it
# (so that "editor/model" also builds "editor").
function(kp_module_selected path out)
  set(sel FALSE)
  string(FIND "${path}" "platform/" is_platform)
  if(KP_MODULES STREQUAL "all" OR is_platform EQUAL 0)
    set(sel TRUE)
  else()
    foreach(m IN LISTS KP_MODULES)
      string(FIND "${path}/" "${m}/" at_path)
      string(FIND "${m}/" "${path}/" at_entry)
      if(at_path EQUAL 0 OR at_entry EQUAL 0)
        set(sel TRUE)
      endif()
    endforeach()
  endif()
  set(${out} ${sel} PARENT_SCOPE)
endfunction()

# Adds a module folder (path relative to the source root) with its tests and
# benchmarks, when it is selected; a module without its CMakeLists.txt fails
# the configure step. Tests live in tests/<path>, benchmarks in bench/<path>.
macro(kp_module path)
  kp_module_selected(${path} _kp_sel)
  if(_kp_sel)
    add_subdirectory(${CMAKE_SOURCE_DIR}/${path} ${CMAKE_BINARY_DIR}/${path})
    # Test folders also hold the fuzz targets, so a fuzz build enters them too.
    if((KP_BUILD_TESTS OR KP_FUZZ) AND EXISTS ${CMAKE_SOURCE_DIR}/tests/${path}/CMakeLists.txt)
      add_subdirectory(${CMAKE_SOURCE_DIR}/tests/${path} ${CMAKE_BINARY_DIR}/tests/${path})
    endif()
    if(KP_BUILD_BENCH AND EXISTS ${CMAKE_SOURCE_DIR}/bench/${path}/CMakeLists.txt)
      add_subdirectory(${CMAKE_SOURCE_DIR}/bench/${path} ${CMAKE_BINARY_DIR}/bench/${path})
    endif()
  endif()
endmacro()

set(KP_LSAN_SUPP ${CMAKE_SOURCE_DIR}/tests/lsan.supp)
set(KP_TSAN_SUPP ${CMAKE_SOURCE_DIR}/tests/tsan.supp)
set(KP_TEST_ENV
    "TSAN_OPTIONS=suppressions=${KP_TSAN_SUPP}:second_deadlock_stack=1"
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1"
    "LSAN_OPTIONS=suppressions=${KP_LSAN_SUPP}:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    "KP_SOURCE_DIR=${CMAKE_SOURCE_DIR}")

# kp_add_test(NAME name SOURCES ... [LIBS ...] [GUI])
# One GoogleTest executable, run as one ctest test. Each test gets its own
# HOME and XDG folders so that nothing touches the user's settings.
function(kp_add_test)
  cmake_parse_arguments(T "GUI" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT KP_BUILD_TESTS)
    # A fuzz build enters the test folders for their fuzz targets: the test
    # programs stay defined (their folders may add to them) but are neither
    # built nor run.
    add_executable(${T_NAME} EXCLUDE_FROM_ALL ${T_SOURCES})
  else()
    add_executable(${T_NAME} ${T_SOURCES})
  endif()
  kp_warnings(${T_NAME})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  if(NOT KP_BUILD_TESTS)
    return()
  endif()
  set(home ${CMAKE_BINARY_DIR}/testhome/${T_NAME})
  file(MAKE_DIRECTORY ${home})
  add_test(NAME ${T_NAME} COMMAND ${T_NAME} WORKING_DIRECTORY ${home})
  set(env ${KP_TEST_ENV} "HOME=${home}" "XDG_CONFIG_HOME=${home}/config"
          "XDG_DATA_HOME=${home}/data" "KP_TEST_HOME=${home}")
  set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 600)
  if(T_GUI)
    # GUI tests share one virtual display: simulated pointer and keys, focus
    # and drags of two tests at once would reach each other's windows.
    set_tests_properties(${T_NAME} PROPERTIES LABELS gui RESOURCE_LOCK x-display)
  endif()
endfunction()

# kp_add_fuzz(NAME name SOURCES ... [LIBS ...] CORPUS dir)
# A fuzz target defines LLVMFuzzerTestOneInput. With KP_FUZZ (clang) it links
# libFuzzer; otherwise it links a replay driver and ctest replays its corpus.
function(kp_add_fuzz)
  cmake_parse_arguments(F "" "NAME;CORPUS" "SOURCES;LIBS" ${ARGN})
  if(KP_FUZZ)
    add_executable(${F_NAME} ${F_SOURCES})
    target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(${F_NAME} ${F_SOURCES} ${CMAKE_SOURCE_DIR}/tests/fuzz_replay.cpp)
    add_test(NAME ${F_NAME}_replay COMMAND ${F_NAME} ${F_CORPUS})
    set_tests_properties(${F_NAME}_replay PROPERTIES ENVIRONMENT "${KP_TEST_ENV}" TIMEOUT 600)
  endif()
  kp_warnings(${F_NAME})
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  # kp_fuzz_all builds every fuzz target (and only what they need).
  set_property(GLOBAL APPEND PROPERTY KP_FUZZ_TARGETS ${F_NAME})
  # scripts/fuzz finds the seed corpus here.
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz-seeds/${F_NAME} "${F_CORPUS}")
endfunction()

# kp_add_bench(NAME name SOURCES ... [LIBS ...]): built always, run only by scripts/bench.
function(kp_add_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${B_NAME} ${B_SOURCES})
  kp_warnings(${B_NAME})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark)
  set_target_properties(${B_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
