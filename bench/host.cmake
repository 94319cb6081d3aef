# The terminal renderer: one changed 80x25 page.
bookview_benchmark(host_render_bench ${CMAKE_CURRENT_LIST_DIR}/host_render_bench.cc)
target_link_libraries(host_render_bench PRIVATE host)
