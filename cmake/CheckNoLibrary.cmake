# Fails when any of FILES (comma-separated programs) loads a shared library
# whose name starts with one of FORBIDDEN (comma-separated), as ldd lists
# them, through any chain of libraries.
#   cmake -DFILES=a,b -DFORBIDDEN=libQt6Widgets -P CheckNoLibrary.cmake
foreach(var FILES FORBIDDEN)
    if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
        message(FATAL_ERROR "CheckNoLibrary: ${var} is not set")
    endif()
endforeach()
string(REPLACE "," ";" files "${FILES}")
string(REPLACE "," ";" forbidden "${FORBIDDEN}")

set(failed FALSE)
foreach(file IN LISTS files)
    execute_process(COMMAND ldd "${file}" OUTPUT_VARIABLE libraries ERROR_VARIABLE error
                    RESULT_VARIABLE result)
    # Every program here runs on QtCore; without it in the list, ldd read nothing.
    if(NOT result EQUAL 0 OR NOT libraries MATCHES "libQt6Core")
        message(FATAL_ERROR "Could not list the libraries of ${file}: ${error}")
    endif()
    foreach(name IN LISTS forbidden)
        string(REGEX MATCH "(^|[ \t/])${name}[^ \t]*" found "${libraries}")
        if(found)
            string(STRIP "${found}" found)
            message(SEND_ERROR "${file} loads ${found}; it must run without it")
            set(failed TRUE)
        endif()
    endforeach()
endforeach()
if(failed)
    message(FATAL_ERROR "A program below the windows loads a window library")
endif()
message(STATUS "None of ${FILES} loads ${FORBIDDEN}")
