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

# GUI tests start their own virtual X server (tests/with-own-display.sh),
# each on a free display, instead of sharing the one the test run was given.
option(KP_OWN_DISPLAY "Run each GUI test on a virtual X display of its own (Xvfb)" ON)
set(KP_OWN_DISPLAY_LAUNCHER sh ${CMAKE_SOURCE_DIR}/tests/with-own-display.sh)

# kp_add_test(NAME name SOURCES ... [LIBS ...] [GUI] [COST seconds]
#             [SHARDS n | PARTS filter...])
# One GoogleTest executable, run as one ctest test. Each test gets its own
# HOME and XDG folders so that nothing touches the user's settings.
# A long program may run as several ctest tests instead, name_1of3 ...
# name_3of3, each with a share of the program's tests, a home folder of its
# own and, for a GUI test, a display of its own, so that ctest -j runs the
# shares side by side:
#  - SHARDS n: GoogleTest's own sharding (GTEST_TOTAL_SHARDS and
#    GTEST_SHARD_INDEX): the i-th share runs every n-th test in the
#    program's order. Only for tests that need nothing an earlier test did.
#  - PARTS filter...: one share for each GoogleTest filter (such as
#    "Suite.*" or "A.*:B.*"), in the program's order, and a last share with
#    every test that no filter names, so that a new test always runs. For
#    tests that build on the ones before them: a filter keeps a whole story.
# COST is the seconds one ctest test of the program takes: ctest starts the
# most costly tests first (until its own timings of an earlier run take
# over). A GUI test without one counts 30 seconds, so that GUI tests, which
# take the longest, start before the others.
function(kp_add_test)
  cmake_parse_arguments(T "GUI" "NAME;SHARDS;COST" "SOURCES;LIBS;PARTS" ${ARGN})
  if(NOT KP_BUILD_TESTS)
    # A fuzz build enters the test folders for their fuzz targets: the test
    # programs stay defined (their folders may add to them) but are neither
    # built nor run.
    add_executable(${T_NAME} EXCLUDE_FROM_ALL ${T_SOURCES})
  else()
    add_executable(${T_NAME} ${T_SOURCES})
  endif()
  kp_warnings(${T_NAME})
  set_target_properties(${T_NAME} PROPERTIES KP_TEST_PROGRAM ON)
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  if(NOT KP_BUILD_TESTS)
    return()
  endif()
  if(T_GUI)
    set_target_properties(${T_NAME} PROPERTIES KP_GUI_TEST ON)
    if(KP_OWN_DISPLAY)
      # Each GUI test program on a virtual display of its own, so that GUI
      # tests run in parallel (see kp_finish_targets for launchers that a
      # folder sets itself).
      set_property(TARGET ${T_NAME} PROPERTY CROSSCOMPILING_EMULATOR ${KP_OWN_DISPLAY_LAUNCHER})
    endif()
  endif()
  # The environment that picks each share's tests.
  set(shares "")
  if(T_SHARDS AND T_PARTS)
    message(FATAL_ERROR "kp_add_test(${T_NAME}): SHARDS or PARTS, not both")
  elseif(T_SHARDS)
    if(NOT T_SHARDS MATCHES "^[1-9][0-9]*$")
      message(FATAL_ERROR "kp_add_test(${T_NAME}): SHARDS must be a whole number, not ${T_SHARDS}")
    endif()
    math(EXPR last "${T_SHARDS} - 1")
    foreach(i RANGE 0 ${last})
      list(APPEND shares "GTEST_TOTAL_SHARDS=${T_SHARDS}|GTEST_SHARD_INDEX=${i}")
    endforeach()
  elseif(T_PARTS)
    set(named "")
    foreach(filter IN LISTS T_PARTS)
      if(filter MATCHES "[-|;]" OR filter STREQUAL "")
        message(FATAL_ERROR "kp_add_test(${T_NAME}): a part is a filter of names, not '${filter}'")
      endif()
      list(APPEND shares "GTEST_FILTER=${filter}")
      string(APPEND named ":${filter}")
    endforeach()
    string(SUBSTRING "${named}" 1 -1 named)
    list(APPEND shares "GTEST_FILTER=-${named}")
  endif()
  list(LENGTH shares count)
  if(count EQUAL 0)
    # The whole program as one test.
    set(shares "-")
    set(count 1)
  endif()
  set(names "")
  set(i 0)
  foreach(share IN LISTS shares)
    math(EXPR i "${i} + 1")
    set(name ${T_NAME})
    set(env ${KP_TEST_ENV})
    if(count GREATER 1)
      set(name ${T_NAME}_${i}of${count})
      string(REPLACE "|" ";" share_env "${share}")
      list(APPEND env ${share_env})
    endif()
    set(home ${CMAKE_BINARY_DIR}/testhome/${name})
    file(MAKE_DIRECTORY ${home})
    add_test(NAME ${name} COMMAND ${T_NAME} WORKING_DIRECTORY ${home})
    list(APPEND env "HOME=${home}" "XDG_CONFIG_HOME=${home}/config" "XDG_DATA_HOME=${home}/data"
         "KP_TEST_HOME=${home}")
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 600)
    if(T_COST)
      set_tests_properties(${name} PROPERTIES COST ${T_COST})
    elseif(T_GUI)
      set_tests_properties(${name} PROPERTIES COST 30)
    endif()
    if(T_GUI)
      if(KP_OWN_DISPLAY)
        set_tests_properties(${name} PROPERTIES LABELS gui)
      else()
        # GUI tests share one virtual display: simulated pointer and keys,
        # focus and drags of two tests at once would reach each other's
        # windows.
        set_tests_properties(${name} PROPERTIES LABELS gui RESOURCE_LOCK x-display)
      endif()
    endif()
    list(APPEND names ${name})
  endforeach()
  set_property(GLOBAL PROPERTY KP_CTEST_NAMES_${T_NAME} ${names})
