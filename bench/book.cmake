# Line expansion over a whole book of 16,800 lines.
bookview_benchmark(line_access_bench line_access_bench.cc)
target_link_libraries(line_access_bench PRIVATE book book_builder console test_support)
