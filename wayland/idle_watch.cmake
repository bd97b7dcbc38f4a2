# The idle mode's signal (idle_watch.*): the standard idle protocol and KDE's older one, generated
# like the saver's other protocols, and GNOME's idle monitor through sd-bus. Included at the end of
# wayland/CMakeLists.txt, once the program exists and after wayland/session_guard.cmake (which
# finds sd-bus): only the program links it, not the saver's library.

vortigrid_wayland_protocol(ext-idle-notify-v1
                           ${wp}/staging/ext-idle-notify/ext-idle-notify-v1.xml wayland-protocols)
vortigrid_wayland_protocol(kde-idle /usr/share/plasma-wayland-protocols/idle.xml
                           plasma-wayland-protocols)
# The tests' inhibitor window holds one of these.
vortigrid_wayland_protocol(idle-inhibit ${wp}/unstable/idle-inhibit/idle-inhibit-unstable-v1.xml
                           wayland-protocols)
target_sources(vortigrid_wayland_test_protocols PRIVATE ${idle-inhibit_PROTOCOL_SOURCES})

add_library(vortigrid_idle_watch STATIC idle_watch.cpp ${ext-idle-notify-v1_PROTOCOL_SOURCES}
                                        ${kde-idle_PROTOCOL_SOURCES})
target_include_directories(vortigrid_idle_watch PUBLIC ${CMAKE_SOURCE_DIR}
                           PRIVATE ${VORTIGRID_PROTOCOL_DIR})
target_link_libraries(vortigrid_idle_watch PUBLIC PkgConfig::WAYLAND PkgConfig::VORTIGRID_SYSTEMD)
target_link_libraries(vortigrid-wayland PRIVATE vortigrid_idle_watch)
