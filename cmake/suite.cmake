# Small helpers shared by every folder.

# suite_test(NAME SOURCES... LIBS ... [LABELS ...])
# A GoogleTest executable registered with CTest.  Real-window tests carry the
# label "x11" and run against the Xvfb display the test script starts.
function(suite_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set(env "SUITE_BIN_DIR=${SUITE_BIN_DIR};SUITE_SOURCE_DIR=${CMAKE_SOURCE_DIR};SUITE_BUILD_DIR=${CMAKE_BINARY_DIR}")
  if("x11" IN_LIST T_LABELS)
    # Real-window tests drive the pointer and keyboard of a whole X server,
    # so each binary gets a private Xvfb + openbox of its own.
    add_test(NAME ${name}
      COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-display.sh $<TARGET_FILE:${name}>
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    # Each counts as three processors (server, window manager, program), so a
    # parallel run does not crowd the machine with displays.
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}" ENVIRONMENT "${env}" TIMEOUT 600 PROCESSORS 3)
  else()
    # Discovered tests keep only one environment entry (the list passes
    # through a generated script); scripts/test.sh exports the others.
    set(props ENVIRONMENT "SUITE_BIN_DIR=${SUITE_BIN_DIR}")
    if(T_LABELS)
      list(APPEND props LABELS "${T_LABELS}")
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      PROPERTIES ${props})
  endif()
endfunction()

# suite_asset(TARGET FILE [RENAME name]): copy a file beside the programs.
function(suite_asset target file)
  cmake_parse_arguments(A "" "RENAME" "" ${ARGN})
  get_filename_component(base ${file} NAME)
  if(A_RENAME)
    set(base ${A_RENAME})
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${SUITE_BIN_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${file} ${SUITE_BIN_DIR}/${base}
    VERBATIM)
endfunction()
