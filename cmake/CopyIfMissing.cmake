# Copies EMPTY to TARGET only when TARGET does not exist yet.
if(NOT EXISTS "${TARGET}")
    file(COPY_FILE "${EMPTY}" "${TARGET}")
    message(STATUS "Created ${TARGET} from the empty survey database")
endif()
