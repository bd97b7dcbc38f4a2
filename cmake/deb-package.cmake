# The Linux programs as a Debian package, made by scripts/package through CPack: the hack where
# the X screen-saver daemon looks for its modules, the renderer in bin/, a manual page for each,
# and the copyright and changelog that Debian asks of every package.
include(GNUInstallDirs)

# What ships: scripts/package builds this target and nothing else (the tests are not needed).
add_custom_target(vortigrid_shipped)
add_dependencies(vortigrid_shipped vortigrid vortigrid-render)
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

# Manual pages and the changelog go compressed and without a name or time in the gzip header,
# so that the package comes out the same in any folder.
set(package_docs ${CMAKE_BINARY_DIR}/package-docs)
file(MAKE_DIRECTORY ${package_docs})
function(vortigrid_gzip source output)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  execute_process(COMMAND gzip -9nc ${source} OUTPUT_FILE ${output} COMMAND_ERROR_IS_FATAL ANY)
endfunction()

foreach(page vortigrid.6 vortigrid-render.1)
  string(REGEX MATCH "[0-9]$" section ${page})
  vortigrid_gzip(${CMAKE_SOURCE_DIR}/packaging/linux/${page} ${package_docs}/${page}.gz)
  install(FILES ${package_docs}/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()

# The changelog entry carries the project version and the commit's time (string(TIMESTAMP)
# follows SOURCE_DATE_EPOCH, which scripts/package sets).
string(TIMESTAMP VORTIGRID_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(VORTIGRID_MAINTAINER "The Vortigrid developers <vortigrid@example.org>"
    CACHE STRING "Maintainer of the Debian package: name and e-mail address")
configure_file(${CMAKE_SOURCE_DIR}/packaging/linux/changelog.in ${package_docs}/changelog @ONLY)
vortigrid_gzip(${package_docs}/changelog ${package_docs}/changelog.gz)
install(FILES ${package_docs}/changelog.gz packaging/linux/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vortigrid)
set(CPACK_PACKAGE_VENDOR "The Vortigrid developers")
set(CPACK_PACKAGE_CONTACT ${VORTIGRID_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turning lattice of square outlines, as an X11 screen hack")
set(CPACK_PACKAGE_DESCRIPTION
    "Vortigrid draws a 10 x 10 x 10 lattice of square outlines turning about\n"
    "three axes at sine-wave speeds, its colour drifting from cycle to cycle,\n"
    "lines glowing where they cross. This package holds the screen hack for\n"
    "X11 screen-saver daemons (vortigrid) and an offscreen renderer that\n"
    "writes its frames as PNG or animated GIF (vortigrid-render).")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
