tankora_add_bench(exchange_bench ${CMAKE_CURRENT_LIST_DIR}/exchange_bench.cpp LIBS tankora_exchange
                  SMOKE_FILTER "/1000$")
