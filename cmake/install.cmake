# What `make install` (cmake --install) puts in place: the programs in bin/
# and their manual pages in share/man/man1/. A program's page is installed
# with it; the tools take part once their sources exist.
include(GNUInstallDirs)

set(YOMIDO_MAN_SOURCE ${PROJECT_SOURCE_DIR}/docs)
set(YOMIDO_MAN1_DIR ${CMAKE_INSTALL_MANDIR}/man1)

foreach(program yomido dmpmake tblmake yomido-export yomido-web yomido-index yomido-dict)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${YOMIDO_MAN_SOURCE}/${program}.1 DESTINATION ${YOMIDO_MAN1_DIR})
  endif()
endforeach()

# yomido(1) describes the compact reader too; its page is a link to it.
if(TARGET yomido-lite)
  install(TARGETS yomido-lite RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(CODE "
    set(man1 \"${YOMIDO_MAN1_DIR}\")
    if(NOT IS_ABSOLUTE \"\${man1}\")
      set(man1 \"\${CMAKE_INSTALL_PREFIX}/\${man1}\")
    endif()
    set(link \"\$ENV{DESTDIR}\${man1}/yomido-lite.1\")
    message(STATUS \"Installing: \${link}\")
    file(REMOVE \"\${link}\")
    file(CREATE_LINK yomido.1 \"\${link}\" SYMBOLIC)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${man1}/yomido-lite.1\")
  ")
endif()

# The library: its headers, the static and the shared library, a CMake
# package (find_package(yomido): targets yomido::yomido, the static
# library, and yomido::yomido_shared) and yomido.pc. Both name their
# places relative to where they are installed, so that a tree installed
# under one prefix and moved (or unpacked) elsewhere still works. They are
# the component "library": `cmake --install BUILD --component library`
# installs them alone.
if(TARGET yomido_static)
  set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME library)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/yomido DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
          FILES_MATCHING PATTERN "*.h")
  install(FILES ${PROJECT_BINARY_DIR}/include/yomido/version.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/yomido)
  install(TARGETS yomido_static yomido_shared EXPORT yomidoTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  set_target_properties(yomido_static PROPERTIES EXPORT_NAME yomido)
  set_target_properties(yomido_shared PROPERTIES EXPORT_NAME yomido_shared)
  install(EXPORT yomidoTargets NAMESPACE yomido:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/yomido)
  include(CMakePackageConfigHelpers)
  file(WRITE ${PROJECT_BINARY_DIR}/yomidoConfig.cmake
    "include(\${CMAKE_CURRENT_LIST_DIR}/yomidoTargets.cmake)\n")
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/yomidoConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/yomidoConfig.cmake ${PROJECT_BINARY_DIR}/yomidoConfigVersion.cmake
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/yomido)
  # yomido.pc finds the prefix from its own place (${pcfiledir}). It
  # names no -std=: the library's users choose C++20 or later themselves.
  set(pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
  file(RELATIVE_PATH pc_to_prefix /root/${pc_dir} /root)
  file(WRITE ${PROJECT_BINARY_DIR}/yomido.pc "prefix=\${pcfiledir}/${pc_to_prefix}
libdir=\${prefix}/${CMAKE_INSTALL_LIBDIR}
includedir=\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}

Name: yomido
Description: Reads and searches the books of EB, EPWING and Heibonsha CD-ROMs
Version: ${PROJECT_VERSION}
Cflags: -I\${includedir}
Libs: -L\${libdir} -lyomido
Libs.private: -lutf8proc -ldivsufsort
")
  install(FILES ${PROJECT_BINARY_DIR}/yomido.pc DESTINATION ${pc_dir})
  unset(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME)
endif()
