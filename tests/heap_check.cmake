# The checking heap that tools/wine-run puts under every Wine program, seen
# to catch damage done through the library's own allocation: a host writes
# into a window's record after the window freed it, and past its end
# (tests/heap_stale_record.cpp); each must fail its run with the heap's
# message, and the same steps without the damage must pass.
# Included by tests/CMakeLists.txt, which sets WINE_RUN and HARNESS.
add_executable(heap_stale_record ${CMAKE_CURRENT_SOURCE_DIR}/heap_stale_record.cpp)
target_compile_options(heap_stale_record PRIVATE ${ZOTTA_WARNINGS})
target_link_libraries(heap_stale_record PRIVATE zotta_test_core zotta::zotta)
target_link_options(heap_stale_record PRIVATE ${TEST_LINK_OPTIONS})
add_dependencies(heap_stale_record zotta_implib)
set_target_properties(heap_stale_record PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
add_test(NAME heap_check_catches_damage
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/heap_check.sh ${CMAKE_SOURCE_DIR}/tools/wine-run ${HARNESS}
            $<TARGET_FILE:heap_stale_record>)
# The check is what this test is about: on even when the run turns it off.
set_tests_properties(heap_check_catches_damage PROPERTIES
    FIXTURES_REQUIRED harness RESOURCE_LOCK desktop TIMEOUT 120 ENVIRONMENT ZOTTA_HEAP_CHECK=1
    PASS_REGULAR_EXPRESSION "checking heap caught both")
