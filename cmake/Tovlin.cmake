# Shared helpers for the targets of every folder.

if(TOVLIN_SHARED_LIBS)
  set(TOVLIN_LIBRARY_KIND SHARED)
else()
  set(TOVLIN_LIBRARY_KIND STATIC)
endif()

set(TOVLIN_INCLUDE_DIRS ${PROJECT_SOURCE_DIR}/Sources)

# An engine library: plain C++ over Qt Core. It must never link Qt Gui or Widgets.
#   tovlin_engine_library(name SOURCES a.cpp b.cpp DEPS other_lib ...)
function(tovlin_engine_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} ${TOVLIN_LIBRARY_KIND} ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${TOVLIN_INCLUDE_DIRS})
  target_link_libraries(${name} PRIVATE tovlin_common)
  target_link_libraries(${name} PUBLIC Qt6::Core Threads::Threads ${ARG_DEPS})
  set_property(TARGET ${name} PROPERTY TOVLIN_ENGINE ON)
  set_property(TARGET ${name} PROPERTY TOVLIN_TEXT_GATES ON)
  set_property(GLOBAL APPEND PROPERTY TOVLIN_ENGINE_TARGETS ${name})
endfunction()

# Every link dependency of a target, followed through our own targets, into `out`.
function(_tovlin_link_closure target out)
  set(seen ${${out}})
  get_target_property(libs ${target} LINK_LIBRARIES)
  get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
  foreach(lib IN LISTS libs interface)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
    if(NOT lib OR lib MATCHES "-NOTFOUND$" OR lib IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${lib})
    if(TARGET ${lib} AND NOT lib MATCHES "^Qt6::")
      _tovlin_link_closure(${lib} seen)
    endif()
  endforeach()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Stops the configuration when an engine library (marked by tovlin_engine_library) links Qt Gui
# or Qt Widgets, directly or through another of our libraries. Called once every target exists.
function(tovlin_check_engines)
  get_property(engines GLOBAL PROPERTY TOVLIN_ENGINE_TARGETS)
  foreach(engine IN LISTS engines)
    set(closure "")
    _tovlin_link_closure(${engine} closure)
    foreach(forbidden Qt6::Gui Qt6::Widgets Qt::Gui Qt::Widgets)
      if(forbidden IN_LIST closure)
        message(FATAL_ERROR "The engine library ${engine} links ${forbidden}; engines link Qt Core only.")
      endif()
    endforeach()
  endforeach()
endfunction()

# A widget library: views of one subsystem.
function(tovlin_widget_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} ${TOVLIN_LIBRARY_KIND} ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${TOVLIN_INCLUDE_DIRS})
  target_link_libraries(${name} PRIVATE tovlin_common)
  target_link_libraries(${name} PUBLIC Qt6::Core Qt6::Gui Qt6::Widgets Threads::Threads ${ARG_DEPS})
  set_property(TARGET ${name} PROPERTY TOVLIN_TEXT_GATES ON)
endfunction()

# AddressSanitizer's options, for the test programs and the programs they start.
set(TOVLIN_TEST_PROCESS_ENV
    "ASAN_OPTIONS=detect_leaks=0:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1")
set(TOVLIN_TEST_ENV
    "${TOVLIN_TEST_PROCESS_ENV}"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    "QT_QPA_PLATFORM=offscreen"
    "QT_LOGGING_RULES=*.debug=false")

# A GoogleTest binary; every test in it becomes one ctest entry.
#   tovlin_gtest(name SOURCES a_test.cpp LIBS lib ... [GUI])
# The shared test main gives each process temporary HOME, XDG folders, data folder
# and volumes root, so no test touches the real home.
function(tovlin_gtest name)
  cmake_parse_arguments(ARG "GUI" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE tovlin_common tovlin_test_code)
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE tovlin_testmain_gui)
  else()
    target_link_libraries(${name} PRIVATE tovlin_testmain_core)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  if(TOVLIN_SANITIZE STREQUAL "thread")
    # Tells ThreadSanitizer the order Qt's hand-overs give (see the file); exported, so that
    # our libraries' calls bind to it ahead of Qt's.
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/Tests/Harness/TsanHandoffs.cpp)
    target_link_libraries(${name} PRIVATE ${CMAKE_DL_LIBS})
    set_target_properties(${name} PROPERTIES ENABLE_EXPORTS ON)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  # The discovery writes every element of a list on its own, so a list-valued property would
  # spread over the ones after it (the timeout was lost so): the environment is one variable,
  # last. The test main sets the rest of what a test process needs.
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${name} TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${TOVLIN_TEST_PROCESS_ENV}")
endfunction()

