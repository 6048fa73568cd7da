# A full parameter receive of one controller from the simulator paced at
# 115200 baud, against the design's own waits plus the wire time.
if(TARGET qz415_link_core AND TARGET qz415_sim_lib)
  qz415_add_bench(transfer_bench QT_MAIN SOURCES ${CMAKE_CURRENT_LIST_DIR}/TransferBench.cpp
    LIBS qz415_link_core qz415_sim_lib Qt6::Core)
endif()
