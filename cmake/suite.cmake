# Small helpers shared by every folder.

# suite_include_root(TARGET [HEADERS file...] [EXCLUDE file...])
# Gives TARGET an include root of its own: a folder in the build tree with a
# link to each of its headers under the header's path from the top of the
# tree.  "#include "runtime/form.h"" then compiles only in a target that
# links runtime, so an include of a box one does not link fails to compile
# instead of waiting for a review.  The headers are those of the current
# folder (not of its subfolders) without EXCLUDE, or HEADERS (relative to the
# current folder) when given.  Each header belongs to one root only.
function(suite_include_root target)
  cmake_parse_arguments(R "" "" "HEADERS;EXCLUDE" ${ARGN})
  if(R_HEADERS)
    set(headers)
    foreach(h ${R_HEADERS})
      get_filename_component(h ${h} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      if(NOT EXISTS ${h})
        message(FATAL_ERROR "suite_include_root(${target}): ${h} does not exist")
      endif()
      list(APPEND headers ${h})
    endforeach()
  else()
    file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  endif()
  foreach(h ${R_EXCLUDE})
    get_filename_component(h ${h} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(REMOVE_ITEM headers ${h})
  endforeach()
  if(NOT headers)
    message(FATAL_ERROR "suite_include_root(${target}): no header")
  endif()
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  # Made afresh at every configure run, so a header moved elsewhere leaves
  # no stale link behind.
  file(REMOVE_RECURSE ${root})
  foreach(h ${headers})
    get_property(owner GLOBAL PROPERTY SUITE_HEADER_OWNER_${h})
    if(owner)
      message(FATAL_ERROR "suite_include_root(${target}): ${h} already belongs to ${owner}")
    endif()
    set_property(GLOBAL PROPERTY SUITE_HEADER_OWNER_${h} ${target})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${h})
    get_filename_component(dir ${root}/${rel} DIRECTORY)
    file(MAKE_DIRECTORY ${dir})
    file(CREATE_LINK ${h} ${root}/${rel} SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# suite_test(NAME SOURCES... LIBS ... [LABELS ...] [SHARDS n])
# A GoogleTest executable registered with CTest.  Real-window tests carry the
# label "x11" and run against an Xvfb display of their own.  SHARDS splits a
# real-window binary into n CTest entries NAME.0 ... NAME.(n-1), each running
# every n-th of its tests (GoogleTest's sharding) on a display of its own, so
# a parallel run spreads a long binary over several processors and a failure
# reruns only its part (the Windows build runs it whole, under Wine).
function(suite_test name)
  cmake_parse_arguments(T "" "SHARDS" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set(env "SUITE_BIN_DIR=${SUITE_BIN_DIR};SUITE_SOURCE_DIR=${CMAKE_SOURCE_DIR};SUITE_BUILD_DIR=${CMAKE_BINARY_DIR}")
  if(WIN32)
    # Narrow strings are UTF-8 in the test programs too (std::filesystem,
    # fstream and the C runtime take the suite's UTF-8 paths as they are).
    target_sources(${name} PRIVATE ${CMAKE_BINARY_DIR}/utf8_code_page.rc)
    # The Windows build's tests run under Wine, one test per binary (listing
    # each binary's cases would start Wine once more for every binary).
    # Real-window ones get a private display and a prefix of their own;
    # the others share one prefix, and its server, made once per build.
    set(command ${CMAKE_SOURCE_DIR}/scripts/wine-test.sh $<TARGET_FILE:${name}>)
    set(processors 1)
    if("x11" IN_LIST T_LABELS)
      set(command ${CMAKE_SOURCE_DIR}/scripts/with-display.sh ${command})
      list(APPEND env "SUITE_WINE_OWN_PREFIX=1")
      set(processors 3)
    endif()
    add_test(NAME ${name} COMMAND ${command} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(${name} PROPERTIES LABELS "wine;${T_LABELS}" ENVIRONMENT "${env}" TIMEOUT 600
                         PROCESSORS ${processors} FIXTURES_REQUIRED "wine_prefix;wine_home")
  elseif("x11" IN_LIST T_LABELS)
    # A real backend inside the test binary itself ends it on an error no
    # event procedure handled, so the test fails (programs the test kit
    # starts get the same from the kit).
    list(APPEND env "CHALKWISE_END_ON_UNHANDLED_ERROR=1")
    if(NOT T_SHARDS)
      set(T_SHARDS 1)
    endif()
    math(EXPR last "${T_SHARDS} - 1")
    foreach(shard RANGE ${last})
      # Real-window tests drive the pointer and keyboard of a whole X
      # server, so each binary (each shard) gets a private Xvfb + openbox.
      set(entry ${name})
      set(shard_env ${env})
      if(T_SHARDS GREATER 1)
        set(entry ${name}.${shard})
        list(APPEND shard_env "GTEST_TOTAL_SHARDS=${T_SHARDS}" "GTEST_SHARD_INDEX=${shard}")
      endif()
      add_test(NAME ${entry}
        COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-display.sh $<TARGET_FILE:${name}>
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
      # Each counts as two processors: server, window manager and program
      # mostly wait for one another (a whole run used 2.7 of 15 cores on
      # average when each counted as three, and took twice as long), yet a
      # small machine still runs one display at a time.
      set_tests_properties(${entry} PROPERTIES LABELS "${T_LABELS}" ENVIRONMENT "${shard_env}" TIMEOUT 600 PROCESSORS 2)
    endforeach()
  elseif(T_SHARDS)
    message(FATAL_ERROR "suite_test(${name}): SHARDS is for real-window tests (the others are one entry per test)")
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

# suite_asset(TARGET FILE... [RENAME name]): files a program looks up beside
# itself.  Each lands in build/bin/ under its own name (or RENAME, for a
# single file) and in the installed program folder; TARGET is built after
# them.  suite_finish_assets() at the end of the top-level list makes one
# copy rule per file that depends on its source, so replacing a source and
# rebuilding always refreshes the copy.
function(suite_asset target)
  cmake_parse_arguments(A "" "RENAME" "" ${ARGN})
  set(files ${A_UNPARSED_ARGUMENTS})
  if(NOT files)
    message(FATAL_ERROR "suite_asset(${target}): no file given")
  endif()
  list(LENGTH files count)
  if(A_RENAME AND NOT count EQUAL 1)
    message(FATAL_ERROR "suite_asset(${target}): RENAME needs exactly one file")
  endif()
  foreach(file ${files})
    get_filename_component(file ${file} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    if(NOT EXISTS ${file})
      message(FATAL_ERROR "suite_asset(${target}): ${file} does not exist")
    endif()
    get_filename_component(name ${file} NAME)
    if(A_RENAME)
      set(name ${A_RENAME})
    endif()
    # One name beside the programs, one source: a second program may name
    # the same file again, but never another file under the same name.
    get_property(known GLOBAL PROPERTY SUITE_ASSET_NAMES)
    list(FIND known ${name} at)
    if(at EQUAL -1)
      set_property(GLOBAL APPEND PROPERTY SUITE_ASSET_NAMES ${name})
      set_property(GLOBAL APPEND PROPERTY SUITE_ASSET_SOURCES ${file})
    else()
      get_property(sources GLOBAL PROPERTY SUITE_ASSET_SOURCES)
      list(GET sources ${at} other)
      if(NOT other STREQUAL file)
        message(FATAL_ERROR "suite_asset: ${name} beside the programs would be both ${other} and ${file}")
      endif()
    endif()
  endforeach()
  add_dependencies(${target} suite_assets)
endfunction()

# The copy rules and install rules of every file named by suite_asset().
function(suite_finish_assets)
  get_property(names GLOBAL PROPERTY SUITE_ASSET_NAMES)
  get_property(sources GLOBAL PROPERTY SUITE_ASSET_SOURCES)
  set(outputs)
  foreach(name source IN ZIP_LISTS names sources)
    set(out ${SUITE_BIN_DIR}/${name})
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${SUITE_BIN_DIR}
      COMMAND ${CMAKE_COMMAND} -E copy ${source} ${out}
      DEPENDS ${source}
      COMMENT "Copying ${name} beside the programs"
      VERBATIM)
    list(APPEND outputs ${out})
    install(FILES ${source} DESTINATION ${SUITE_INSTALL_PROGRAM_DIR} RENAME ${name})
  endforeach()
  add_custom_target(suite_assets ALL DEPENDS ${outputs})
endfunction()

# suite_windows_program(TARGET ICONS png...): a program of the Windows
# build: the GUI subsystem, its icon (made from the suite's PNG icons) as
# the program file's first icon, and the manifest that makes narrow
# strings UTF-8 and keeps the system from stretching its pixels.
function(suite_windows_program target)
  cmake_parse_arguments(W "" "" "ICONS" ${ARGN})
  set(ico ${CMAKE_CURRENT_BINARY_DIR}/${target}.ico)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  add_custom_command(OUTPUT ${ico}
    COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/packaging/windows/make_icon.py ${ico} ${W_ICONS}
    DEPENDS ${W_ICONS} ${CMAKE_SOURCE_DIR}/packaging/windows/make_icon.py
    COMMENT "Making the icon of ${target}"
    VERBATIM)
  file(WRITE ${rc} "1 ICON \"${ico}\"\n1 24 \"${CMAKE_SOURCE_DIR}/packaging/windows/program.manifest\"\n")
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${ico};${CMAKE_SOURCE_DIR}/packaging/windows/program.manifest")
  target_sources(${target} PRIVATE ${rc})
  set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
endfunction()
