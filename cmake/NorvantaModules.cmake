# Modules are folders whose sources are picked up by pattern, so adding a file
# needs no edit here: Foo.cpp joins the module's library, FooTest.cpp its test
# program, foo_main.cpp is left to the folder's own CMakeLists.

# norvanta_collect(<out-sources> <out-tests> <dir>...)
function(norvanta_collect out_sources out_tests)
  set(sources)
  set(tests)
  foreach(dir ${ARGN})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp)
    foreach(f ${found})
      if(f MATCHES "Test\\.cpp$")
        list(APPEND tests ${f})
      elseif(f MATCHES "_main\\.cpp$" OR f MATCHES "/testdata/" OR f MATCHES "/fuzz/")
      else()
        list(APPEND sources ${f})
      endif()
    endforeach()
  endforeach()
  set(${out_sources} ${sources} PARENT_SCOPE)
  set(${out_tests} ${tests} PARENT_SCOPE)
endfunction()

# norvanta_unity(<target>): with NORVANTA_UNITY_BUILD, the target's sources compile a few at a time
# in one translation unit each, so the heavy shared headers (the JSON library, fmt, ICU, GoogleTest)
# are parsed once per batch instead of once per file. A source that cannot share a unit (file-local
# names that clash with another file's) sets SKIP_UNITY_BUILD_INCLUSION.
function(norvanta_unity target)
  if(NORVANTA_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${NORVANTA_UNITY_BATCH_SIZE})
  endif()
endfunction()

# norvanta_unity_skip(<file>...): sources (relative to the calling folder, which made the target)
# that compile alone in a unity build, because a file-local name of theirs clashes with a neighbour's.
# Two sources with such a clash are only safe while they fall in different batches; a build error
# naming unity_N_cxx.cxx means one more belongs here (or the helper wants a distinct name).
function(norvanta_unity_skip)
  set_source_files_properties(${ARGN} DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# norvanta_module(<name> DIRS <dir>... [LIBS <lib>...] [TEST_LIBS <lib>...] [EXCLUDE <regex>])
# Makes a static library <name> (an interface library while the folder is empty)
# and, when tests exist, a test program <name>Tests registered with CTest.
function(norvanta_module name)
  cmake_parse_arguments(M "" "EXCLUDE" "DIRS;LIBS;TEST_LIBS" ${ARGN})
  norvanta_collect(sources tests ${M_DIRS})
  if(M_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${M_EXCLUDE}")
    list(FILTER tests EXCLUDE REGEX "${M_EXCLUDE}")
  endif()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${M_LIBS})
    norvanta_unity(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${M_LIBS})
  endif()
  if(NORVANTA_BUILD_TESTS AND tests)
    add_executable(${name}Tests ${tests})
    target_link_libraries(${name}Tests PRIVATE ${name} ${M_TEST_LIBS} GTest::gmock GTest::gtest_main)
    norvanta_unity(${name}Tests)
    if(NORVANTA_SANITIZE)
      # The tests' own code unoptimised (the code under test keeps -O1): instrumented test sources
      # build in about 40% less time, and the sanitizers check them no less.
      target_compile_options(${name}Tests PRIVATE -O0)
      if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        # g++'s name for an AddressSanitizer build, which clang 14 answers only through
        # __has_feature: the tests' sanitizer-only branches (leaks allowed on purpose) test it.
        target_compile_definitions(${name}Tests PRIVATE __SANITIZE_ADDRESS__=1)
      endif()
    endif()
    target_compile_definitions(${name}Tests PRIVATE
      NORVANTA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
      NORVANTA_BUILD_DIR="${CMAKE_BINARY_DIR}"
      NORVANTA_BUNDLE_DIR="${NORVANTA_BUNDLE_DIR}")
    # Labelled by module, so a subset can be run: ctest -L VastrelCore
    if(NORVANTA_TEST_SHARDS GREATER 0)
      # A few processes per program instead of one per test: where starting a process is dear
      # (the sanitizer tree), the same tests in a fraction of the time.
      math(EXPR last "${NORVANTA_TEST_SHARDS} - 1")
      foreach(shard RANGE ${last})
        add_test(NAME ${name}Tests.shard${shard} COMMAND ${name}Tests)
        set_tests_properties(${name}Tests.shard${shard} PROPERTIES LABELS ${name} TIMEOUT 3000
          ENVIRONMENT "GTEST_TOTAL_SHARDS=${NORVANTA_TEST_SHARDS};GTEST_SHARD_INDEX=${shard}")
      endforeach()
    else()
      gtest_discover_tests(${name}Tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 LABELS ${name})
    endif()
  endif()
endfunction()
