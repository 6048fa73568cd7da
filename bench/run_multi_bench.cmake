# One redraw tick of the multi run grid with 999 devices.
if(TARGET qz415_run)
  qz415_add_bench(run_multi_bench WIDGETS_MAIN SOURCES ${CMAKE_CURRENT_LIST_DIR}/RunMultiBench.cpp LIBS qz415_run)
endif()
