# plotwise-open FILE: opens a data file as Plotwise's window does and draws
# the chart once at 1600 x 900; prints lines, milliseconds and peak memory.
# bench/plotwise-data.sh makes a data file of any number of lines;
# plotwise-open --make N FILE one of N one-second samples, and
# bench/plotwise-year.sh [LINES] [RUNS] measures it against awk.
if(TARGET qz415_viewer)
  add_executable(plotwise-open ${CMAKE_CURRENT_LIST_DIR}/PlotwiseOpen.cpp)
  set_target_properties(plotwise-open PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench-bin)
  target_link_libraries(plotwise-open PRIVATE qz415_viewer)
endif()
