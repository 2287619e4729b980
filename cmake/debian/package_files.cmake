# Run by CPack after it installed the project into its staging tree, before
# it packs it: what a Debian package holds beyond `make install`. The
# manual pages compressed (the compact reader's page a link to the
# reader's), the copyright and the changelog in /usr/share/doc/yomido, and
# the lintian overrides.
set(root ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
find_program(GZIP gzip REQUIRED)

file(GLOB pages ${root}/share/man/man1/*.1)
foreach(page ${pages})
  if(IS_SYMLINK ${page})
    file(READ_SYMLINK ${page} target)
    file(REMOVE ${page})
    file(CREATE_LINK ${target}.gz ${page}.gz SYMBOLIC)
  else()
    execute_process(COMMAND ${GZIP} -9nf ${page} COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()

set(doc ${root}/share/doc/yomido)
file(MAKE_DIRECTORY ${doc})
file(COPY ${CPACK_YOMIDO_DEBIAN_DIR}/copyright DESTINATION ${doc})
string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${doc}/changelog "yomido (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium

  * YOMIDO ${CPACK_PACKAGE_VERSION}.

 -- ${CPACK_PACKAGE_CONTACT}  ${date}
")
execute_process(COMMAND ${GZIP} -9nf ${doc}/changelog COMMAND_ERROR_IS_FATAL ANY)

file(MAKE_DIRECTORY ${root}/share/lintian/overrides)
file(COPY ${CPACK_YOMIDO_DEBIAN_DIR}/lintian-overrides/yomido DESTINATION ${root}/share/lintian/overrides)
# Files 0644, as the package's other files are.
file(CHMOD ${doc}/copyright ${doc}/changelog.gz ${root}/share/lintian/overrides/yomido
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
