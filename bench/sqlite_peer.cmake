# The same work done with SQLite, the store other logbooks keep their entries in: the
# smoke run takes the small sizes.
find_package(SQLite3 REQUIRED)
tankora_add_bench(sqlite_peer_bench ${CMAKE_CURRENT_LIST_DIR}/sqlite_peer_bench.cpp
                  LIBS tankora_store SQLite::SQLite3 SMOKE_FILTER "entries:1000/")
