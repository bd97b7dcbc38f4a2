# The saver among the desktop's guards (session_guard.*): the lock on the session bus, GNOME's
# overview, the keyboard rule, one saver a session. Both modes follow them, so the saver's library
# takes them, and with them sd-bus; the benchmark's floor takes only vortigrid_wayland_egl.
pkg_check_modules(VORTIGRID_SYSTEMD IMPORTED_TARGET libsystemd)
if(NOT VORTIGRID_SYSTEMD_FOUND)
  message(FATAL_ERROR "libsystemd not found (the saver follows the desktop's lock, and the idle "
                      "mode GNOME's idle monitor, through sd-bus): install Debian's libsystemd-dev")
endif()

add_library(vortigrid_session_guard STATIC desktop_lock.cpp gnome_overview.cpp keyboard_rule.cpp
                                           one_saver.cpp session_guard.cpp)
target_include_directories(vortigrid_session_guard PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(vortigrid_session_guard PUBLIC PkgConfig::WAYLAND PkgConfig::VORTIGRID_SYSTEMD)
target_link_libraries(vortigrid_wayland PUBLIC vortigrid_session_guard)