# Qt's resources compiled into `target` (qt_add_resources' arguments after the two). A static
# build compiles them in object libraries of their own, which build with every target's flags.
#   tovlin_add_resources(target name PREFIX ... FILES ...)
function(tovlin_add_resources target name)
  qt_add_resources(${target} ${name} ${ARGN} OUTPUT_TARGETS made)
  foreach(object IN LISTS made)
    target_link_libraries(${object} PRIVATE tovlin_common)
    set_property(TARGET ${object} PROPERTY TOVLIN_TEXT_GATES ON)
  endforeach()
endfunction()

# Marks every target made so far in the calling folder TOVLIN_TEXT_GATES (Qt's gates on text,
# top CMakeLists.txt).
function(tovlin_text_gates_here)
  get_property(targets DIRECTORY PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "UTILITY")
      set_property(TARGET ${target} PROPERTY TOVLIN_TEXT_GATES ON)
    endif()
  endforeach()
endfunction()

# A program built only on request, by its own name or its group's target ("pictures" for the
# picture programs that take shots of the windows, "benchmarks" for the benchmarks without a
# test run): each links the whole window, which cost the test build much of its time and disk
# though no test runs it. Its sources still compile with every build (an object library), so
# it never falls behind the code it shows. ALL_WITHOUT_TESTS: a build without the tests (a
# benchmark build) builds it with everything else.
#   tovlin_program_on_demand(name GROUP group [ALL_WITHOUT_TESTS] SOURCES a.cpp ... LIBS lib ...)
function(tovlin_program_on_demand name)
  cmake_parse_arguments(ARG "ALL_WITHOUT_TESTS" "GROUP" "SOURCES;LIBS" ${ARGN})
  add_library(${name}_objects OBJECT ${ARG_SOURCES})
  target_link_libraries(${name}_objects PRIVATE tovlin_common)
  target_link_libraries(${name}_objects PUBLIC ${ARG_LIBS})
  if(TOVLIN_TESTS OR NOT ARG_ALL_WITHOUT_TESTS)
    add_executable(${name} EXCLUDE_FROM_ALL $<TARGET_OBJECTS:${name}_objects>)
  else()
    add_executable(${name} $<TARGET_OBJECTS:${name}_objects>)
  endif()
  target_link_libraries(${name} PRIVATE tovlin_common ${ARG_LIBS})
  if(NOT TARGET ${ARG_GROUP})
    add_custom_target(${ARG_GROUP})
  endif()
  add_dependencies(${ARG_GROUP} ${name})
endfunction()

# Stops the configuration when a target of the tree does not link tovlin_common (the flags and
# defines of every target, top CMakeLists.txt), or when a target of Sources/ is not marked
# TOVLIN_TEXT_GATES: either would build without the warnings, the sanitizers or Qt's gates.
# Called once every target exists.
function(tovlin_check_common)
  set(targets "")
  _tovlin_targets_below(${PROJECT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(libs ${target} LINK_LIBRARIES)
    if(NOT "tovlin_common" IN_LIST libs)
      message(FATAL_ERROR "The target ${target} does not link tovlin_common, the flags and defines every target "
                          "builds with; link it (PRIVATE, and tovlin_test_code after it for test code).")
    endif()
    get_target_property(folder ${target} SOURCE_DIR)
    get_target_property(gated ${target} TOVLIN_TEXT_GATES)
    string(FIND "${folder}/" "${PROJECT_SOURCE_DIR}/Sources/" at)
    if(at EQUAL 0 AND NOT gated)
      message(FATAL_ERROR "The target ${target} of Sources/ is not marked TOVLIN_TEXT_GATES, so it builds "
                          "without Qt's gates on text; make it with tovlin_engine_library or "
                          "tovlin_widget_library, or set the property.")
    endif()
  endforeach()
endfunction()
