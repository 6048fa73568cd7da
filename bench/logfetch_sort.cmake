# logfetch-sort FILE: sorts an uploader data file in place exactly as Logfetch
# does and prints its time and peak memory; --make N FILE writes N uploader
# lines in random time order to try it on.
if(TARGET qz415_usbfetch_core)
  qz415_add_bench(logfetch-sort SOURCES ${CMAKE_CURRENT_LIST_DIR}/LogfetchSort.cpp LIBS qz415_usbfetch_core)
endif()
