# Adds every immediate subfolder of the current folder that has a CMakeLists.txt,
# in the order given first and then alphabetically, so a new module needs no edit here.
function(vt_add_subdirectories)
  set(seen "")
  foreach(dir IN LISTS ARGN)
    if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt")
      add_subdirectory(${dir})
      list(APPEND seen ${dir})
    endif()
  endforeach()
  file(GLOB children RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/*")
  list(SORT children)
  foreach(dir IN LISTS children)
    if(IS_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/${dir}"
       AND EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt"
       AND NOT dir IN_LIST seen)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# vt_add_test(NAME name SOURCES a.cc b.cc LIBS lib1 lib2)
# One GoogleTest program per test folder, its cases registered with CTest.
function(vt_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${T_NAME} PRIVATE
    VT_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
    VT_TEST_OUTPUT_DIR="${CMAKE_BINARY_DIR}/test-output")
  include(GoogleTest)
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60
    # No test reaches the desktop or the system bus of the machine it runs on by chance: those
    # that want an X11 display or a bus start one and name it themselves.
    PROPERTIES ENVIRONMENT "VT_RESOURCES=${CMAKE_SOURCE_DIR}/resources;DISPLAY=;XDG_CURRENT_DESKTOP=;DBUS_SYSTEM_BUS_ADDRESS=")
endfunction()

# vt_embed_file(TARGET tgt INPUT file SYMBOL name)
# Turns a file into a byte array compiled into tgt; re-runs when the file changes.
function(vt_embed_file)
  cmake_parse_arguments(E "" "TARGET;INPUT;SYMBOL" "" ${ARGN})
  set(out "${CMAKE_CURRENT_BINARY_DIR}/embed_${E_SYMBOL}.cc")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -DINPUT=${E_INPUT} -DOUTPUT=${out} -DSYMBOL=${E_SYMBOL}
            -P "${PROJECT_SOURCE_DIR}/cmake/embed.cmake"
    DEPENDS "${E_INPUT}" "${PROJECT_SOURCE_DIR}/cmake/embed.cmake"
    COMMENT "Embedding ${E_INPUT}")
  target_sources(${E_TARGET} PRIVATE "${out}")
endfunction()

# vt_add_library(name LIBS ...): every .cc under the current folder (recursively) in one library,
# so modules grow without edits here.
function(vt_add_library name)
  cmake_parse_arguments(L "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cc")
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${L_LIBS})
endfunction()

# vt_add_test_folder(NAME name LIBS ...): every *_test.cc of the current folder in one program.
function(vt_add_test_folder)
  cmake_parse_arguments(T "" "NAME" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_test.cc")
  if(sources)
    vt_add_test(NAME ${T_NAME} SOURCES ${sources} LIBS ${T_LIBS})
  endif()
  vt_add_subdirectories()
endfunction()
