# examdesk_library(NAME [DEPS libs...])
# A static library of every .cpp/.h/.ui in the calling folder.
function(examdesk_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.ui ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  list(FILTER sources INCLUDE REGEX "\\.(cpp|h|ui|qrc)$")
  set(has_code FALSE)
  foreach(s ${sources})
    if(s MATCHES "\\.cpp$")
      set(has_code TRUE)
    endif()
  endforeach()
  if(has_code)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    # Screen headers include their generated form (ui_*.h): its users need the folder too.
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/include)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# Seconds each test may take; the sanitizer build, whose tests run slower, sets more.
set(EXAMDESK_TEST_TIMEOUT 600 CACHE STRING "CTest time-out of each test, in seconds")

# examdesk_test(NAME SOURCES files... LIBS libs... [DATABASE])
# A Qt Test executable registered with CTest. DATABASE tests run twice: on
# SQLite and on the PostgreSQL server named by EXAMDESK_PG_* (skipped without one).
function(examdesk_test name)
  cmake_parse_arguments(ARG "DATABASE" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} testsupport Qt6::Test)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
  set(env "QT_QPA_PLATFORM=offscreen;EXAMDESK_SOURCE_DIR=${CMAKE_SOURCE_DIR};EXAMDESK_BINARY_DIR=${CMAKE_BINARY_DIR}")
  if(ARG_DATABASE)
    add_test(NAME ${name}_sqlite COMMAND ${name})
    set_tests_properties(${name}_sqlite PROPERTIES TIMEOUT ${EXAMDESK_TEST_TIMEOUT}
      ENVIRONMENT "${env};EXAMDESK_TEST_ENGINE=sqlite")
    add_test(NAME ${name}_postgresql COMMAND ${name})
    set_tests_properties(${name}_postgresql PROPERTIES TIMEOUT ${EXAMDESK_TEST_TIMEOUT}
      ENVIRONMENT "${env};EXAMDESK_TEST_ENGINE=postgresql")
  else()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT ${EXAMDESK_TEST_TIMEOUT} ENVIRONMENT "${env}")
  endif()
endfunction()
