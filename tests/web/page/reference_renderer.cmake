# cmake -DRENDER=PROGRAM -DSOURCE=DIR -P reference_renderer.cmake: builds vortigrid-render in the
# native preset's tree when it is not there yet (scripts/test has usually built it already).
if(EXISTS ${RENDER})
  return()
endif()
message(STATUS "building ${RENDER}")
# The tree is shared with scripts/test, which makes warnings errors: a -D stays in the cache.
execute_process(COMMAND ${CMAKE_COMMAND} --preset native -DVORTIGRID_WARNINGS_AS_ERRORS=OFF
                WORKING_DIRECTORY ${SOURCE}
                RESULT_VARIABLE configured)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "configuring the native preset failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build --preset native --target vortigrid-render
                WORKING_DIRECTORY ${SOURCE} RESULT_VARIABLE built)
if(NOT built EQUAL 0 OR NOT EXISTS ${RENDER})
  message(FATAL_ERROR "building vortigrid-render failed")
endif()
