# Adds every direct subfolder of DIR that holds a CMakeLists.txt, in name order.
function(mox_add_subdirectories dir)
  file(GLOB lists RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/${dir} ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*/CMakeLists.txt)
  list(SORT lists)
  foreach(l IN LISTS lists)
    get_filename_component(sub ${l} DIRECTORY)
    add_subdirectory(${dir}/${sub})
  endforeach()
endfunction()

set(MOX_HELPERS_DIR ${CMAKE_CURRENT_LIST_DIR})

# Two checks that can bracket a test run: the first notes what the caller's
# temporary folder and HOME hold, the last fails when the run added anything
# there or left anything in the tests' own folders (build/test-tmp). Each test
# already runs in private folders and fails when it leaves anything in them
# (run-test.sh); this scan also catches a test that writes by a full path
# outside them. It only means something where nothing else writes to /tmp and
# HOME meanwhile, so it runs when MOX_TEST_HYGIENE_SCAN=1 (as .ci/run sets it)
# and is skipped otherwise.
function(mox_add_test_hygiene_check)
  get_property(done GLOBAL PROPERTY MOX_TEST_HYGIENE_ADDED)
  if(done)
    return()
  endif()
  set_property(GLOBAL PROPERTY MOX_TEST_HYGIENE_ADDED TRUE)
  set(script ${MOX_HELPERS_DIR}/test-hygiene.sh)
  set(folders ${CMAKE_BINARY_DIR}/test-tmp)
  add_test(NAME test_hygiene_before COMMAND sh ${script} before ${folders}/.hygiene ${folders})
  add_test(NAME test_hygiene_after COMMAND sh ${script} after ${folders}/.hygiene ${folders})
  set_tests_properties(test_hygiene_before PROPERTIES FIXTURES_SETUP mox_test_hygiene LABELS hygiene TIMEOUT 60
                       SKIP_RETURN_CODE 77)
  set_tests_properties(test_hygiene_after PROPERTIES FIXTURES_CLEANUP mox_test_hygiene LABELS hygiene TIMEOUT 60
                       SKIP_RETURN_CODE 77)
endfunction()

# What every window test links: the removal of the file dialog's memory that Qt
# leaves in the test's HOME where it was not before (tests/support/FileDialogMemory.cpp). An object
# library, so the linker keeps its registration.
function(mox_add_window_test_support)
  if(TARGET mox_window_test_support)
    return()
  endif()
  add_library(mox_window_test_support OBJECT ${PROJECT_SOURCE_DIR}/tests/support/FileDialogMemory.cpp)
  target_link_libraries(mox_window_test_support PRIVATE GTest::gtest)
endfunction()

# The widget tests' fixture (tests/gui_common/GuiFixture.cpp: the QApplication, a HOME of its own,
# waits for windows and dialogs), compiled once for all the test programs that link it. An object
# library, so the linker keeps its registration of the QApplication.
function(mox_add_gui_fixture)
  if(TARGET mox_gui_fixture)
    return()
  endif()
  add_library(mox_gui_fixture OBJECT ${PROJECT_SOURCE_DIR}/tests/gui_common/GuiFixture.cpp)
  target_include_directories(mox_gui_fixture PUBLIC ${PROJECT_SOURCE_DIR}/tests/gui_common)
  target_link_libraries(mox_gui_fixture PUBLIC mox_prefs_test_home GTest::gtest Qt5::Widgets Qt5::Test)
  set_target_properties(mox_gui_fixture PROPERTIES AUTOMOC OFF AUTORCC OFF AUTOUIC OFF)
endfunction()

# The scene fixtures of the dialogs' tests (tests/dialogs/support), which some of the shell's tests
# share, each compiled once: WholeScene (a scene's whole saved state) in mox_whole_scene, the
# material and property scenes in mox_dialog_scene_fixtures. A program links each object library it
# uses by name: their objects do not pass on through another library.
function(mox_add_dialog_scene_fixtures)
  if(TARGET mox_whole_scene)
    return()
  endif()
  mox_add_gui_fixture()
  set(support ${PROJECT_SOURCE_DIR}/tests/dialogs/support)
  add_library(mox_whole_scene OBJECT ${support}/WholeScene.cpp)
  target_include_directories(mox_whole_scene PUBLIC ${support})
  target_link_libraries(mox_whole_scene PUBLIC mox_engine_test_support GTest::gtest)
  add_library(mox_dialog_scene_fixtures OBJECT ${support}/MaterialSceneFixture.cpp ${support}/PropertySceneFixture.cpp)
  target_link_libraries(mox_dialog_scene_fixtures PUBLIC mox_whole_scene mox_gui_fixture mox_engine_test_support)
  set_target_properties(mox_whole_scene mox_dialog_scene_fixtures PROPERTIES AUTOMOC OFF AUTORCC OFF AUTOUIC OFF)
endfunction()

# What every test program links: private folders when it is started by hand,
# outside the runner (tests/support/PrivateFolders.cpp). An object library, so
# the linker keeps its static object.
function(mox_add_test_support)
  if(TARGET mox_test_support)
    return()
  endif()
  add_library(mox_test_support OBJECT ${PROJECT_SOURCE_DIR}/tests/support/PrivateFolders.cpp)
endfunction()

