# The idle mode's signal (idle_watch.*): the standard idle protocol and KDE's older one, generated
# here with wayland-scanner, and GNOME's idle monitor through sd-bus. Included from
# wayland/CMakeLists.txt, which provides the Wayland client library.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VORTIGRID_WAYLAND_CLIENT REQUIRED IMPORTED_TARGET wayland-client)
pkg_check_modules(VORTIGRID_SYSTEMD IMPORTED_TARGET libsystemd)
if(NOT VORTIGRID_SYSTEMD_FOUND)
  message(FATAL_ERROR "The Wayland saver's idle mode talks to GNOME's idle monitor through sd-bus: "
                      "install libsystemd-dev")
endif()
find_program(VORTIGRID_WAYLAND_SCANNER wayland-scanner REQUIRED)
pkg_get_variable(VORTIGRID_WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
if(NOT VORTIGRID_WAYLAND_PROTOCOLS_DIR)
  set(VORTIGRID_WAYLAND_PROTOCOLS_DIR /usr/share/wayland-protocols)
endif()

set(VORTIGRID_EXT_IDLE_XML
    ${VORTIGRID_WAYLAND_PROTOCOLS_DIR}/staging/ext-idle-notify/ext-idle-notify-v1.xml)
if(NOT EXISTS ${VORTIGRID_EXT_IDLE_XML})
  message(FATAL_ERROR "${VORTIGRID_EXT_IDLE_XML} is missing: install wayland-protocols (1.31 or newer)")
endif()
set(VORTIGRID_KDE_IDLE_XML /usr/share/plasma-wayland-protocols/idle.xml)
if(NOT EXISTS ${VORTIGRID_KDE_IDLE_XML})
  message(FATAL_ERROR "${VORTIGRID_KDE_IDLE_XML} is missing: install plasma-wayland-protocols")
endif()

# A protocol's client header and glue code, named BASE in the build tree.
function(vortigrid_idle_protocol xml base out_sources)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/idle-protocols)
  add_custom_command(
    OUTPUT ${dir}/${base}-client-protocol.h ${dir}/${base}-protocol.c
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${VORTIGRID_WAYLAND_SCANNER} client-header ${xml} ${dir}/${base}-client-protocol.h
    COMMAND ${VORTIGRID_WAYLAND_SCANNER} private-code ${xml} ${dir}/${base}-protocol.c
    DEPENDS ${xml}
    VERBATIM)
  set(${out_sources} ${${out_sources}} ${dir}/${base}-client-protocol.h ${dir}/${base}-protocol.c
      PARENT_SCOPE)
endfunction()

set(idle_protocol_sources)
vortigrid_idle_protocol(${VORTIGRID_EXT_IDLE_XML} ext-idle-notify-v1 idle_protocol_sources)
vortigrid_idle_protocol(${VORTIGRID_KDE_IDLE_XML} kde-idle idle_protocol_sources)

add_library(vortigrid_idle_watch STATIC ${CMAKE_CURRENT_LIST_DIR}/idle_watch.cpp
                                        ${idle_protocol_sources})
target_include_directories(vortigrid_idle_watch PUBLIC ${CMAKE_SOURCE_DIR}
                           PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/idle-protocols)
target_link_libraries(vortigrid_idle_watch PUBLIC PkgConfig::VORTIGRID_WAYLAND_CLIENT
                                                  PkgConfig::VORTIGRID_SYSTEMD)
