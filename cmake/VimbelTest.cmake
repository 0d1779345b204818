# vimbel_add_test(NAME name SOURCES ... LIBS ...)
# One Qt Test executable, registered with CTest and run without a display;
# a per-user data folder of the build's own keeps the operator's surveys out of reach.
function(vimbel_add_test)
    cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE Qt6::Test ${T_LIBS})
    target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
    target_compile_definitions(${T_NAME} PRIVATE
        VIMBEL_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures"
        VIMBEL_APP_DIR="${VIMBEL_APP_DIR}")
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set_tests_properties(${T_NAME} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_RUNTIME_DIR=${CMAKE_BINARY_DIR}/xdg-runtime;XDG_DATA_HOME=${CMAKE_BINARY_DIR}/test-data-home"
        TIMEOUT 600)
endfunction()
