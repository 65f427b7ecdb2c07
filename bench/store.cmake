# The record store and the list refresh: the smoke run takes only the 1,000-record sizes.
tankora_add_bench(store_access_bench ${CMAKE_CURRENT_LIST_DIR}/store_access_bench.cpp
                  LIBS tankora_store SMOKE_FILTER "records:1000/")
# What a refresh writes, and what that costs the save after it.
tankora_add_bench(refresh_writes_bench ${CMAKE_CURRENT_LIST_DIR}/refresh_writes_bench.cpp
                  LIBS tankora_log SMOKE_FILTER "entries:3000/")
tankora_add_bench(purge_bench ${CMAKE_CURRENT_LIST_DIR}/purge_bench.cpp
                  LIBS tankora_store SMOKE_FILTER "records:1000/")
tankora_add_bench(open_bench ${CMAKE_CURRENT_LIST_DIR}/open_bench.cpp
                  LIBS tankora_store SMOKE_FILTER "records:1000/")
tankora_add_bench(sort_bench ${CMAKE_CURRENT_LIST_DIR}/sort_bench.cpp
                  LIBS tankora_store SMOKE_FILTER "records:1000/")
