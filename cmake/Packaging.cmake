# The Debian package (scripts/package): the installed tree as one .deb; its
# library dependencies read from the programs by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vimbel)
set(CPACK_PACKAGE_VENDOR "The Vimbel developers")
set(CPACK_PACKAGE_CONTACT "The Vimbel developers <vimbel@users.noreply.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Speed and traffic-flow surveys from a portable radar speed sign")
# The long description in lines of at most 80 characters, as Debian wants it
# (CPack keeps the line breaks).
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Downloads surveys from a portable radar speed sign over a serial cable, or\n"
    "opens a download saved earlier, stores them in a survey database (a file of\n"
    "its own or the agency's PostgreSQL server) and reports their speed\n"
    "statistics, speed and volume graphs, traffic-flow tables and spot speed\n"
    "studies on screen, on paper and as PDF or CSV.\n"
    "\n"
    "vimbel-cli does the same from the command line, without a display.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The report fonts: metric twins of the faces the page layouts are measured in.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation")
set(CPACK_STRIP_FILES ON)
include(CPack)
