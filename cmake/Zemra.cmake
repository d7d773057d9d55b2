# zemra_library(NAME [DEPS ...]): a static library of every .cpp in the current folder (an
# interface library while the folder has no sources yet). Headers are included as
# "folder/File.h".
#
# Each library sees only its own folder and the folders of what it depends on: its include path
# is a view holding a link to its own folder alone, and the views of its dependencies come with
# them. An include that points the wrong way (link/ including "ui/...") does not compile.
function(zemra_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" view_name "${folder}")
  set(view ${PROJECT_BINARY_DIR}/include-views/${view_name})
  get_filename_component(parent ${view}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT IS_SYMLINK ${view}/${folder})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${view}/${folder} SYMBOLIC)
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${view})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${view})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# zemra_test(NAME [LIBS ...] [LOCK resource] [LABEL label]): one GoogleTest program of every
# .cpp in the current tests folder, each test registered with CTest. LOCK serialises tests that
# share a fixed port; LABEL lets a run select or count them (ctest -L).
function(zemra_test name)
  cmake_parse_arguments(ARG "" "LOCK;LABEL" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} zemra_test_support GTest::gtest GTest::gmock
                                        GTest::gtest_main Threads::Threads)
  set(props TIMEOUT 120)
  if(ARG_LOCK)
    list(APPEND props RESOURCE_LOCK ${ARG_LOCK})
  endif()
  if(ARG_LABEL)
    list(APPEND props LABELS ${ARG_LABEL})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                       WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} PROPERTIES ${props})
endfunction()
