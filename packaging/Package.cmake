# The Debian package (cpack -G DEB in the build folder): everything the install rules install,
# the program, its helper commands, the companion tools and the manual pages, under /usr.
set(KARTOLINO_PACKAGE_MAINTAINER "KARTOLINO-Team <kartolino@example.org>"
    CACHE STRING "Maintainer of the Debian package: name <address>")
set(KARTOLINO_PACKAGE_RELEASE 1)

set(packaging_dir ${CMAKE_BINARY_DIR}/packaging)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.Debian.in ${packaging_dir}/changelog.Debian
               @ONLY)
# Compressed without name and time stamp, as Debian keeps documentation.
execute_process(COMMAND gzip -9n --stdout changelog.Debian
                WORKING_DIRECTORY ${packaging_dir}
                OUTPUT_FILE ${packaging_dir}/changelog.Debian.gz COMMAND_ERROR_IS_FATAL ANY)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${packaging_dir}/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME kartolino)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kartolino)
set(CPACK_PACKAGE_VENDOR "KARTOLINO-Team")
set(CPACK_PACKAGE_CONTACT "${KARTOLINO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keyboard-driven address manager for the text console")
set(CPACK_PACKAGE_DESCRIPTION
    "KARTOLINO keeps addresses in address files of fixed-length records and\n"
    "works on an 80 x 25 text screen with German texts: type addresses in,\n"
    "page through them, find one by name and change it, list them on the\n"
    "screen and print the list or address labels on an ESC/P printer, or\n"
    "through a PDF on any printer. Its utilities list, rename and delete\n"
    "address files and format floppy disks or disk images.\n"
    "\n"
    "Companion tools turn the printer output into PDF and exchange addresses\n"
    "with spreadsheets (CSV) and contact programs (vCard).")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${KARTOLINO_PACKAGE_RELEASE})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries come from dpkg-shlibdeps; the helper command Format formats with mtools, and
# kartolino-pdf draws with DejaVu Sans Mono. The printer command is the user's choice.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "mtools")
if(TARGET kartolino-pdf)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", fonts-dejavu-core")
    # kartolino-pdf --sheet finds the label sheets in gLabels' template files.
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "glabels-data")
endif()
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups-client | lpr")
set(CPACK_KARTOLINO_STRIP "${CMAKE_STRIP}")
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/CompressManPages.cmake
                            ${CMAKE_CURRENT_LIST_DIR}/StripNotes.cmake)
include(CPack)
