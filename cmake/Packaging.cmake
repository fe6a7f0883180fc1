# The Debian package: `cpack -G DEB` in a build folder (scripts/package.sh does it all).
set(CPACK_PACKAGE_NAME raport-vanzari)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Rapoarte de vanzari pentru aplicatia de contabilitate")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Modulul de rapoarte de vanzari pe care aplicatia de contabilitate il porneste: o fereastra "
    "in care se descrie raportul, rapoartele detaliat si sumar peste SQL Server sau SQLite, "
    "tiparite si exportate in PDF, XLSX, CSV, HTML si text, si exporturi programate fara fereastra.")
set(CPACK_PACKAGE_CONTACT "Echipa Rapoarte Vanzari <rapoarte-vanzari@example.com>")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The libraries the program links are found by dpkg-shlibdeps; what it only loads at run time is
# named here: Qt's SQL drivers and screen plugins, the SQL Server ODBC driver and the report fonts.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-sqlite, libqt6sql6-odbc, qt6-qpa-plugins, tdsodbc, fonts-dejavu-core, fonts-liberation")
# Only a SQLite file reached through ODBC instead of directly needs the SQLite ODBC driver.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libsqliteodbc")
include(CPack)
