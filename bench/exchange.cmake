tankora_add_bench(exchange_bench ${CMAKE_CURRENT_LIST_DIR}/exchange_bench.cpp LIBS tankora_exchange ${CSV_LIBRARY}
                  SMOKE_FILTER "/1000$|/64$")
