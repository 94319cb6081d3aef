# The pseudo-terminal driver of terminal_bytes.sh, built next to bookview
# so that the script finds it.
add_executable(pty_driver ${CMAKE_CURRENT_LIST_DIR}/pty_driver.cc)
target_link_libraries(pty_driver PRIVATE util)
set_target_properties(pty_driver PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
