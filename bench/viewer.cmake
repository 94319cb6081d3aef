# Line drawing and a whole text-page redraw, on VGA and on a snow-checked CGA.
bookview_benchmark(viewer_bench ${CMAKE_CURRENT_LIST_DIR}/viewer_bench.cc)
target_link_libraries(viewer_bench PRIVATE viewer book book_builder test_support)
