# The engine's own cost while it polls one controller of the simulator,
# paced at 115200 baud, in a process of its own.
if(TARGET qz415_link_core AND TARGET qz415-sim)
  qz415_add_bench(link_bench QT_MAIN SOURCES ${CMAKE_CURRENT_LIST_DIR}/LinkBench.cpp LIBS qz415_link_core)
  target_compile_definitions(link_bench PRIVATE QZ415_SIM_PATH="$<TARGET_FILE:qz415-sim>")
  add_dependencies(link_bench qz415-sim)
endif()
