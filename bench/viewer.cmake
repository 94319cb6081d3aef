# Line drawing and a whole text-page redraw, on VGA and on a snow-checked CGA.
bookview_benchmark(viewer_bench ${CMAKE_CURRENT_LIST_DIR}/viewer_bench.cc)
target_link_libraries(viewer_bench PRIVATE viewer book book_builder test_support)
# A whole-book Find for an absent word, packed and unpacked.
bookview_benchmark(find_bench ${CMAKE_CURRENT_LIST_DIR}/find_bench.cc)
target_link_libraries(find_bench PRIVATE viewer book book_builder test_support)
