# The statistics beside the refresh, and opening their window; needs the Qt windows.
if(TARGET tankora_ui)
  tankora_add_bench(statistics_bench ${CMAKE_CURRENT_LIST_DIR}/statistics_bench.cpp
                    LIBS tankora_stats tankora_log tankora_ui SMOKE_FILTER "entries:1000/")
endif()
