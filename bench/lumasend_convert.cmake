# lumasend-convert FILE: converts a picture into a logo exactly as Lumasend's
# import does and prints its time and peak memory; --make W H FILE writes a
# photo-like JPEG to try it on.
if(TARGET lumasend_lib)
  qz415_add_bench(lumasend-convert SOURCES ${CMAKE_CURRENT_LIST_DIR}/LumasendConvert.cpp LIBS lumasend_lib)
endif()
