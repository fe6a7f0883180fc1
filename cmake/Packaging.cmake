# The desktop's files, the documentation and the Debian package: `cpack -G DEB` in a build folder
# configured with -DRV_DEBIAN=ON (scripts/package.sh does it all).

# Who maintains the package and where the project lives: the Maintainer, Homepage and copyright
# fields, the changelog's signature and the AppStream metadata take them from here.
set(RV_MAINTAINER "Seed 9c38d51c maintainers <maintainers@users.noreply.c-seed-9c38d51c.example>"
    CACHE STRING "The Debian package's maintainer, \"Name <address>\"")
set(RV_HOMEPAGE "https://c-seed-9c38d51c.example/raport-vanzari"
    CACHE STRING "The project's home page")
option(RV_DEBIAN "Install the files only a Debian package carries (copyright, changelog)" OFF)

# The demo's entry in the desktop's menu, the entry that opens a saved report from a file
# manager, the saved report's MIME type, the icons and the AppStream metadata.
set(rv_packaging ${PROJECT_SOURCE_DIR}/packaging)
install(FILES ${rv_packaging}/raport-vanzari.desktop ${rv_packaging}/raport-vanzari-open.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${rv_packaging}/raport-vanzari.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES ${rv_packaging}/raport-vanzari.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${rv_packaging}/raport-vanzari-48.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps RENAME raport-vanzari.png)
# AppStream names a program by its home page's host, reversed: www.example.org/x is org.example.x.
string(REGEX REPLACE "^[a-z]+://([^/:]+).*$" "\\1" rv_host "${RV_HOMEPAGE}")
string(REPLACE "." ";" rv_host_parts "${rv_host}")
list(REVERSE rv_host_parts)
list(REMOVE_ITEM rv_host_parts www)
list(JOIN rv_host_parts "." RV_APPSTREAM_ID)
string(REPLACE "-" "_" RV_APPSTREAM_ID "${RV_APPSTREAM_ID}.raport_vanzari")
configure_file(${rv_packaging}/raport-vanzari.metainfo.xml
               ${PROJECT_BINARY_DIR}/raport-vanzari.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/raport-vanzari.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The guides, for the administrator, the user and the developer.
install(FILES README.md doc/administrare.md doc/ghid-utilizator.md doc/developer.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

if(RV_DEBIAN)
    # Debian's copyright file carries the licence; its changelog is signed by the maintainer on
    # the release's day.
    configure_file(${rv_packaging}/copyright.in ${PROJECT_BINARY_DIR}/debian/copyright @ONLY)
    execute_process(COMMAND date -u -R -d "${RV_RELEASE_DATE} 12:00"
                    OUTPUT_VARIABLE RV_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
                    COMMAND_ERROR_IS_FATAL ANY)
    configure_file(${rv_packaging}/changelog.Debian.in ${PROJECT_BINARY_DIR}/debian/changelog.Debian
                   @ONLY)
    add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz
        COMMAND gzip -9n -f -k ${PROJECT_BINARY_DIR}/debian/changelog.Debian
        DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog.Debian)
    add_custom_target(raport-vanzari-changelog ALL
                      DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz)
    install(FILES ${PROJECT_BINARY_DIR}/debian/copyright
                  ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz
            DESTINATION ${CMAKE_INSTALL_DOCDIR})
    install(FILES ${rv_packaging}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
            RENAME raport-vanzari)
    # dpkg keeps a site's changed definitions across upgrades as conffiles.
    set(rv_conffiles "")
    foreach(definition CRRaportVanzariUnbound CRRaportVanzariUnboundSimplu
                       CRRaportVanzariUnboundComparatie)
        string(APPEND rv_conffiles "${RV_SYSCONF_DIR_FULL}/reports/${definition}.json\n")
    endforeach()
    file(WRITE ${PROJECT_BINARY_DIR}/debian/conffiles "${rv_conffiles}")
else()
    install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_PACKAGE_NAME raport-vanzari)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "rapoarte de vanzari pentru aplicatia de contabilitate")
# The extended description, in lines under 80 columns as Debian's tools show them; CPack puts the
# summary above it.
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Modulul de rapoarte de vanzari pe care aplicatia de contabilitate il\n"
    "porneste: o fereastra in care se descrie raportul, rapoartele detaliat si\n"
    "sumar peste SQL Server (prin FreeTDS) sau SQLite, tiparite si exportate in\n"
    "PDF, XLSX, CSV, HTML, text si XML, si exporturi programate fara fereastra.\n"
    ".\n"
    "Modulul doar citeste baza de date a firmei.")
set(CPACK_PACKAGE_CONTACT "${RV_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${RV_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${RV_HOMEPAGE}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION office)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
if(RV_DEBIAN)
    set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/debian/conffiles)
endif()
# The libraries the program links are found by dpkg-shlibdeps; what it only loads at run time is
# named here: Qt's SQL drivers, the SQL Server ODBC driver and the report fonts (the screen
# plugins it loads come with libqt6gui6).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-sqlite, libqt6sql6-odbc, tdsodbc, fonts-dejavu-core, fonts-liberation")
# Only a SQLite file reached through ODBC instead of directly needs the SQLite ODBC driver.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libsqliteodbc")
include(CPack)
