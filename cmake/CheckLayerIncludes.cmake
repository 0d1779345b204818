# Fails when a source folder below the windows includes what its layer must
# not see, by any path:
#   - the CORE folders: any header of QtGui, QtWidgets or QtPrintSupport;
#   - the GUI folders: any header of QtWidgets or QtPrintSupport;
#   - both: any header of the WINDOW folders (the project's QtWidgets code).
# Not linking a Qt module keeps <QWidget> out of reach, but Qt's include root
# still finds <QtWidgets/QWidget>; this check closes that door.
#   cmake -DQT_HEADERS=<qt include root> -DSOURCE_ROOT=<src> -DCORE=a,b
#         -DGUI=c,d -DWINDOW=e,f -P CheckLayerIncludes.cmake
foreach(var QT_HEADERS SOURCE_ROOT CORE GUI WINDOW)
    if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
        message(FATAL_ERROR "CheckLayerIncludes: ${var} is not set")
    endif()
endforeach()
foreach(var CORE GUI WINDOW)
    string(REPLACE "," ";" ${var} "${${var}}")
endforeach()

# The file names directly in a folder.
function(names_in dir out)
    if(NOT IS_DIRECTORY "${dir}")
        message(FATAL_ERROR "CheckLayerIncludes: no folder ${dir}")
    endif()
    file(GLOB paths LIST_DIRECTORIES false "${dir}/*")
    set(names)
    foreach(path IN LISTS paths)
        get_filename_component(name "${path}" NAME)
        list(APPEND names "${name}")
    endforeach()
    set(${out} ${names} PARENT_SCOPE)
endfunction()

# The header names of the project's folders (including generated templates).
function(project_headers folders out)
    set(names)
    foreach(folder IN LISTS folders)
        file(GLOB_RECURSE paths "${SOURCE_ROOT}/${folder}/*.h" "${SOURCE_ROOT}/${folder}/*.h.in")
        foreach(path IN LISTS paths)
            get_filename_component(name "${path}" NAME)
            string(REGEX REPLACE "\\.in$" "" name "${name}")
            list(APPEND names "${name}")
        endforeach()
    endforeach()
    set(${out} ${names} PARENT_SCOPE)
endfunction()

foreach(module QtCore QtGui QtWidgets QtPrintSupport)
    names_in("${QT_HEADERS}/${module}" ${module}_names)
    if(NOT ${module}_names)
        message(FATAL_ERROR "CheckLayerIncludes: no Qt headers in ${QT_HEADERS}/${module}")
    endif()
endforeach()
project_headers("${WINDOW}" window_names)
project_headers("${CORE};${GUI}" own_names)

set(violations)
# check(folders modules allowed): every include of the folders' files against
# the forbidden modules and the window folders' headers; names also found in
# an allowed Qt module or in the layers' own headers are not counted.
macro(check folders modules allowed)
    set(forbidden ${window_names})
    set(prefixes)
    foreach(module IN ITEMS ${modules})
        list(APPEND forbidden ${${module}_names})
        list(APPEND prefixes "${module}")
    endforeach()
    foreach(module IN ITEMS ${allowed})
        list(REMOVE_ITEM forbidden ${${module}_names})
    endforeach()
    if(own_names)
        list(REMOVE_ITEM forbidden ${own_names})
    endif()
    foreach(folder IN ITEMS ${folders})
        file(GLOB_RECURSE sources "${SOURCE_ROOT}/${folder}/*.h" "${SOURCE_ROOT}/${folder}/*.cpp"
             "${SOURCE_ROOT}/${folder}/*.in")
        foreach(source IN LISTS sources)
            file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include")
            foreach(line IN LISTS lines)
                if(NOT line MATCHES "include[ \t]*[<\"]([^>\"]+)[>\"]")
                    continue()
                endif()
                set(included "${CMAKE_MATCH_1}")
                get_filename_component(name "${included}" NAME)
                string(REGEX MATCH "^[^/]+" first "${included}")
                list(FIND prefixes "${first}" by_path)
                list(FIND forbidden "${name}" by_name)
                if(NOT by_path EQUAL -1 OR NOT by_name EQUAL -1)
                    file(RELATIVE_PATH shown "${SOURCE_ROOT}/.." "${source}")
                    list(APPEND violations "${shown}: ${line}")
                endif()
            endforeach()
        endforeach()
    endforeach()
endmacro()

check("${CORE}" "QtGui;QtWidgets;QtPrintSupport" "QtCore")
check("${GUI}" "QtWidgets;QtPrintSupport" "QtCore;QtGui")

if(violations)
    list(JOIN violations "\n  " shown)
    message(FATAL_ERROR "Code below the windows includes what its layer must not see:\n  ${shown}")
endif()
message(STATUS "No window header is included below the windows")
