# Opening the pattern editor on a controller whose 300 patterns hold 100
# segments each, with the pattern cache on disk.
if(TARGET qz415_program)
  qz415_add_bench(pattern_editor_bench WIDGETS_MAIN SOURCES ${CMAKE_CURRENT_LIST_DIR}/PatternEditorBench.cpp
    LIBS qz415_program Qt6::Widgets)
endif()
