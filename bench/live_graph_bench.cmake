# The single run screen's live graph: one sample added and the chart redrawn.
if(TARGET qz415_run)
  qz415_add_bench(live_graph_bench WIDGETS_MAIN SOURCES ${CMAKE_CURRENT_LIST_DIR}/LiveGraphBench.cpp LIBS qz415_run)
endif()