# mox_add_test(<name> SOURCES ... LIBS ... [LABELS ...] [GUI] [GL] [TIMEOUT s])
#   GUI: runs with the offscreen Qt platform.
#   GL:  runs on an Xvfb of its own (run-xvfb.sh) with Mesa's software renderer, for a real GL context.
# Every run of a test gets a HOME and a temporary folder of its own, so no test
# touches the user's settings or files (see run-test.sh).
function(mox_add_test name)
  cmake_parse_arguments(T "GUI;GL" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(MOX_FUZZ)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  mox_add_test_support()
  target_link_libraries(${name} PRIVATE ${T_LIBS} mox_test_support GTest::gtest GTest::gtest_main Threads::Threads)
  set(env "MOX_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data" "MOX_BIN_DIR=${CMAKE_BINARY_DIR}/bin")
  set(labels ${T_LABELS})
  mox_add_test_hygiene_check()
  set(runner sh ${MOX_HELPERS_DIR}/run-test.sh ${CMAKE_BINARY_DIR}/test-tmp/${name})
  if(T_GL)
    # An X server of its own for each run, whose display number the server
    # picks itself, so any number of GL tests can start at once.
    find_program(XVFB Xvfb REQUIRED)
    add_test(NAME ${name}
      COMMAND ${runner} sh ${MOX_HELPERS_DIR}/run-xvfb.sh $<TARGET_FILE:${name}>)
    list(APPEND env "LIBGL_ALWAYS_SOFTWARE=1" "QT_XCB_GL_INTEGRATION=xcb_glx")
    list(APPEND labels gl)
  else()
    add_test(NAME ${name} COMMAND ${runner} $<TARGET_FILE:${name}>)
    if(T_GUI)
      list(APPEND env "QT_QPA_PLATFORM=offscreen")
      list(APPEND labels gui)
    endif()
  endif()
  if(T_GL OR T_GUI)
    mox_add_window_test_support()
    target_link_libraries(${name} PRIVATE mox_window_test_support)
    # Nothing of the caller's desktop reaches a window test: no platform theme
    # (native dialogs, its settings), no style or scaling, and no system data
    # folders, whose MIME types and icon themes change with what is installed
    # (the per-user ones are inside the run's own HOME).
    set(nothing ${CMAKE_BINARY_DIR}/test-desktop)
    list(APPEND env "QT_QPA_PLATFORMTHEME=generic" "QT_STYLE_OVERRIDE=" "QT_SCALE_FACTOR=1"
         "QT_AUTO_SCREEN_SCALE_FACTOR=0" "QT_SCREEN_SCALE_FACTORS=" "XDG_CURRENT_DESKTOP=" "DESKTOP_SESSION="
         "XDG_DATA_DIRS=${nothing}/data" "XDG_CONFIG_DIRS=${nothing}/config")
  endif()
  if(MOX_SANITIZE)
    # Qt, fontconfig and Mesa keep process-lifetime allocations that LeakSanitizer
    # would report; leaks are checked in the tests that run without them.
    if(T_GUI OR T_GL)
      list(APPEND env "ASAN_OPTIONS=detect_leaks=0")
    endif()
    list(APPEND env "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  endif()
  if(MOX_TSAN)
    # Qt's own event dispatcher instead of GLib's: GLib wakes other threads and
    # hands memory between them through its own locks, out of the sanitizer's
    # sight, and is no part of Qt the suppressions may name.
    list(APPEND env "TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/tsan-qt.supp:halt_on_error=1:second_deadlock_stack=1"
         "QT_NO_GLIB=1")
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  if(MOX_SANITIZE OR MOX_TSAN)
    # Unoptimised and instrumented, the heavy encoder tests run ten times as long.
    math(EXPR T_TIMEOUT "${T_TIMEOUT} * 10")
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" LABELS "${labels}" TIMEOUT ${T_TIMEOUT}
                       FIXTURES_REQUIRED mox_test_hygiene)
endfunction()

# mox_add_fuzzer(<name> SOURCES ... LIBS ...): a libFuzzer target (only with MOX_FUZZ).
function(mox_add_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()

# mox_add_benchmark(<name> SOURCES ... LIBS ...): a Google Benchmark executable.
function(mox_add_benchmark name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# mox_add_test_folder(<area> [PATTERN glob] SOURCES ... LIBS ... [LABELS ...] [GUI] [GL])
# One test executable per file of the current folder matching PATTERN (default
# test_*.cpp), named <area>_<file name>, labelled <area> and `threads` when the
# file name says so, with the folder on its include path; SOURCES are shared
# files compiled into each. The names made are returned in MOX_FOLDER_TESTS.
function(mox_add_test_folder area)
  cmake_parse_arguments(F "GUI;GL" "PATTERN" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT F_PATTERN)
    set(F_PATTERN test_*.cpp)
  endif()
  set(flags)
  if(F_GUI)
    list(APPEND flags GUI)
  endif()
  if(F_GL)
    list(APPEND flags GL)
  endif()
  file(GLOB files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${F_PATTERN})
  set(made)
  foreach(t IN LISTS files)
    get_filename_component(n ${t} NAME_WE)
    set(labels ${area} ${F_LABELS})
    if(n MATCHES "threads")
      list(APPEND labels threads)
    endif()
    mox_add_test(${area}_${n} SOURCES ${t} ${F_SOURCES} LIBS ${F_LIBS} LABELS ${labels} ${flags})
    if(TARGET ${area}_${n})
      target_include_directories(${area}_${n} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
      list(APPEND made ${area}_${n})
    endif()
  endforeach()
  set(MOX_FOLDER_TESTS ${made} PARENT_SCOPE)
endfunction()
