# How a source folder becomes targets. Every folder of the project that holds
# a library calls one of these two functions from its CMakeLists.txt, and
# needs no other line unless it has something of its own (a system library,
# a compile definition) to add:
#
#   weft_library_folder(NAME [DEPENDS folder...] [TEST_DEPENDS folder...])
#
#     NAME/*.cpp except main.cpp and the tests form the static library
#     weft_NAME, which links the libraries of the DEPENDS folders (given by
#     folder name: `DEPENDS common`). NAME/*_test.cpp form the GoogleTest
#     binary NAME_tests, linked with weft_NAME and with the libraries of the
#     TEST_DEPENDS folders; its tests are registered with CTest and run in the
#     folder's build directory, with WEFT_SOURCE_DIR defined as the source
#     root. New files need no edit anywhere. With BUILD_TESTING off there is
#     no test binary.
#
#   weft_program_folder(NAME PROGRAM [DEPENDS folder...] [TEST_DEPENDS folder...])
#
#     The same, and NAME/main.cpp linked with weft_NAME becomes the installed
#     program PROGRAM.
#
# Every library made this way is listed in the global property
# WEFT_LIBRARIES, in the order the folders were added, so that the benchmarks
# and fuzz targets can link all of them without naming each.

function(weft_library_folder name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;TEST_DEPENDS" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  file(GLOB tests CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  list(REMOVE_ITEM sources ${tests} ${dir}/main.cpp "")

  set(library weft_${name})
  add_library(${library} STATIC ${sources})
  target_include_directories(${library} PUBLIC ${PROJECT_SOURCE_DIR})
  foreach(folder ${ARG_DEPENDS})
    target_link_libraries(${library} PUBLIC weft_${folder})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY WEFT_LIBRARIES ${library})

  if(tests AND BUILD_TESTING)
    set(test_binary ${name}_tests)
    add_executable(${test_binary} ${tests})
    # The test files themselves are optimised less than the code they test
    # (which is built as shipped): most of a test's compile time is
    # GoogleTest's macros, and none of its run time.
    target_compile_options(${test_binary} PRIVATE -O1 -g1)
    target_link_libraries(${test_binary} PRIVATE ${library} GTest::gtest_main)
    foreach(folder ${ARG_TEST_DEPENDS})
      target_link_libraries(${test_binary} PRIVATE weft_${folder})
    endforeach()
    target_compile_definitions(${test_binary} PRIVATE WEFT_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    gtest_discover_tests(${test_binary} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
endfunction()

function(weft_program_folder name program)
  weft_library_folder(${name} ${ARGN})
  add_executable(${program} ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
  target_link_libraries(${program} PRIVATE weft_${name})
  install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()
