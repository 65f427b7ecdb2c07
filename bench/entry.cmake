# Saving an entry: the smoke run takes the smallest log's append and the dialog.
tankora_add_bench(save_bench ${CMAKE_CURRENT_LIST_DIR}/save_bench.cpp LIBS tankora_entry
                  SMOKE_FILTER "records:1000/|DialogSave")
