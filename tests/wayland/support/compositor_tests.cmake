# How the Wayland saver's test programs and their tests are declared; each area includes this
# (support/ is read after them).
#
# vortigrid_wayland_test_program(TARGET SOURCE... [NEEDS TARGET...]): a GoogleTest program with
# the Wayland tests' support; the saver and the NEEDS targets (the renderer, the tests' window) are
# built with it, since its cases start them.
function(vortigrid_wayland_test_program target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "NEEDS")
  add_executable(${target} ${arg_UNPARSED_ARGUMENTS})
  target_link_libraries(${target} PRIVATE vortigrid_wayland_test_support GTest::gtest_main)
  add_dependencies(${target} vortigrid-wayland ${arg_NEEDS})
endfunction()

# vortigrid_compositor_test(NAME PROGRAM TARGET FILTER CASES UNDER sway|mutter|none
#                           TIMEOUT SECONDS): one test, the cases of TARGET that CASES (a
# GoogleTest filter) selects, under a compositor of their own: a headless sway whose HEADLESS-1 is
# 640x480 (with-sway), a headless mutter on a private session bus (with-mutter), or none (the
# cases start their own, or need none).
function(vortigrid_compositor_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PROGRAM;FILTER;UNDER;TIMEOUT" "")
  set(support ${CMAKE_SOURCE_DIR}/tests/wayland/support)
  if(arg_UNDER STREQUAL "sway")
    set(under ${support}/with-sway --line "output HEADLESS-1 mode 640x480@60Hz" --)
  elseif(arg_UNDER STREQUAL "mutter")
    set(under ${support}/with-mutter --)
  elseif(arg_UNDER STREQUAL "none")
    set(under)
  else()
    message(FATAL_ERROR "vortigrid_compositor_test(${name}): UNDER is sway, mutter or none")
  endif()
  add_test(NAME ${name}
           COMMAND ${under} $<TARGET_FILE:${arg_PROGRAM}> --gtest_filter=${arg_FILTER})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${arg_TIMEOUT})
endfunction()
