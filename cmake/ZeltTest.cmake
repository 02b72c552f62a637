# zelt_add_test(NAME name [QT] SOURCES ... LIBS ... [LABELS ...])
# QT: the test needs a QApplication (widgets, timers, event loops).
# One GoogleTest executable per group of related cases; built outside the
# program folder so tests never mix with the programs they test. A program
# whose cases passed but some skipped exits 77, which ctest shows as skipped.
function(zelt_add_test)
  cmake_parse_arguments(T "QT" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  if(T_QT)
    set(main zelt_qt_test_main)
  else()
    set(main zelt_test_main)
  endif()
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} zelt_testsupport GTest::gtest GTest::gmock ${main})
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests-bin)
  target_compile_definitions(${T_NAME} PRIVATE
    ZELT_PROGRAM_DIR="${ZELT_PROGRAM_DIR}"
    ZELT_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    LABELS "${T_LABELS}"
    SKIP_RETURN_CODE 77
    TIMEOUT 600)
endfunction()
