# `make deb`: a Debian package of what `make install` installs, under /usr,
# written by CPack's DEB generator as yomido_VERSION_ARCH.deb in the build
# directory. The dependencies are those of the programs and the library as
# dpkg-shlibdeps finds them.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME yomido)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(YOMIDO_DEB_MAINTAINER "YOMIDO developers <yomido@example.org>" CACHE STRING
    "The Maintainer of the Debian package")
set(CPACK_PACKAGE_CONTACT ${YOMIDO_DEB_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "reader of Japanese CD-ROM dictionaries (EB, EPWING)")
set(CPACK_PACKAGE_DESCRIPTION "YOMIDO reads and searches the Japanese dictionaries and encyclopedias
that were published on CD-ROM in the EB, EPWING and Heibonsha layouts:
from a mounted disc, a copy of its files or an ISO 9660 image.
The package holds the console readers, the gaiji and file-table tools,
the web reader and the exporter where they were built, their manual
pages, and the library libyomido with its headers.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The package's shlibs file for libyomido.so, and the ldconfig trigger.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/cmake/debian/triggers)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_STRIP_FILES ON)
# Files owned by root, directories 0755, as Debian wants them.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The package is made from what the build holds: `make deb` builds first,
# and CPack builds nothing (a test packs while others run on the build).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

# The package's own files (cmake/debian/package_files.cmake).
set(CPACK_YOMIDO_DEBIAN_DIR ${PROJECT_SOURCE_DIR}/cmake/debian)
set(CPACK_PRE_BUILD_SCRIPTS ${CPACK_YOMIDO_DEBIAN_DIR}/package_files.cmake)

include(CPack)
