# Direct video: a full page of cells, without and with the retrace wait.
bookview_benchmark(video_bench ${CMAKE_CURRENT_LIST_DIR}/video_bench.cc)
target_link_libraries(video_bench PRIVATE console test_support)
