# What `make install` (cmake --install) puts in place: the programs in bin/
# and their manual pages in share/man/man1/. A program's page is installed
# with it; the tools take part once their sources exist.
include(GNUInstallDirs)

set(YOMIDO_MAN_SOURCE ${PROJECT_SOURCE_DIR}/docs)
set(YOMIDO_MAN1_DIR ${CMAKE_INSTALL_MANDIR}/man1)

foreach(program yomido dmpmake tblmake yomido-export yomido-web yomido-dict)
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
# package (find_package(yomido), target yomido::yomido) and yomido.pc.
if(TARGET yomido_static)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/yomido DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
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
    VERSION 0.1.0 COMPATIBILITY SameMajorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/yomidoConfig.cmake ${PROJECT_BINARY_DIR}/yomidoConfigVersion.cmake
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/yomido)
  # The prefix is set at install time, so that DESTDIR and --prefix hold.
  install(CODE "
    set(prefix \"\${CMAKE_INSTALL_PREFIX}\")
    set(pc \"\$ENV{DESTDIR}\${prefix}/${CMAKE_INSTALL_LIBDIR}/pkgconfig/yomido.pc\")
    message(STATUS \"Installing: \${pc}\")
    file(WRITE \"\${pc}\" \"prefix=\${prefix}
libdir=\\\${prefix}/${CMAKE_INSTALL_LIBDIR}
includedir=\\\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}

Name: yomido
Description: Reads and searches the books of EB, EPWING and Heibonsha CD-ROMs
Version: 0.1.0
Cflags: -I\\\${includedir} -std=c++20
Libs: -L\\\${libdir} -lyomido
\")
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${prefix}/${CMAKE_INSTALL_LIBDIR}/pkgconfig/yomido.pc\")
  ")
endif()
