# What `make install` (cmake --install) puts in place: the programs in bin/
# and their manual pages in share/man/man1/. A program's page is installed
# with it; the tools take part once their sources exist.
include(GNUInstallDirs)

set(YOMIDO_MAN_SOURCE ${PROJECT_SOURCE_DIR}/docs)
set(YOMIDO_MAN1_DIR ${CMAKE_INSTALL_MANDIR}/man1)

foreach(program yomido dmpmake tblmake yomido-export)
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