endfunction()

# kp_test_properties(program PROPERTIES prop value ...): set_tests_properties
# for every ctest test of a program made by kp_add_test (all its shards).
function(kp_test_properties program)
  get_property(names GLOBAL PROPERTY KP_CTEST_NAMES_${program})
  if(NOT names)
    message(FATAL_ERROR "kp_test_properties: ${program} is no test program of kp_add_test")
  endif()
  set_tests_properties(${names} ${ARGN})
endfunction()

# kp_test_loader_path(program folder [test...]): the loader's path
# (LD_LIBRARY_PATH) of every ctest test of a program made by kp_add_test, or
# of the named ones among its shares. The editor's conversions look there
# first for the libraries they load, as on a user's machine: the build's
# own (KP_STAGED_LIBRARY_FOLDER) or stand-ins under the same names.
function(kp_test_loader_path program folder)
  set(names ${ARGN})
  if(NOT names)
    get_property(names GLOBAL PROPERTY KP_CTEST_NAMES_${program})
  endif()
  if(names)
    set_property(TEST ${names} APPEND PROPERTY ENVIRONMENT "LD_LIBRARY_PATH=${folder}")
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
  target_include_directories(${B_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/bench)
  set_target_properties(${B_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# --- Unity builds --------------------------------------------------------------
# With KP_UNITY each target compiles its sources in batches: CMake writes one
# file per batch that includes several of the target's sources, so the
# headers they share are read, and their templates and inline functions
# compiled, once per batch instead of once per file. The files of a batch
# share one translation unit, so names at file scope (in anonymous
# namespaces, static functions, macros) must differ between the files of a
# target, and a test whose fixture is in an anonymous namespace is in that
# namespace too (g++ warns when a class outside derives from one inside, in
# a file that is not the one compiled). A file that cannot share (one whose
# macros or headers would reach the files after it, or one that a second
# target compiles too) is marked with the source property
# SKIP_UNITY_BUILD_INCLUSION, with the reason, and compiles alone. Each batch
# file compiles with its target's precompiled header (below) like any other
# source.
option(KP_UNITY "Compile each target's sources in batches (unity build)" ON)
set(KP_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per unity batch file")
macro(kp_unity_build)
  set(CMAKE_UNITY_BUILD ${KP_UNITY})
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${KP_UNITY_BATCH_SIZE})
endmacro()

# --- Precompiled headers -----------------------------------------------------
# The toolkit's and the test framework's headers are most of what each of our
# translation units compiles. With KP_PCH each is compiled once per build
# tree, by a small holder target, and reused by every target with the same
# compile flags (g++ needs the same -fPIC/-fPIE, sanitizer and debug
# settings). g++ ignores a header precompiled with other flags and reads the
# text instead, so a mismatch costs time, never a wrong build. clang refuses
# such a header outright, so its builds (scripts/fuzz) compile without.
option(KP_PCH "Precompile the standard library's, the toolkit's and the test framework's headers" ON)
set(KP_PCH_STD <algorithm> <array> <atomic> <chrono> <cstdint> <cstdio> <cstdlib> <cstring>
    <filesystem> <fstream> <functional> <map> <memory> <mutex> <optional> <set> <sstream>
    <string> <string_view> <thread> <unordered_map> <utility> <vector>)
set(KP_PCH_WX <wx/wx.h> <wx/uiaction.h> <wx/graphics.h> <wx/listctrl.h> <wx/treectrl.h>
    <wx/notebook.h> <wx/evtloop.h> <wx/dcbuffer.h> <wx/mstream.h> <wx/bookctrl.h>)
set(KP_PCH_TEST <gtest/gtest.h>)

# Creates the holders: kp_pch_std and kp_pch_wx for our libraries (-fPIC),
# kp_pch_test and kp_pch_test_wx for the test programs (-fPIE).
# Optimised builds (Release, and the ThreadSanitizer tree at -O1) compile
# without: g++ 12 reports false buffer-overflow warnings (-Wstringop-overflow)
# in the standard library's inlined code when that code comes from a
# precompiled header, which it leaves out when it reads the system headers.
function(kp_pch_holders)
  if(NOT KP_PCH OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR NOT CMAKE_BUILD_TYPE STREQUAL "Debug"
     OR KP_TSAN)
    return()
  endif()
  set(dir ${CMAKE_BINARY_DIR}/generated/pch)
  file(WRITE ${dir}/holder.cpp "// Compiles nothing: this target holds a precompiled header.\n")
  file(WRITE ${dir}/holder_main.cpp "int main() { return 0; }\n")
  add_library(kp_pch_std STATIC EXCLUDE_FROM_ALL ${dir}/holder.cpp)
  target_precompile_headers(kp_pch_std PRIVATE ${KP_PCH_STD})
  add_library(kp_pch_wx STATIC EXCLUDE_FROM_ALL ${dir}/holder.cpp)
  target_link_libraries(kp_pch_wx PRIVATE kp_wx)
  target_precompile_headers(kp_pch_wx PRIVATE ${KP_PCH_STD} ${KP_PCH_WX})
  if(KP_BUILD_TESTS)
    add_executable(kp_pch_test EXCLUDE_FROM_ALL ${dir}/holder_main.cpp)
    target_link_libraries(kp_pch_test PRIVATE GTest::gtest)
    target_precompile_headers(kp_pch_test PRIVATE ${KP_PCH_STD} ${KP_PCH_TEST})
    add_executable(kp_pch_test_wx EXCLUDE_FROM_ALL ${dir}/holder_main.cpp)
    target_link_libraries(kp_pch_test_wx PRIVATE kp_wx GTest::gtest)
    target_precompile_headers(kp_pch_test_wx PRIVATE ${KP_PCH_STD} ${KP_PCH_WX} ${KP_PCH_TEST})
  endif()
  # ccache caches a compile that uses a precompiled header only when it may
  # leave the header's macros and time stamps out of its hash (it hashes the
  # precompiled header's contents instead), and such a header is always newer
  # than the compile's start in a fresh tree. Only the targets with a
  # precompiled header compile so (kp_apply_pch).
  set(launcher "")
  if(KP_CCACHE)
    find_program(KP_ENV env REQUIRED)
    set(launcher ${KP_ENV} CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
        ${KP_CCACHE})
    foreach(t kp_pch_std kp_pch_wx kp_pch_test kp_pch_test_wx)
      if(TARGET ${t})
        set_property(TARGET ${t} PROPERTY CXX_COMPILER_LAUNCHER ${launcher})
      endif()
    endforeach()
  endif()
  set_property(GLOBAL PROPERTY KP_PCH_LAUNCHER "${launcher}")
  set_property(GLOBAL PROPERTY KP_PCH_READY ON)
endfunction()

# Whether a source of the target uses __DATE__, __TIME__ or __TIMESTAMP__:
# such a target keeps ccache's strict checks (and so no precompiled header),
# so that a cached object never carries an old build date.
function(kp_pch_uses_time_macros target out)
  get_target_property(srcs ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  set(result OFF)
  foreach(src IN LISTS srcs)
    if(src MATCHES "\\$<")
      continue()
    endif()
    if(NOT IS_ABSOLUTE "${src}")
      set(src "${dir}/${src}")
    endif()
    if(EXISTS "${src}" AND NOT IS_DIRECTORY "${src}")
      file(STRINGS "${src}" hits REGEX "__DATE__|__TIME__|__TIMESTAMP__")
      if(hits)
        set(result ON)
        break()
      endif()
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Whether a target compiles with the toolkit's flags: it links kp_wx, or
# something whose usage requirements carry them (followed transitively; the
# link-only dependencies of static libraries do not count).
function(kp_pch_uses_wx target out)
  get_property(known GLOBAL PROPERTY KP_PCH_WX_${target} SET)
  if(known)
    get_property(memo GLOBAL PROPERTY KP_PCH_WX_${target})
    set(${out} ${memo} PARENT_SCOPE)
    return()
  endif()
  set(result OFF)
  if(target STREQUAL "kp_wx")
    set(result ON)
  else()
    get_target_property(defs ${target} INTERFACE_COMPILE_DEFINITIONS)
    if(defs MATCHES "__WX")
      set(result ON)
    endif()
    if(NOT result)
      get_target_property(libs ${target} INTERFACE_LINK_LIBRARIES)
      if(NOT libs)
        set(libs "")
      endif()
      foreach(lib IN LISTS libs)
        if(lib MATCHES "^\\$<LINK_ONLY:" OR lib MATCHES "^::@" OR NOT TARGET "${lib}")
          continue()
        endif()
        kp_pch_uses_wx(${lib} dep)
        if(dep)
          set(result ON)
          break()
        endif()
      endforeach()
    endif()
  endif()
  set_property(GLOBAL PROPERTY KP_PCH_WX_${target} ${result})
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Same, for the compile flags of a target itself (its own link libraries).
function(kp_pch_target_uses_wx target out)
  set(result OFF)
  get_target_property(defs ${target} COMPILE_DEFINITIONS)
  if(defs MATCHES "__WX")
    set(result ON)
  endif()
  get_target_property(libs ${target} LINK_LIBRARIES)
  if(NOT libs)
    set(libs "")
  endif()
  foreach(lib IN LISTS libs)
    if(result)
      break()
    endif()
    if(lib MATCHES "^::@" OR NOT TARGET "${lib}")
      continue()
    endif()
    kp_pch_uses_wx(${lib} result)
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Gives every library and test program of ours the holder that matches its
# flags.
function(kp_apply_pch targets)
  get_property(ready GLOBAL PROPERTY KP_PCH_READY)
  if(NOT ready)
    return()
  endif()
  foreach(t IN LISTS targets)
    if(t MATCHES "^kp_pch_")
      continue()
    endif()
    get_target_property(type ${t} TYPE)
    get_target_property(srcs ${t} SOURCES)
    if(NOT srcs OR srcs MATCHES "\\.c(;|$)")
      continue()
    endif()
    get_target_property(pic ${t} POSITION_INDEPENDENT_CODE)
    get_target_property(is_test ${t} KP_TEST_PROGRAM)
    kp_pch_target_uses_wx(${t} wx)
    set(holder "")
    if(type STREQUAL "EXECUTABLE" AND is_test AND KP_BUILD_TESTS)
      set(holder kp_pch_test)
      if(wx)
        set(holder kp_pch_test_wx)
      endif()
    elseif(type MATCHES "^(STATIC|SHARED|MODULE|OBJECT)_LIBRARY$" AND pic)
      set(holder kp_pch_std)
      if(wx)
        set(holder kp_pch_wx)
      endif()
    endif()
    if(holder)
      kp_pch_uses_time_macros(${t} dated)
      if(dated)
        continue()
      endif()
      target_precompile_headers(${t} REUSE_FROM ${holder})
      get_property(launcher GLOBAL PROPERTY KP_PCH_LAUNCHER)
      if(launcher)
        set_property(TARGET ${t} PROPERTY CXX_COMPILER_LAUNCHER ${launcher})
      endif()
    endif()
  endforeach()
endfunction()

# A GUI test whose folder gave it a launcher of its own still gets its own
# display: the display's launcher runs first and starts the folder's one.
function(kp_own_display_for_launchers targets)
  if(NOT KP_OWN_DISPLAY)
    return()
  endif()
  foreach(t IN LISTS targets)
    get_target_property(gui ${t} KP_GUI_TEST)
    if(NOT gui)
      continue()
    endif()
    get_target_property(launcher ${t} CROSSCOMPILING_EMULATOR)
    if(NOT launcher)
      set(launcher "")
    endif()
    list(FIND launcher ${CMAKE_SOURCE_DIR}/tests/with-own-display.sh at)
    if(at EQUAL -1)
      set_property(TARGET ${t} PROPERTY CROSSCOMPILING_EMULATOR ${KP_OWN_DISPLAY_LAUNCHER} ${launcher})
    endif()
  endforeach()
endfunction()

# Runs last, once every folder and what it defers is read.
function(kp_finish_targets)
  set(dirs ${CMAKE_SOURCE_DIR})
  set(targets "")
  while(dirs)
    list(POP_FRONT dirs d)
    get_property(sub DIRECTORY ${d} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${sub})
    get_property(t DIRECTORY ${d} PROPERTY BUILDSYSTEM_TARGETS)
    list(APPEND targets ${t})
  endwhile()
  kp_apply_pch("${targets}")
  kp_own_display_for_launchers("${targets}")
endfunction()

# A GUI test program that starts the editor as the installed program starts
# (tests/EditorGuiKit.h): its own main over the editor's shell and the staged
# program folder. The program's views (device tree and canvas, with
# KP_WITH_VIEWS) and the simulator (KP_WITH_SIMULATOR) are added at the end
# of the configure, once every directory has made its targets. Libraries
# after the name are linked too.
function(kp_editor_gui_test name)
  find_package(SQLite3 REQUIRED)
  set_property(TARGET ${name} PROPERTY LINK_LIBRARIES
    editor_shell_ui irdb_factorygen SQLite::SQLite3 PkgConfig::CAIRO kp_onscreen_box GTest::gtest
    GTest::gmock ${ARGN})
  add_dependencies(${name} kp_program_folder)
  target_compile_definitions(${name} PRIVATE
    KP_STAGED_PROGRAM_FOLDER="${KP_STAGED_PROGRAM_FOLDER}")
  # A deferred call reads its arguments when it runs: the name goes in now.
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL kp_editor_gui_test_views [[${name}]])")
endfunction()

function(kp_editor_gui_test_views name)
  if(NOT TARGET editor_devicetree OR NOT TARGET editor_canvas)
    message(WARNING "${name} needs the device tree and the canvas")
    return()
  endif()
  target_sources(${name} PRIVATE ${KP_EDITOR_VIEWS_SOURCE})
  target_compile_definitions(${name} PRIVATE KP_WITH_VIEWS)
  target_link_libraries(${name} PRIVATE editor_devicetree editor_canvas editor_viewmodel_painters)
  if(TARGET editor_simulator)
    target_compile_definitions(${name} PRIVATE KP_WITH_SIMULATOR)
    target_link_libraries(${name} PRIVATE editor_simulator)
  endif()
endfunction()
