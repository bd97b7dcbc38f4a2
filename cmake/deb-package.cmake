# The Linux programs as Debian packages, made by scripts/package through CPack, one for each
# install component: "vortigrid" (the hack where the X screen-saver daemon looks for its modules,
# its description for the daemon's settings app, its manual page), "vortigrid-render" (the
# renderer and its manual page), "vortigrid-wayland" (the Wayland saver, its manual page, an
# example autostart entry, and the desktop entry and icons of its app id) and "vortigrid-term"
# (the terminal saver and its manual page), so that a user takes only the libraries of the
# program they want: the offscreen Mesa library, Wayland's and EGL's, or for the terminal nothing
# but terminfo's. Each carries the copyright and changelog Debian
# asks of a package. Included after the front ends' folders.
include(GNUInstallDirs)

# What ships: scripts/package builds this target and nothing else (the tests are not needed).
# Only the programs this build has (their CMake options): each package comes with its program.
set(shipped_programs)
set(shipped_components)
if(TARGET vortigrid)
  list(APPEND shipped_programs vortigrid)
  list(APPEND shipped_components hack)
endif()
if(TARGET vortigrid-render)
  list(APPEND shipped_programs vortigrid-render)
  list(APPEND shipped_components render)
endif()
if(TARGET vortigrid-wayland)
  list(APPEND shipped_programs vortigrid-wayland)
  list(APPEND shipped_components wayland)
endif()
if(TARGET vortigrid-term)
  list(APPEND shipped_programs vortigrid-term)
  list(APPEND shipped_components term)
endif()
add_custom_target(vortigrid_shipped)
if(shipped_programs)
  add_dependencies(vortigrid_shipped ${shipped_programs})
endif()
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

# Dates in the manual pages and the changelog are the commit's: scripts/package sets
# SOURCE_DATE_EPOCH, which string(TIMESTAMP) follows; a build of a checkout takes the commit's
# time from git, so that its pages too say when the code they describe was written.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C ${CMAKE_SOURCE_DIR} log -1 --format=%ct
                  OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE git_status ERROR_QUIET)
  if(git_status EQUAL 0 AND commit_time MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} ${commit_time})
  endif()
endif()
string(TIMESTAMP VORTIGRID_MANUAL_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP VORTIGRID_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)

# Manual pages and the changelog go compressed and without a name or time in the gzip header,
# so that the packages come out the same in any folder.
set(package_docs ${CMAKE_BINARY_DIR}/package-docs)
file(MAKE_DIRECTORY ${package_docs})
function(vortigrid_gzip source output)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  execute_process(COMMAND gzip -9nc ${source} OUTPUT_FILE ${output} COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# The pages carry the project version and the date (their .TH line names @PROJECT_VERSION@ and
# @VORTIGRID_MANUAL_DATE@).
foreach(page_component vortigrid.6:hack vortigrid-render.1:render vortigrid-wayland.6:wayland
                       vortigrid-term.6:term)
  string(REPLACE ":" ";" page_component ${page_component})
  list(GET page_component 0 page)
  list(GET page_component 1 component)
  if(NOT component IN_LIST shipped_components)
    continue()
  endif()
  string(REGEX MATCH "[0-9]$" section ${page})
  configure_file(${CMAKE_SOURCE_DIR}/packaging/linux/${page} ${package_docs}/${page} @ONLY)
  vortigrid_gzip(${package_docs}/${page} ${package_docs}/${page}.gz)
  install(FILES ${package_docs}/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section}
          COMPONENT ${component})
endforeach()

set(VORTIGRID_MAINTAINER "The Vortigrid developers <vortigrid@example.org>"
    CACHE STRING "Maintainer of the Debian packages: name and e-mail address")
