# The warnings every build asks for, kept here once: the project's CMakeLists.txt and the release
# tests (which build a Windows program of their own outside that project) both include this.
set(VORTIGRID_WARNING_FLAGS -Wall -Wextra -Wshadow -Wundef -Wfloat-conversion
                            -Wimplicit-fallthrough)
# Off by default, so that a build with a newer compiler is not stopped by a warning it adds;
# scripts/test turns it on, so that no warning lands.
option(VORTIGRID_WARNINGS_AS_ERRORS "Treat every compiler warning as an error" OFF)
if(VORTIGRID_WARNINGS_AS_ERRORS)
  list(APPEND VORTIGRID_WARNING_FLAGS -Werror)
endif()
