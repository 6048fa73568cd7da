qz415_add_bench(spread_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/SpreadBench.cpp LIBS qz415_platform)
