# Helpers shared by every folder's CMakeLists.

# quill_library(<lib> [DIR <dir>] [SOURCES <files...>] LINKS <libs...>)
# Builds the non-widget sources of a folder (*.cpp directly in it) into a
# static library. Logic libraries never link Qt Widgets.
function(quill_library name)
  cmake_parse_arguments(A "" "DIR" "LINKS;SOURCES" ${ARGN})
  if(NOT A_DIR)
    set(A_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  if(A_SOURCES)
    set(srcs ${A_SOURCES})
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${A_DIR}/*.cpp ${A_DIR}/*.h)
  endif()
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  # Headers are listed too, so that moc sees a new Q_OBJECT header in an
  # existing build folder.
  set(cpps ${srcs})
  list(FILTER cpps INCLUDE REGEX "\\.cpp$")
  if(cpps)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${A_LINKS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${A_LINKS})
  endif()
endfunction()

# add_qt_test(<name> SOURCES <files...> LINKS <libs...>)
# A Qt Test executable run by ctest headless.
function(add_qt_test name)
  cmake_parse_arguments(A "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${A_LINKS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE QUILL_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
  add_test(NAME ${name} COMMAND ${name})
  # Without XDG_RUNTIME_DIR Qt makes a runtime folder in /tmp that outlives
  # the run; each test has its own in the build folder instead.
  set_tests_properties(${name} PROPERTIES TIMEOUT 300 ENVIRONMENT
      "QT_QPA_PLATFORM=offscreen;XDG_RUNTIME_DIR=${CMAKE_CURRENT_BINARY_DIR}/${name}.runtime")
endfunction()

# add_quill_bench(<name> SOURCES <files...> LINKS <libs...>)
function(add_quill_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} EXCLUDE_FROM_ALL ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LINKS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/bench)
  add_dependencies(benchmarks ${name})
endfunction()

# Adds every immediate subfolder that has a CMakeLists.txt, so a folder joins
# the build by having one.
function(quill_add_subdirs)
  file(GLOB entries RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT entries)
  foreach(e ${entries})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${e} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${e}/CMakeLists.txt)
      add_subdirectory(${e})
    endif()
  endforeach()
endfunction()

# quill_tests(LINKS <libs...> [UI_LINKS <libs...>])
# Every test_*.cpp of the calling folder becomes one test linking LINKS; every
# ui/test_*.cpp one linking UI_LINKS. A test may have a fixture helper named
# <test>_*.cpp beside it (compiled into that test only).
function(quill_tests)
  cmake_parse_arguments(A "" "" "LINKS;UI_LINKS" ${ARGN})
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
  foreach(t ${tests})
    get_filename_component(n ${t} NAME_WE)
    add_qt_test(${folder}_${n} SOURCES ${t} LINKS ${A_LINKS})
  endforeach()
  file(GLOB uitests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ui/test_*.cpp)
  foreach(t ${uitests})
    get_filename_component(n ${t} NAME_WE)
    add_qt_test(${folder}_ui_${n} SOURCES ${t} LINKS ${A_UI_LINKS})
  endforeach()
endfunction()