configure_file(${CMAKE_SOURCE_DIR}/packaging/linux/changelog.in ${package_docs}/changelog @ONLY)
vortigrid_gzip(${package_docs}/changelog ${package_docs}/changelog.gz)
foreach(package_component vortigrid:hack vortigrid-render:render vortigrid-wayland:wayland
                          vortigrid-term:term)
  string(REPLACE ":" ";" package_component ${package_component})
  list(GET package_component 0 package)
  list(GET package_component 1 component)
  if(NOT component IN_LIST shipped_components)
    continue()
  endif()
  install(FILES ${package_docs}/changelog.gz packaging/linux/copyright
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${shipped_components})
set(CPACK_PACKAGE_NAME vortigrid)
set(CPACK_PACKAGE_VENDOR "The Vortigrid developers")
set(CPACK_PACKAGE_CONTACT ${VORTIGRID_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SOURCE vortigrid)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(lattice_text
    "Vortigrid draws a 10 x 10 x 10 lattice of square outlines turning about\n"
    "three axes at sine-wave speeds, its colour drifting from cycle to cycle,\n"
    "lines glowing where they cross.\n")

set(CPACK_DEBIAN_HACK_PACKAGE_NAME vortigrid)
set(CPACK_DEBIAN_HACK_PACKAGE_SECTION x11)
set(CPACK_COMPONENT_HACK_DESCRIPTION
    "turning lattice of square outlines, as an X11 screen hack\n"
    ${lattice_text}
    "This package holds the screen hack for the X screen-saver daemon, with the\n"
    "description its settings app shows and a manual page.")
# The daemon is what runs the hack; a user may also run it alone, in a window of its own.
set(CPACK_DEBIAN_HACK_PACKAGE_RECOMMENDS xscreensaver)

set(CPACK_DEBIAN_RENDER_PACKAGE_NAME vortigrid-render)
set(CPACK_DEBIAN_RENDER_PACKAGE_SECTION graphics)
set(CPACK_COMPONENT_RENDER_DESCRIPTION
    "Vortigrid's turning lattice drawn offscreen into PNG and GIF files\n"
    ${lattice_text}
    "This package holds vortigrid-render, which draws its frames without a\n"
    "display, with Mesa's offscreen renderer, as PNG pictures or animated GIFs,\n"
    "and prints the cycles of a seed.")
# Release 1.0.0 had one package, vortigrid, which held this program too.
set(CPACK_DEBIAN_RENDER_PACKAGE_REPLACES "vortigrid (<< 1.1.0)")
set(CPACK_DEBIAN_RENDER_PACKAGE_BREAKS "vortigrid (<< 1.1.0)")
if(TARGET vortigrid-wayland)
  # An example, not the session's autostart: nobody gets a saver they did not ask for.
  install(FILES packaging/linux/vortigrid-idle.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/vortigrid-wayland COMPONENT wayland)
  # The saver's app id is "vortigrid": GNOME's Alt-Tab, dash and overview find its name and icon
  # in the entry of that name (hidden from menus: it is not an app to start by hand).
  install(FILES packaging/linux/vortigrid.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
          COMPONENT wayland)
  foreach(size 16 32 48 64 128 256 512)
    install(FILES packaging/linux/icons/vortigrid-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME vortigrid.png COMPONENT wayland)
  endforeach()
endif()
set(CPACK_DEBIAN_WAYLAND_PACKAGE_NAME vortigrid-wayland)
set(CPACK_DEBIAN_WAYLAND_PACKAGE_SECTION x11)
set(CPACK_COMPONENT_WAYLAND_DESCRIPTION
    "turning lattice of square outlines, as a Wayland screen saver\n"
    ${lattice_text}
    "This package holds vortigrid-wayland, which covers every output of a\n"
    "Wayland desktop until input ends it: started by an idle daemon, by itself\n"
    "with --idle after a time without input, or as a live wallpaper. It blanks\n"
    "the screen and does not lock it. An example autostart entry and a manual\n"
    "page come with it.")
# swayidle starts it on the wlroots compositors; --idle does without one.
set(CPACK_DEBIAN_WAYLAND_PACKAGE_SUGGESTS swayidle)
set(CPACK_DEBIAN_TERM_PACKAGE_NAME vortigrid-term)
set(CPACK_DEBIAN_TERM_PACKAGE_SECTION misc)
set(CPACK_COMPONENT_TERM_DESCRIPTION
    "turning lattice of square outlines, as a terminal screen saver\n"
    ${lattice_text}
    "This package holds vortigrid-term, which draws it in any terminal, in\n"
    "braille dots or coloured cells, until a key: as tmux's lock-command, as\n"
    "GNU screen's blanker, or by itself. It blanks the terminal and does not\n"
    "lock it. It draws without a graphics library, so it runs on a server with\n"
    "no display. A manual page comes with it.")
foreach(component HACK RENDER WAYLAND TERM)
  string(REPLACE ";" "" CPACK_COMPONENT_${component}_DESCRIPTION
         "${CPACK_COMPONENT_${component}_DESCRIPTION}")
endforeach()
include(CPack)
