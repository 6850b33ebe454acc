// store_sqlite.cpp
