# weft_program_folder(FOLDER PROGRAM [TEST_LIBRARIES lib...])
#
# Called from FOLDER/CMakeLists.txt: FOLDER/*.cpp except main.cpp and the
# tests form the library weft_FOLDER; main.cpp is PROGRAM (installed);
# FOLDER/*_test.cpp form FOLDER_tests, linked also with TEST_LIBRARIES where
# those exist. New files need no edit anywhere.
function(weft_program_folder folder program)
  cmake_parse_arguments(ARG "" "" "TEST_LIBRARIES" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  file(GLOB tests CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  list(REMOVE_ITEM sources ${tests} ${dir}/main.cpp "")
  if(NOT sources)
    return()
  endif()

  set(library weft_${folder})
  add_library(${library} STATIC ${sources})
  target_include_directories(${library} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${library} PUBLIC weft_common weft_platform)

  if(EXISTS ${dir}/main.cpp)
    add_executable(${program} ${dir}/main.cpp)
    target_link_libraries(${program} PRIVATE ${library})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()

  if(tests)
    set(test_binary ${folder}_tests)
    add_executable(${test_binary} ${tests})
    target_link_libraries(${test_binary} PRIVATE ${library} GTest::gtest_main)
    foreach(lib ${ARG_TEST_LIBRARIES})
      if(TARGET ${lib})
        target_link_libraries(${test_binary} PRIVATE ${lib})
      endif()
    endforeach()
    target_compile_definitions(${test_binary} PRIVATE WEFT_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    gtest_discover_tests(${test_binary} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
endfunction()
